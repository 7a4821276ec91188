#pragma once

#include <string>

#include "state/operation.hpp"

namespace vexo {

// The fingerprint text of a certificate text: base64 of the SHA-1 of its DER bytes, 28
// characters: ok; certReadFailed for no text, or a text that is not base64 or decodes to more than
// kCertDerLimit bytes; missingInput when it decodes to nothing. finger is set only on
// success.
int MakeCertFinger(Operation& op, const char* certText, std::string& finger);

}  // namespace vexo
