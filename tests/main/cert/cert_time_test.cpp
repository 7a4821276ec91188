#include "main/cert/cert_time.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/cert_fixtures.hpp"

namespace vexo {
namespace {

using test::TimeZone;

struct TimeCase {
    int type;  // V_ASN1_UTCTIME or V_ASN1_GENERALIZEDTIME
    std::string characters;
    std::string text;  // "" when the time does not convert
};

std::optional<std::int64_t> ValueOf(int type, const std::string& characters) {
    Owned<ASN1_TIME> time(ASN1_STRING_type_new(type));
    ASN1_STRING_set(time.get(), characters.data(), static_cast<int>(characters.size()));
    return CertTimeValue(time.get());
}

// Zones without daylight saving, zones with it in both hemispheres (as rules and from the zone
// database), and one whose rule puts a clock change within eight hours of several cases below.
const char* const kZones[] = {"UTC0",
                              "XYZ-5",
                              "ABC+7",
                              "EST5EDT,M3.2.0,M11.1.0",
                              "CET-1CEST,M3.5.0,M10.5.0/3",
                              "AEST-10AEDT,M10.1.0,M4.1.0/3",
                              "America/New_York",
                              "Europe/London"};

const TimeCase kCases[] = {
    {V_ASN1_UTCTIME, "110301120000Z", "20110301200000"},
    {V_ASN1_UTCTIME, "1103011200Z", "20110301200000"},        // no seconds
    {V_ASN1_UTCTIME, "110301120000.5Z", "20110301200000"},    // a fraction is passed over
    {V_ASN1_UTCTIME, "110301120000+0130", "20110301200000"},  // the offset is not applied
    {V_ASN1_UTCTIME, "110301120000-0500", "20110301200000"},
    {V_ASN1_UTCTIME, "500101000000Z", "19500101080000"},  // 50 is 1950
    {V_ASN1_UTCTIME, "491231235959Z", "20500101075959"},  // 49 is 2049
    {V_ASN1_GENERALIZEDTIME, "20510101000000Z", "20510101080000"},
    {V_ASN1_GENERALIZEDTIME, "201103011200Z", "20110301200000"},
    {V_ASN1_GENERALIZEDTIME, "20110301120000.123Z", "20110301200000"},
    {V_ASN1_GENERALIZEDTIME, "19991231200000Z", "20000101040000"},
    // The eight hours cross a clock change of the zones above, or lie just beside one.
    {V_ASN1_UTCTIME, "840310210000Z", "19840311050000"},
    {V_ASN1_UTCTIME, "840310170000Z", "19840311010000"},
    {V_ASN1_UTCTIME, "110312200000Z", "20110313040000"},
    {V_ASN1_UTCTIME, "110313100000Z", "20110313180000"},
    {V_ASN1_UTCTIME, "111105220000Z", "20111106060000"},
    {V_ASN1_UTCTIME, "110326200000Z", "20110327040000"},
    {V_ASN1_UTCTIME, "111029230000Z", "20111030070000"},
    {V_ASN1_UTCTIME, "110402200000Z", "20110403040000"},
    {V_ASN1_GENERALIZEDTIME, "20381001200000Z", "20381002040000"},
    // Before 1970 and past January 2038.
    {V_ASN1_UTCTIME, "691231155959Z", "19691231235959"},  // value -1
    {V_ASN1_GENERALIZEDTIME, "19000101000000Z", "19000101080000"},
    {V_ASN1_GENERALIZEDTIME, "20400229160000Z", "20400301000000"},
    // Fields out of their range carry over.
    {V_ASN1_UTCTIME, "111301000000Z", "20120101080000"},
    // Not a time.
    {V_ASN1_UTCTIME, "1103011200", ""},          // 10 characters
    {V_ASN1_UTCTIME, "110301120000+01000", ""},  // 18 characters
    {V_ASN1_UTCTIME, "110301120000", ""},        // no zone mark after the seconds
    {V_ASN1_UTCTIME, "110301120000X", ""},
    {V_ASN1_UTCTIME, "11030112000", ""},           // ends inside the seconds
    {V_ASN1_UTCTIME, "110301120000.", ""},         // ends after the fraction mark
    {V_ASN1_GENERALIZEDTIME, "201103011200", ""},  // 12 characters
    {V_ASN1_GENERALIZEDTIME, "20110301120000.12", ""},
    {V_ASN1_GENERALIZEDTIME, "99991231200000Z", ""},  // beyond the year 9999 after eight hours
    {V_ASN1_GENERALIZEDTIME, "////0101000000Z", ""},  // before the year 0000
};

TEST(CertTimeValue, TextIsTheTimeReadAsUtcPlusEightHoursInEveryZone) {
    for (const char* zone : kZones) {
        const TimeZone tz(zone);
        for (const auto& c : kCases) {
            const std::optional<std::int64_t> value = ValueOf(c.type, c.characters);
            if (c.text.empty()) {
                EXPECT_FALSE(value) << zone << " " << c.characters;
            } else {
                ASSERT_TRUE(value) << zone << " " << c.characters;
                EXPECT_EQ(c.text, CertTimeText(value)) << zone << " " << c.characters;
            }
        }
    }
}

TEST(CertTimeValue, ValuesAreSecondsOfUtcPlusEightHoursWhateverTheZone) {
    for (const char* zone : kZones) {
        const TimeZone tz(zone);
        EXPECT_EQ(28800, ValueOf(V_ASN1_UTCTIME, "700101000000Z")) << zone;
        EXPECT_EQ(1298980800 + 28800, ValueOf(V_ASN1_UTCTIME, "110301120000Z")) << zone;
        EXPECT_EQ(-1, ValueOf(V_ASN1_UTCTIME, "691231155959Z")) << zone;  // a time like any other
        EXPECT_EQ(-631152000 + 28800, ValueOf(V_ASN1_UTCTIME, "500101000000Z")) << zone;
    }
}

TEST(CertTimeValue, DaylightSavingTimeIsTakenOutAgain) {
    const TimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ("20110701200000", CertTimeText(ValueOf(V_ASN1_UTCTIME, "110701120000Z")));
    EXPECT_EQ("20110102200000", CertTimeText(ValueOf(V_ASN1_UTCTIME, "110102120000Z")));
}

TEST(CertTimeValue, NoTimeAndValueZero) {
    const TimeZone tz("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_FALSE(CertTimeValue(nullptr));
    EXPECT_EQ("19700101000000", CertTimeText(std::nullopt));
    EXPECT_EQ("19700101000000", CertTimeText(0));
    EXPECT_EQ("19691231235959", CertTimeText(-1));
}

TEST(CertTimeValue, AnUnreadableTimeShowsOneMarkerThatNoPlausibleTimeShows) {
    // The marker stays the text of value 0, 19700101000000, in every zone; a certificate time at
    // the epoch itself, which tools write for "no real date", shows 19700101080000, so the two are
    // told apart.
    for (const char* zone : kZones) {
        const TimeZone tz(zone);
        for (const char* unreadable : {"1103011200", "11030112000", "110301120000X"}) {
            EXPECT_EQ("19700101000000", CertTimeText(ValueOf(V_ASN1_UTCTIME, unreadable))) << zone << " " << unreadable;
        }
        EXPECT_EQ("19700101080000", CertTimeText(ValueOf(V_ASN1_UTCTIME, "700101000000Z"))) << zone;
        EXPECT_EQ("19700101080000", CertTimeText(ValueOf(V_ASN1_GENERALIZEDTIME, "19700101000000Z"))) << zone;
    }
}

}  // namespace
}  // namespace vexo
