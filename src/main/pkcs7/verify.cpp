#include "main/pkcs7/verify.hpp"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "main/cert/cached_cert.hpp"
#include "main/cert/cert_text.hpp"
#include "main/pkcs7/cms_holders.hpp"
#include "main/pkcs7/content_split.hpp"
#include "main/pkcs7/signed_data_parse.hpp"
#include "main/pkcs7/verify_in_pieces.hpp"
#include "state/operation.hpp"
#include "state/status_codes.hpp"
#include "util/base64.hpp"
#include "util/base64_text_reader.hpp"
#include "util/base64_writer.hpp"
#include "util/openssl_holders.hpp"
#include "util/reusable_buffer.hpp"
#include "util/text_sink.hpp"

namespace vexo {
namespace {

// The length of the signed data's own content, when it is of the plain data type; 0 otherwise.
std::size_t AttachedDataLength(const PKCS7* p7) {
    const PKCS7* inner = p7->d.sign ? p7->d.sign->contents : nullptr;
    if (!inner || !PKCS7_type_is_data(inner) || !inner->d.data) return 0;
    return static_cast<std::size_t>(ASN1_STRING_length(inner->d.data));
}

// Reads the content once through the reader, which digests it on the way, as base64 text into
// text; then checks the signer's signature over that digest.
// The sink is open for the text of contentLength bytes; content of another length fails.
int ReadAndVerifyContent(PKCS7* p7, BIO* reader, std::size_t contentLength, PKCS7_SIGNER_INFO* signer, X509* signerCert,
                         TextSink& text) {
    Base64Writer writer(text);
    constexpr int kBlock = 48 * 1024;  // a multiple of 3: whole groups of text
    const std::unique_ptr<unsigned char[]> block(new unsigned char[kBlock]);
    std::size_t read = 0;
    for (int n; read <= contentLength && (n = BIO_read(reader, block.get(), kBlock)) > 0;) {
        read += static_cast<std::size_t>(n);
        if (read <= contentLength) writer.write(block.get(), static_cast<std::size_t>(n));
    }
    if (read != contentLength) return 0;
    writer.finish();
    return PKCS7_signatureVerify(reader, p7, signer, signerCert);
}

// The same for content that lies in memory apart from the parsed signed data: the digesting
// chain is written to (its end discards what it is given) and the text made from the same
// piece while it is still in the cache, so the content is read where it is.
int DigestAndVerifyContent(PKCS7* p7, BIO* digester, const unsigned char* content, std::size_t length,
                           PKCS7_SIGNER_INFO* signer, X509* signerCert, TextSink& text) {
    Base64Writer writer(text);
    constexpr std::size_t kPiece = 48 * 1024;  // a multiple of 3: whole groups of text, hot in the cache
    for (std::size_t at = 0; at < length; at += kPiece) {
        const std::size_t n = length - at < kPiece ? length - at : kPiece;
        if (BIO_write(digester, content + at, static_cast<int>(n)) != static_cast<int>(n)) return 0;
        writer.write(content + at, n);
    }
    writer.finish();
    return PKCS7_signatureVerify(digester, p7, signer, signerCert);
}

// True when the crypto library can set up every digest the signed data names. OpenSSL 3.0's
// PKCS7_verify loses its copy of detached content when it cannot; such data would fail there
// anyway, so it is refused before that call.
bool DigestsCanBeSetUp(const PKCS7* p7) {
    const STACK_OF(X509_ALGOR)* algorithms = p7->d.sign ? p7->d.sign->md_algs : nullptr;
    for (int i = 0; i < sk_X509_ALGOR_num(algorithms); ++i) {
        const ASN1_OBJECT* oid = nullptr;
        X509_ALGOR_get0(&oid, nullptr, nullptr, sk_X509_ALGOR_value(algorithms, i));
        const char* name = OBJ_nid2sn(OBJ_obj2nid(oid));
        if (EVP_get_digestbyname(name)) continue;
        EVP_MD* fetched = EVP_MD_fetch(nullptr, name, nullptr);
        if (!fetched) return false;
        EVP_MD_free(fetched);
    }
    return true;
}

// Whether the text held by the source (up to its first zero byte) has at least two characters.
bool HasTwoCharacters(const ByteSource& text) {
    if (!text.present() || text.size() < 2) return false;
    unsigned char first[2];
    text.CopyOut(0, 2, first);
    return first[0] != 0 && first[1] != 0;
}

// The signed data decoded whole into the working buffer; false for a text that is not base64.
bool DecodeWhole(const ByteSource& text, ReusableBuffer& buffer, unsigned char*& der, std::size_t& derLength) {
    // Room for every piece's bound past the bytes before it, then for a piece of the text.
    const std::size_t room = Base64DecodedBound(text.size()) + Base64TextReader::kMaxPieceBytes;
    der = buffer.Reserve(room + Base64TextReader::kPieceLength);
    derLength = 0;
    Base64TextReader reader(text, der + room);
    for (;;) {
        std::size_t n = 0;
        const Base64PieceDecoder::Result read = reader.Next(der + derLength, &n);
        if (read == Base64PieceDecoder::Result::invalid) return false;
        derLength += n;
        if (read == Base64PieceDecoder::Result::ended) return true;
    }
}

int Verify(Operation& op, bool cryptoReady, ResultStorage& storage, CertCache& certs, const ByteSource& signedText,
           const char* certText, bool detached, const unsigned char* detachedContent, std::size_t detachedLength,
           TextSink& content, VerifiedSignedData& result, bool inPieces) {
    if (!cryptoReady) return op.Fail(status::notReady, msg::noInitCrypto);
    if (!HasTwoCharacters(signedText)) return op.Fail(status::missingInput, msg::verifyInputBase64);
    if (detached && !detachedContent) return op.Fail(status::missingInput, msg::verifyInputSource);

    Owned<X509> givenCert;
    if (certText && std::strlen(certText) > 2) {
        givenCert = CachedCertOfText(certs, certText);
        if (!givenCert) return op.Fail(status::verifyFailed, msg::verifyD2iCert);
    }

    if (inPieces && !detached) {
        if (const std::optional<int> status =
                VerifyAttachedInPieces(op, certs, storage.workBuffer(), signedText, content, result))
            return *status;
    }

    Owned<PKCS7> p7;
    Owned<STACK_OF(X509)> certificatesApart;
    // Signed data of the usual form is parsed without its content, which is then read where it
    // lies in the decoded bytes rather than from a copy of it.
    ContentSplit split;
    bool contentApart = false;
    {
        // The decoded signed data goes into the kept working buffer.
        unsigned char* der = nullptr;
        std::size_t derLength = 0;
        if (DecodeWhole(signedText, storage.workBuffer(), der, derLength) && derLength > 0 &&
            derLength <= static_cast<std::size_t>(LONG_MAX)) {
            contentApart = SplitOutContent(der, derLength, split);
            if (contentApart) {
                p7 =
                    ParseSignedData(split.withoutContent.data(), split.withoutContent.size(), certs, certificatesApart);
            } else {
                const unsigned char* p = der;
                p7.reset(d2i_PKCS7(nullptr, &p, static_cast<long>(derLength)));
            }
        }
    }
    if (!p7) return op.Fail(status::verifyFailed, msg::verifyD2iPkcs7);

    PKCS7_SIGNER_INFO* signer = nullptr;
    const int signerFound = OnlySigner(op, p7.get(), signer);
    if (signerFound != status::ok) return signerFound;
    // Found by issuer and serial among the certificates inside; owned by the PKCS#7 or the
    // certificates parsed apart.
    X509* signerCert = SignerCertificate(p7.get(), signer, certificatesApart.get());

    int ok = 0;
    // PKCS7_NOVERIFY: only the signature over the content is checked, against the certificate the
    // signed data carries. Callers judge the signer's chain and validity themselves from the texts
    // they get back, so no trust store takes part here.
    if (!detached) {
        // Signed data without content inside has nothing to read; the verification then fails.
        if (contentApart || !PKCS7_get_detached(p7.get())) {
            BIO* source = nullptr;
            if (contentApart) {
                source = BIO_new(BIO_s_null());
                if (!source) throw std::bad_alloc();
            }
            // The reader takes the source into its chain; a reader not made leaves it to us.
            const Owned<BIO> reader(PKCS7_dataDecode(p7.get(), nullptr, source, nullptr));
            if (!reader) {
                BIO_free(source);
                return op.Fail(status::verifyFailed, msg::verifyDataDecode);
            }
            // What PKCS7_verify does without judging the signer's chain, in one pass that also
            // yields the content's text.
            const std::size_t contentLength = contentApart ? split.contentLength : AttachedDataLength(p7.get());
            // Refused before a byte of it is written.
            if (signerCert && !content.Open(Base64Writer::TextLength(contentLength)))
                return op.Fail(status::tooLarge, msg::resultTooLarge);
            if (signerCert && contentApart) {
                ok = DigestAndVerifyContent(p7.get(), reader.get(), split.content, split.contentLength, signer,
                                            signerCert, content);
            } else if (signerCert) {
                ok = ReadAndVerifyContent(p7.get(), reader.get(), contentLength, signer, signerCert, content);
            }
        }
    } else {
        if (detachedLength > INT_MAX) return op.Fail(status::verifyFailed, msg::verifyFailed);
        const Owned<BIO> input(BIO_new(BIO_s_mem()));
        const int length = static_cast<int>(detachedLength);
        if (!input || (length > 0 && BIO_write(input.get(), detachedContent, length) != length))
            return op.Fail(status::verifyFailed, msg::verifyFailed);
        if (!DigestsCanBeSetUp(p7.get())) return op.Fail(status::verifyFailed, msg::verifyFailed);
        ok = PKCS7_verify(p7.get(), nullptr, nullptr, input.get(), nullptr, PKCS7_NOVERIFY);
    }
    if (ok <= 0 || !signerCert) return op.Fail(status::verifyFailed, msg::verifyFailed);

    return VerifiedBy(op, signerCert, result);
}

}  // namespace

int VerifiedBy(Operation& op, X509* signerCert, VerifiedSignedData& result) {
    VerifiedSignedData verified;
    if (!CertToText(signerCert, verified.signerCertText)) return op.Fail(status::verifyFailed, msg::verifyFailed);
    verified.signer = UpRef(signerCert);
    result = std::move(verified);
    return op.Ok();
}

int VerifyPKCS7(Operation& op, bool cryptoReady, ResultStorage& storage, CertCache& certs, const ByteSource& signedText,
                const char* certText, bool detached, const unsigned char* detachedContent, std::size_t detachedLength,
                TextSink& content, VerifiedSignedData& result) {
    return Verify(op, cryptoReady, storage, certs, signedText, certText, detached, detachedContent, detachedLength,
                  content, result, true);
}

int VerifyPKCS7(Operation& op, bool cryptoReady, ResultStorage& storage, CertCache& certs, const char* signedText,
                const char* certText, bool detached, const unsigned char* detachedContent, std::size_t detachedLength,
                TextSink& content, VerifiedSignedData& result) {
    const MemoryByteSource text(reinterpret_cast<const unsigned char*>(signedText),
                                signedText ? std::strlen(signedText) : 0);
    return VerifyPKCS7(op, cryptoReady, storage, certs, text, certText, detached, detachedContent, detachedLength,
                       content, result);
}

int VerifyPKCS7WholeText(Operation& op, bool cryptoReady, ResultStorage& storage, CertCache& certs,
                         const ByteSource& signedText, const char* certText, bool detached,
                         const unsigned char* detachedContent, std::size_t detachedLength, TextSink& content,
                         VerifiedSignedData& result) {
    return Verify(op, cryptoReady, storage, certs, signedText, certText, detached, detachedContent, detachedLength,
                  content, result, false);
}

}  // namespace vexo
