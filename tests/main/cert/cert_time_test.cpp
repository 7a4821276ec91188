#include "main/cert/cert_time.hpp"

#include <gtest/gtest.h>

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

std::time_t ValueOf(int type, const std::string& characters) {
    Owned<ASN1_TIME> time(ASN1_STRING_type_new(type));
    ASN1_STRING_set(time.get(), characters.data(), static_cast<int>(characters.size()));
    return CertTimeValue(time.get());
}

const TimeCase kCases[] = {
    {V_ASN1_UTCTIME, "110301120000Z", "20110301200000"},
    {V_ASN1_UTCTIME, "1103011200Z", "20110301200000"},        // no seconds
    {V_ASN1_UTCTIME, "110301120000.5Z", "20110301200000"},    // a fraction is passed over
    {V_ASN1_UTCTIME, "110301120000+0130", "20110301200000"},  // the offset is not applied
    {V_ASN1_UTCTIME, "110301120000-0500", "20110301200000"},
    {V_ASN1_UTCTIME, "500101000000Z", "19500101080000"},      // 50 is 1950
    {V_ASN1_UTCTIME, "491231235959Z", "20500101075959"},      // 49 is 2049
    {V_ASN1_GENERALIZEDTIME, "20510101000000Z", "20510101080000"},
    {V_ASN1_GENERALIZEDTIME, "201103011200Z", "20110301200000"},
    {V_ASN1_GENERALIZEDTIME, "20110301120000.123Z", "20110301200000"},
    {V_ASN1_GENERALIZEDTIME, "19991231200000Z", "20000101040000"},
    // Not a time: value 0.
    {V_ASN1_UTCTIME, "1103011200", ""},           // 10 characters
    {V_ASN1_UTCTIME, "110301120000+01000", ""},   // 18 characters
    {V_ASN1_UTCTIME, "110301120000", ""},         // no zone mark after the seconds
    {V_ASN1_UTCTIME, "110301120000X", ""},
    {V_ASN1_UTCTIME, "11030112000", ""},          // ends inside the seconds
    {V_ASN1_UTCTIME, "110301120000.", ""},        // ends after the fraction mark
    {V_ASN1_GENERALIZEDTIME, "201103011200", ""}, // 12 characters
    {V_ASN1_GENERALIZEDTIME, "20110301120000.12", ""},
};

TEST(CertTimeValue, TextIsTheTimeReadAsUtcPlusEightHoursInZonesWithoutDaylightSaving) {
    for (const char* zone : {"UTC0", "XYZ-5", "ABC+7"}) {
        const TimeZone tz(zone);
        for (const auto& c : kCases) {
            const std::time_t value = ValueOf(c.type, c.characters);
            if (c.text.empty()) {
                EXPECT_EQ(0, value) << zone << " " << c.characters;
            } else {
                EXPECT_EQ(c.text, CertTimeText(value)) << zone << " " << c.characters;
            }
        }
    }
}

TEST(CertTimeValue, EightHoursAreAddedToTheLocalReading) {
    const TimeZone tz("UTC0");
    EXPECT_EQ(28800, ValueOf(V_ASN1_UTCTIME, "700101000000Z"));
    EXPECT_EQ(1298980800 + 28800, ValueOf(V_ASN1_UTCTIME, "110301120000Z"));
}

TEST(CertTimeValue, DaylightSavingTimeIsTakenOutAgain) {
    const TimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ("20110701200000", CertTimeText(ValueOf(V_ASN1_UTCTIME, "110701120000Z")));
    EXPECT_EQ("20110102200000", CertTimeText(ValueOf(V_ASN1_UTCTIME, "110102120000Z")));
}

TEST(CertTimeValue, NoTimeAndValueZero) {
    const TimeZone tz("UTC0");
    EXPECT_EQ(0, CertTimeValue(nullptr));
    EXPECT_EQ("19700101000000", CertTimeText(0));
}

}  // namespace
}  // namespace vexo
