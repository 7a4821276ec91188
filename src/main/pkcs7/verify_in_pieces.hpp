#pragma once

#include <optional>

#include "main/pkcs7/verify.hpp"
#include "state/cert_cache.hpp"
#include "state/operation.hpp"
#include "util/byte_source.hpp"
#include "util/reusable_buffer.hpp"
#include "util/text_sink.hpp"

namespace vexo {

// Verifies signed data with its content attached, of the form content_split takes apart, in one
// pass over its base64 text (held by signedText up to its first zero byte) in cache-sized pieces:
// each piece of the content is decoded, digested and turned into content's text while it is hot,
// and only what lies before and after the content is kept. The result, status and message are
// those of the whole-text road of VerifyPKCS7 for the same text.
// None when the text is not of that form, or is not wholly there; nothing has been kept then, and
// the whole-text road gives the answer. Called after VerifyPKCS7's checks of its arguments. The
// pieces are read and decoded in the kept working buffer.
std::optional<int> VerifyAttachedInPieces(Operation& op, CertCache& certs, ReusableBuffer& workBuffer,
                                          const ByteSource& signedText, TextSink& content, VerifiedSignedData& result);

}  // namespace vexo
