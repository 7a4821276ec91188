#include "main/cert/cert_time.hpp"

#include <cstdio>

namespace vexo {
namespace {

constexpr std::time_t kEightHours = 8 * 3600;

// Two characters as a number, digits or not: callers rely on the plain arithmetic.
int Pair(const unsigned char* s) { return 10 * (s[0] - '0') + (s[1] - '0'); }

bool IsZoneMark(unsigned char c) { return c == 'Z' || c == '+' || c == '-'; }

}  // namespace

std::time_t CertTimeValue(const ASN1_TIME* time) {
    if (!time) return 0;
    const unsigned char* s = ASN1_STRING_get0_data(time);
    const int n = ASN1_STRING_length(time);
    if (!s) return 0;

    std::tm fields{};
    int pos = 0;
    if (ASN1_STRING_type(time) == V_ASN1_UTCTIME) {
        if (n < 11 || n > 17) return 0;
        const int yy = Pair(s);
        fields.tm_year = yy < 50 ? yy + 100 : yy;
        pos = 2;
    } else {
        if (n < 13) return 0;
        fields.tm_year = 100 * Pair(s) + Pair(s + 2) - 1900;
        pos = 4;
    }
    fields.tm_mon = Pair(s + pos) - 1;
    fields.tm_mday = Pair(s + pos + 2);
    fields.tm_hour = Pair(s + pos + 4);
    fields.tm_min = Pair(s + pos + 6);
    pos += 8;

    // Seconds are optional; a fraction after them is passed over.
    if (!IsZoneMark(s[pos])) {
        if (pos + 2 > n) return 0;
        fields.tm_sec = Pair(s + pos);
        pos += 2;
        if (pos < n && s[pos] == '.') {
            ++pos;
            while (pos < n && s[pos] >= '0' && s[pos] <= '9') ++pos;
        }
    }
    if (pos >= n || !IsZoneMark(s[pos])) return 0;

    fields.tm_wday = 0;
    fields.tm_yday = 0;
    fields.tm_isdst = 0;
    std::time_t t = std::mktime(&fields);
    if (t == static_cast<std::time_t>(-1)) return 0;
    if (fields.tm_isdst != 0) t -= 3600;
    return t + kEightHours;
}

std::string CertTimeText(std::time_t value) {
    std::tm local{};
    if (!localtime_r(&value, &local)) {
        const std::time_t zero = 0;
        localtime_r(&zero, &local);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

}  // namespace vexo
