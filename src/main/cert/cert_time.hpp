#pragma once

#include <openssl/asn1.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vexo {

// Seconds since 1970-01-01 00:00:00 of a certificate time (UTCTime or GeneralizedTime) read as UTC
// and moved on by eight hours, computed from the time's own fields whatever the machine's time
// zone. Offsets after "+" or "-" are not applied. No value when the characters do not form a time,
// or when the moved time falls outside the years 0000 to 9999 that its text can show; any value,
// -1 included, is a real time.
std::optional<std::int64_t> CertTimeValue(const ASN1_TIME* time);

// The 14-digit text YYYYMMDDhhmmss of a time value; without a value, the text of value 0.
std::string CertTimeText(std::optional<std::int64_t> value);

}  // namespace vexo
