#pragma once

namespace vexo::der {

// The identifier octets of the DER elements the library reads and writes.
inline constexpr unsigned char kInteger = 0x02;
inline constexpr unsigned char kOctetString = 0x04;
inline constexpr unsigned char kObjectId = 0x06;
inline constexpr unsigned char kUtf8String = 0x0C;
inline constexpr unsigned char kPrintableString = 0x13;
inline constexpr unsigned char kSequence = 0x30;
inline constexpr unsigned char kSet = 0x31;
inline constexpr unsigned char kImplicit0 = 0x80;  // [0] IMPLICIT, primitive
inline constexpr unsigned char kExplicit0 = 0xA0;  // [0] EXPLICIT

}  // namespace vexo::der
