/*
 * Reads an ASN.1 certificate time into seconds since 1970, moved eight hours ahead of UTC, and
 * prints such a value as fourteen digits. CertTimeValue picks the fields by position and has
 * UtcSeconds combine them; CertTimeText takes the value apart again with CivilFromSeconds. The
 * shift is already in the value, so the printing adds none, and anything compared with the value
 * needs the same shift.
 */
#include "main/cert/cert_time.hpp"

#include <cstdio>

namespace vexo {
namespace {

constexpr std::int64_t kEightHours = 8 * 3600;
constexpr std::int64_t kSecondsPerDay = 86400;

// Two characters as a number, digits or not: callers rely on the plain arithmetic.
int Pair(const unsigned char* s) {
    return 10 * (s[0] - '0') + (s[1] - '0');
}

bool IsZoneMark(unsigned char c) {
    return c == 'Z' || c == '+' || c == '-';
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    // C++ division rounds towards zero; this rounds down, so second -1 falls on day -1, not on day
    // 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (month 1 to 12).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    year -= month <= 2;
    const std::int64_t era = FloorDiv(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct CivilTime {
    std::int64_t year;
    int month, day, hour, minute, second;
};

CivilTime CivilFromSeconds(std::int64_t seconds) {
    const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
    const std::int64_t inDay = seconds - days * kSecondsPerDay;
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // mp counts months from March, so 10 and 11 are January and February of the next calendar
    // year.
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2);
    return {year,
            month,
            day,
            static_cast<int>(inDay / 3600),
            static_cast<int>(inDay / 60 % 60),
            static_cast<int>(inDay % 60)};
}

// The value of broken-down fields read as UTC; fields out of their range carry over, as a calendar
// conversion normalises them.
std::int64_t UtcSeconds(std::int64_t year, std::int64_t monthFromZero, std::int64_t day, std::int64_t hour,
                        std::int64_t minute, std::int64_t second) {
    // A month of -1, from the digits "00", becomes December of the year before.
    year += FloorDiv(monthFromZero, 12);
    const int month = static_cast<int>(monthFromZero - FloorDiv(monthFromZero, 12) * 12) + 1;
    // The day is added to the first of the month, so January 32 becomes February 1.
    const std::int64_t days = DaysFromCivil(year, month, 1) + day - 1;
    return days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

constexpr std::int64_t kFirstShownSecond = -62167219200;  // 0000-01-01 00:00:00
constexpr std::int64_t kLastShownSecond = 253402300799;   // 9999-12-31 23:59:59

}  // namespace

std::optional<std::int64_t> CertTimeValue(const ASN1_TIME* time) {
    if (!time) return std::nullopt;
    const unsigned char* s = ASN1_STRING_get0_data(time);
    const int n = ASN1_STRING_length(time);
    if (!s) return std::nullopt;

    std::int64_t year = 0;
    int pos = 0;
    if (ASN1_STRING_type(time) == V_ASN1_UTCTIME) {
        // The shortest form is YYMMDDhhmmZ with 11 characters, the longest YYMMDDhhmmss+hhmm with
        // 17.
        if (n < 11 || n > 17) return std::nullopt;
        const int yy = Pair(s);
        // 49 means 2049 and 50 means 1950.
        year = 1900 + (yy < 50 ? yy + 100 : yy);
        pos = 2;
    } else {
        // Twelve digits and a zone mark, so that s[pos] can be read below.
        if (n < 13) return std::nullopt;
        year = 100 * Pair(s) + Pair(s + 2);
        pos = 4;
    }
    const int month = Pair(s + pos) - 1;
    const int day = Pair(s + pos + 2);
    const int hour = Pair(s + pos + 4);
    const int minute = Pair(s + pos + 6);
    pos += 8;

    // Seconds are optional; a fraction after them is passed over.
    int second = 0;
    if (!IsZoneMark(s[pos])) {
        if (pos + 2 > n) return std::nullopt;
        second = Pair(s + pos);
        pos += 2;
        if (pos < n && s[pos] == '.') {
            ++pos;
            while (pos < n && s[pos] >= '0' && s[pos] <= '9') ++pos;
        }
    }
    if (pos >= n || !IsZoneMark(s[pos])) return std::nullopt;

    // 240101000000Z ends up as 20240101080000. The range is checked after the shift, so
    // 99991231160000Z gives no value: it would print a five-digit year.
    const std::int64_t value = UtcSeconds(year, month, day, hour, minute, second) + kEightHours;
    if (value < kFirstShownSecond || value > kLastShownSecond) return std::nullopt;
    return value;
}

std::string CertTimeText(std::optional<std::int64_t> value) {
    // No value prints like zero, as 19700101000000, so the text alone cannot tell the two apart.
    const CivilTime t = CivilFromSeconds(value.value_or(0));
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", static_cast<int>(t.year), t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

}  // namespace vexo
