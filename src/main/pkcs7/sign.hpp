#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstddef>
#include <string>

#include "state/operation.hpp"
#include "state/signer.hpp"
#include "util/byte_source.hpp"
#include "util/text_sink.hpp"

namespace vexo {

// The largest content whose signature text surely fits one Java array when signed with this
// certificate and key: the text of the encoding, with room for the certificate, the signer's
// issuer and serial, the signature and the fixed parts of the structure.
std::size_t MaxSignableLength(const X509* cert, const EVP_PKEY* key);

// PKCS#7 signed data over the data with one signer (SHA-256, no signed attributes), the signer
// certificate included and the content attached unless detached, as the base64 text of its DER
// encoding, written once into out (the data is read once: each piece is digested and written in
// turn).
// The signer's refusals come first and after the data checks. out holds a whole text only on
// success. Status: 0, the signer's refusal, 36900, 36930 or 36865 with the failed step's message.
int SignData(Operation& op, const Signer& signer, const ByteSource& data, bool detached, TextSink& out);
// The same over data[0..length); null data is no data.
int SignData(Operation& op, const Signer& signer, const unsigned char* data, std::size_t length, bool detached,
             TextSink& out);

// Signs the whole content of the regular file at path: 8002 "No File Err!" for a file that cannot
// be opened, is empty, is no regular file, or cannot be read whole (a read fails, or it shrinks or
// grows while it is read); 36930 "File too large Err!" for one whose signature text could not
// reach Java, refused before it is read.
int SignFile(Operation& op, const Signer& signer, const char* path, TextSink& out);

}  // namespace vexo
