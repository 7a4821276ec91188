/*
 * Gives signing tests a reference signature, an independent verifier and token signing whose
 * result is kept. The reference is built through OpenSSL's PKCS#7 calls and comes back as base64
 * of the DER. The verifier takes such base64, runs the openssl command on it in a temporary
 * folder, then parses the same DER for facts about the signer. A token has to be opened before the
 * signing helpers can find a signer in the library's state, and they replace the stored text when
 * the status is ok.
 */
#include "main/pkcs7/signing_support.hpp"

#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <cstdlib>
#include <stdexcept>

#include "main/pkcs7/sign.hpp"
#include "main/token/current_signer.hpp"
#include "main/token/driver_session.hpp"
#include "main/token/token_login.hpp"
#include "state/status_codes.hpp"
#include "support/operation_runner.hpp"
#include "util/base64.hpp"

namespace vexo::test {

std::string PlainSignature(X509* cert, EVP_PKEY* key, const Bytes& content, bool detached) {
    Owned<PKCS7> p7(PKCS7_new());
    if (!p7 || !PKCS7_set_type(p7.get(), NID_pkcs7_signed) || !PKCS7_add_signature(p7.get(), cert, key, EVP_sha256()) ||
        !PKCS7_add_certificate(p7.get(), cert) || !PKCS7_content_new(p7.get(), NID_pkcs7_data))
        throw std::runtime_error("cannot make the signed data");
    // Set before PKCS7_dataInit, so that the content is digested but left out of the DER.
    if (detached) PKCS7_set_detached(p7.get(), 1);
    Owned<BIO> stream(PKCS7_dataInit(p7.get(), nullptr));
    // BIO_write returns 0 for an empty buffer, so empty content ends in the exception.
    if (!stream || BIO_write(stream.get(), content.data(), static_cast<int>(content.size())) <= 0 ||
        BIO_flush(stream.get()) <= 0 || !PKCS7_dataFinal(p7.get(), stream.get()))
        throw std::runtime_error("cannot sign");
    const int length = i2d_PKCS7(p7.get(), nullptr);
    Bytes der(static_cast<std::size_t>(length));
    // i2d_PKCS7 moves the pointer it is given past what it wrote, hence a separate cursor.
    unsigned char* cursor = der.data();
    i2d_PKCS7(p7.get(), &cursor);
    // The extra byte is for the NUL that EVP_EncodeBlock appends: 10 DER bytes need 16 characters
    // plus 1, and the resize cuts back to 16.
    std::string text(static_cast<std::size_t>((length + 2) / 3 * 4 + 1), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), der.data(), length);
    text.resize(static_cast<std::size_t>(written));
    return text;
}

PeerVerdict VerifyWithOpenssl(const std::string& signatureText) {
    PeerVerdict verdict;
    Bytes der;
    if (!DecodeBase64Text(signatureText.data(), signatureText.size(), der)) return verdict;
    TempFolder folder;
    WriteFile(folder.file("sig.der"), der);
    // -noverify skips the check of the signer's certificate chain; the signature itself is still
    // checked.
    const std::string command = "openssl cms -verify -inform DER -binary -noverify -in '" + folder.file("sig.der") +
                                "' -out '" + folder.file("content") + "' -signer '" + folder.file("signer.pem") +
                                "' >'" + folder.file("log") + "' 2>&1";
    verdict.verified = std::system(command.c_str()) == 0;
    if (!verdict.verified) return verdict;
    verdict.content = ReadFile(folder.file("content"));
    Owned<BIO> pem(BIO_new_file(folder.file("signer.pem").c_str(), "r"));
    verdict.signer.reset(pem ? PEM_read_bio_X509(pem.get(), nullptr, nullptr, nullptr) : nullptr);

    const unsigned char* cursor = der.data();
    Owned<PKCS7> p7(d2i_PKCS7(nullptr, &cursor, static_cast<long>(der.size())));
    STACK_OF(PKCS7_SIGNER_INFO)* signers = p7 ? PKCS7_get_signer_info(p7.get()) : nullptr;
    verdict.signerCount = signers ? sk_PKCS7_SIGNER_INFO_num(signers) : 0;
    if (verdict.signerCount > 0) {
        PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(signers, 0);
        // An absent attribute stack counts as -1 in OpenSSL, so the > 0 test below treats it like
        // an empty one.
        verdict.digestNid = OBJ_obj2nid(signer->digest_alg->algorithm);
        // No signed attributes: the signature covers the content's digest itself.
        if (sk_X509_ATTRIBUTE_num(signer->auth_attr) > 0) verdict.digestNid = -1;
    }
    return verdict;
}

// A failed ASSERT leaves just this function, so the caller goes on unless it checks for a fatal
// failure itself.
void OpenToken(bool& cryptoReady, CardSession& card, const std::string& module, const char* label, const char* pin) {
    ASSERT_EQ(0, AsOperation(LoadDriver, cryptoReady, card, module.c_str()));
    char labels[1024] = {};
    ASSERT_EQ(0, AsOperation(ListTokens, card, labels, static_cast<unsigned int>(sizeof labels)));
    ASSERT_EQ(0, AsOperation(SelectToken, card, label));
    ASSERT_EQ(0, AsOperation(TokenLogin, card.currentSlot, pin));
}

namespace {

// On another status the previous pkcs7Data stays and the new text is dropped.
int KeepOnSuccess(int result, Results& results, std::string&& text) {
    if (result == status::ok) results.storage.Replace(results.pkcs7Data, HandedText(std::move(text)));
    return result;
}

}  // namespace

int SignAndKeep(Operation& op, Library& library, const unsigned char* data, std::size_t length) {
    std::string text;
    StringSink sink(text);
    // The sink writes into text, so text may be moved from only after SignData has returned.
    const int result = SignData(op, CurrentSigner(library.cryptoReady, library.token), data, length, false, sink);
    return KeepOnSuccess(result, library.results, std::move(text));
}

int SignFileAndKeep(Operation& op, Library& library, const char* path) {
    std::string text;
    StringSink sink(text);
    const int result = SignFile(op, CurrentSigner(library.cryptoReady, library.token), path, sink);
    return KeepOnSuccess(result, library.results, std::move(text));
}

}  // namespace vexo::test
