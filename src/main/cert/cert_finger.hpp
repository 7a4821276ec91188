#pragma once

#include <string>

namespace vexo {

// The fingerprint text of a certificate text: base64 of the SHA-1 of its DER bytes, 28
// characters. Operation-level status: 0; 36880 for no text, or a text that is not base64 or
// decodes to more than 4096 bytes; 36900 when it decodes to nothing. finger is set only on
// success.
int MakeCertFinger(const char* certText, std::string& finger);

}  // namespace vexo
