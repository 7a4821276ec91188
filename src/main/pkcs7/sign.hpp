#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstddef>
#include <string>

#include "state/library_state.hpp"
#include "state/operation.hpp"

namespace vexo {

// The largest Java byte array: the signature text must fit one.
inline constexpr std::size_t kMaxJavaArrayLength = 2147483639;  // 2^31 - 9

// The largest content whose signature text surely fits one Java array when signed with this
// certificate and key: the text of the encoding, with room for the certificate, the signer's
// issuer and serial, the signature and the fixed parts of the structure.
std::size_t MaxSignableLength(const X509* cert, const EVP_PKEY* key);

// PKCS#7 signed data over data[0..length) with one signer (SHA-256, no signed attributes), the
// signer certificate included and the content attached, as the base64 text of its DER encoding.
// The signature is made with the selected certificate's private key, which signs on the token.
// result is set only on success. Status: 0, 36898, 36900, 32769, 36930 or 36865 with the failed
// step's message.
int SignWithToken(Operation& op, const SelectedCert* selected, const unsigned char* data, std::size_t length,
                  std::string& result);

// The same with the software token's key and certificate; when detached, the content is left out.
// certText, when given, receives the base64 of the certificate's DER. Any failing step gives
// 36865 "Crypto Lib Error(PKCS7_dataFinal)!!", except the creation of the object, which has its
// own message. Status: 0, 36900, 32877, 32879, 36930 or 36865.
int SignWithSoftToken(Operation& op, const unsigned char* data, bool detached, std::size_t length, std::string& result,
                      std::string* certText);

// Signs with the signer of the current token type and keeps the text as pkcs7Data; a failure
// leaves the previous text in place.
int SignData(const unsigned char* data, std::size_t length);

// Whether SignData may be given the caller's data in place, pinned for the whole call: the
// software token signs at once, while a card may take too long to keep the data pinned, so it
// signs a copy.
bool SignsDataInPlace();

// Signs the whole content of the file at path: 8002 "No File Err!" for a file that cannot be read
// or is empty, 36930 "File too large Err!" for one whose signature text could not reach Java,
// refused before it is read.
int SignFile(const char* path);

}  // namespace vexo
