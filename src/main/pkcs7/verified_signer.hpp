#pragma once

#include <optional>
#include <string>

#include "main/cert/cert_fields.hpp"
#include "state/cert_cache.hpp"
#include "state/cert_records.hpp"
#include "state/operation.hpp"
#include "state/result_storage.hpp"
#include "state/results.hpp"
#include "util/byte_source.hpp"
#include "util/text_sink.hpp"

namespace vexo {

// What a verification yields for the getters besides the content's text: the signer certificate's
// base64 and texts (none when they could not be read), and the signer's attribute pairs.
struct VerifiedSigner {
    std::string certText;
    std::optional<CertFieldTexts> fields;
    SdaFields sdaFields;
};

// Verifies base64 signed data with its content attached, writing the content's base64 once into
// content, and reads what it yields into verified, which is set once the signature verified, even
// when the signer's texts then fail to be read. The text is read as VerifyPKCS7 reads it. Returns
// the status.
int VerifyAndReadSigner(Operation& op, bool cryptoReady, ResultStorage& storage, CertCache& certs,
                        const ByteSource& signedText, TextSink& content, std::optional<VerifiedSigner>& verified);

// Keeps a verification's yield as the verified content, the verified signer's texts and the
// attribute pairs. A signer certificate too large for its field leaves no cut, unusable text behind;
// texts that were not read keep their old values.
void KeepVerifiedSigner(VerifiedSigner&& verified, HandedText&& content, Results& results);

}  // namespace vexo
