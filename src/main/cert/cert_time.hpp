#pragma once

#include <openssl/asn1.h>

#include <ctime>
#include <string>

namespace vexo {

// Calendar time of a certificate time (UTCTime or GeneralizedTime), taken as local time and moved
// on by eight hours; 0 when the characters do not form a time. Offsets after "+" or "-" are not
// applied.
std::time_t CertTimeValue(const ASN1_TIME* time);

// The 14-digit text YYYYMMDDhhmmss of a time value in local time.
std::string CertTimeText(std::time_t value);

}  // namespace vexo
