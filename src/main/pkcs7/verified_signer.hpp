#pragma once

#include "util/text_argument.hpp"

namespace vexo {

// Verifies base64 signed data with its content attached and keeps what it yields: the content's
// base64 as verifiedContent, the signer's texts in the verifiedCert fields and the signer's
// subject directory attributes in sdaFields. A field whose text was not made keeps its old text.
// Returns the status; opMessage holds the message.
int VerifyAndReadSigner(TextArgument signedText);

}  // namespace vexo
