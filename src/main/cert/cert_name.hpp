#pragma once

#include <openssl/x509.h>

#include <cstddef>
#include <string>

namespace vexo {

// The room the certificate readers give a name text.
inline constexpr std::size_t kNameTextCapacity = 4096;

// Writes the entries of the name in encoded order as key=value joined with ",", without spaces,
// escaping or quoting, into buffer (capacity cap, always zero-terminated when cap > 0). The key is
// the type's short name or its dotted form; the value keeps its encoded bytes. An entry that does
// not fit ends the text. No name gives "NO X509_NAME". Returns buffer.
char* NameToText(const X509_NAME* name, char* buffer, std::size_t cap);

// NameToText into a buffer of kNameTextCapacity, as text up to its first zero byte.
std::string NameText(const X509_NAME* name);

}  // namespace vexo
