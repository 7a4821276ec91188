#include "main/token/soft_token.hpp"

#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdint>

#include "main/crypto/crypto_init.hpp"
#include "main/token/pkcs12_iterations.hpp"
#include "state/status_codes.hpp"
#include "util/der_text.hpp"
#include "util/openssl_holders.hpp"
#include "util/whole_file.hpp"

namespace vexo {
namespace {

// The largest file taken for a PKCS#12 file (whose parser takes a long length); real ones are a
// few KiB.
constexpr std::uint64_t kMaxPkcs12FileSize = 0x7FFFFFFF;

}  // namespace

int SoftTokenLogin(Operation& op, bool& cryptoReady, const char* path, const char* password, SoftTokenState& token) {
    InitCryptoLibrary(cryptoReady);
    if (!path) return op.Fail(status::pkcs12FileError, msg::pkcs12File);
    if (!password) return op.Fail(status::pkcs12NoPassword, msg::pkcs12NoPassword);

    // A file that cannot be read whole is no file to parse.
    const FileBytes file = LoadWholeFile(path, kMaxPkcs12FileSize);
    if (file.end != WholeFileEnd::complete) return op.Fail(status::pkcs12FileError, msg::pkcs12FilePath);
    const unsigned char* der = file.data.get();
    Owned<PKCS12> container(d2i_PKCS12(nullptr, &der, static_cast<long>(file.size)));
    if (!container) return op.Fail(status::pkcs12ParseError, msg::pkcs12Parse);

    SoftTokenReset(token);
    if (!Pkcs12DerivationWithinBudget(container.get(), password))
        return op.Fail(status::pkcs12ParseError, msg::pkcs12Parse);
    op.ForgetCryptoErrors();

    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* chain = nullptr;
    if (PKCS12_parse(container.get(), password, &key, &cert, &chain) != 1) {
        const int reason = op.CryptoErrorReason();
        op.ForgetCryptoErrors();
        if (reason == PKCS12_R_MAC_VERIFY_FAILURE)
            return op.Fail(status::pkcs12WrongPassword, msg::pkcs12WrongPassword);
        return op.Fail(status::pkcs12ParseError, msg::pkcs12Parse);
    }
    token.softTokenKey.reset(key);
    token.softTokenCert.reset(cert);
    // The chain's certificates are owned one by one; the stack itself goes.
    for (int i = 0; i < sk_X509_num(chain); ++i) token.softTokenChain.emplace_back(sk_X509_value(chain, i));
    sk_X509_free(chain);
    return op.Ok();
}

int SoftTokenCertB64(Operation& op, const SoftTokenState& token, std::string& text) {
    X509* cert = token.softTokenCert.get();
    if (!cert) return op.Fail(status::pkcs12NoCert, msg::pkcs12NoCert);

    // Encoded at the certificate's own size, whatever it is.
    if (!DerToBase64(cert, i2d_X509, text)) return op.Fail(status::pkcs12NoCert, msg::pkcs12NoCert);
    return op.Ok();
}

void SoftTokenReset(SoftTokenState& token) {
    token.softTokenKey.reset();
    token.softTokenCert.reset();
    token.softTokenChain.clear();
}

}  // namespace vexo
