#include "main/pkcs7/verify_in_pieces.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "main/pkcs7/signed_data_layout.hpp"
#include "main/pkcs7/signed_data_parse.hpp"
#include "state/status_codes.hpp"
#include "util/base64_text_reader.hpp"
#include "util/base64_writer.hpp"
#include "util/der_header.hpp"
#include "util/der_tags.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {

template <>
struct Release<X509_ALGOR> : FreeWith<X509_ALGOR, X509_ALGOR_free> {};

namespace {

using Result = Base64PieceDecoder::Result;

// Decoded bytes gathered before the head is read: the parts before the content are far shorter.
constexpr std::size_t kHeadBytes = 16 * 1024;

// The digesting chain that PKCS7_dataDecode sets up for signed data without content: one message
// digest filter for each of the digest algorithms, in their order, ending in a null sink. None when
// there is no algorithm, or one does not parse exactly or names a digest that cannot be set up.
Owned<BIO> DigestChain(const unsigned char* der, const DerElement& algorithms) {
    Owned<BIO> chain;
    for (std::size_t pos = algorithms.contentStart; pos < algorithms.end;) {
        DerHeader header;
        if (!ReadDerHeader(der, algorithms.end, pos, header, DerHeaderRules::cryptoLibrary) ||
            header.length > algorithms.end - pos - header.size)
            return nullptr;
        const std::size_t size = header.size + header.length;
        const unsigned char* p = der + pos;
        const Owned<X509_ALGOR> algorithm(d2i_X509_ALGOR(nullptr, &p, static_cast<long>(size)));
        if (!algorithm || p != der + pos + size) return nullptr;
        pos += size;

        // Looked up by its name as PKCS7_dataDecode looks it up (its name room is as large).
        char name[50];
        const ASN1_OBJECT* oid = nullptr;
        X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm.get());
        const int nameLength = OBJ_obj2txt(name, sizeof name, oid, 0);
        if (nameLength <= 0 || static_cast<std::size_t>(nameLength) >= sizeof name) return nullptr;
        ERR_set_mark();
        EVP_MD* fetched = EVP_MD_fetch(nullptr, name, nullptr);
        const EVP_MD* md = fetched ? fetched : EVP_get_digestbyname(name);
        ERR_pop_to_mark();
        if (!md) return nullptr;
        Owned<BIO> filter(BIO_new(BIO_f_md()));
        const bool set = filter && BIO_set_md(filter.get(), md) > 0;
        EVP_MD_free(fetched);
        if (!set) throw std::bad_alloc();
        if (chain) {
            BIO_push(chain.get(), filter.release());
        } else {
            chain = std::move(filter);
        }
    }
    if (!chain) return nullptr;
    BIO* sink = BIO_new(BIO_s_null());
    if (!sink) throw std::bad_alloc();
    BIO_push(chain.get(), sink);
    return chain;
}

// Where the decoded bytes go by their place in the encoding: the content to the digest and the
// text, what follows it up to the end of the signed data to the tail, the rest nowhere.
class ContentRouter {
public:
    ContentRouter(const SignedDataLayout& layout, BIO* digester, Base64Writer& text)
        : contentStart_(layout.content.contentStart),
          contentEnd_(layout.content.end),
          end_(layout.contentInfo.end),
          digester_(digester),
          text_(text) {}

    // False when the digest fails.
    bool Take(const unsigned char* bytes, std::size_t n) {
        const std::size_t from = offset_;
        const std::size_t to = offset_ + n;
        offset_ = to;
        if (from < contentEnd_ && to > contentStart_) {
            const std::size_t start = from > contentStart_ ? from : contentStart_;
            const std::size_t stop = to < contentEnd_ ? to : contentEnd_;
            const int count = static_cast<int>(stop - start);
            if (BIO_write(digester_, bytes + (start - from), count) != count) return false;
            text_.write(bytes + (start - from), stop - start);
        }
        if (from < end_ && to > contentEnd_) {
            const std::size_t start = from > contentEnd_ ? from : contentEnd_;
            const std::size_t stop = to < end_ ? to : end_;
            tail_.insert(tail_.end(), bytes + (start - from), bytes + (stop - from));
        }
        return true;
    }

    std::size_t decoded() const { return offset_; }
    // The bytes from the end of the content to the end of the signed data.
    const std::vector<unsigned char>& tail() const { return tail_; }

private:
    std::size_t contentStart_;
    std::size_t contentEnd_;
    std::size_t end_;
    BIO* digester_;
    Base64Writer& text_;
    std::size_t offset_ = 0;
    std::vector<unsigned char> tail_;
};

}  // namespace

std::optional<int> VerifyAttachedInPieces(Operation& op, CertCache& certs, ReusableBuffer& workBuffer,
                                          const ByteSource& signedText, TextSink& content, VerifiedSignedData& result) {
    // Texts this long decode to more than the crypto library's int lengths hold.
    if (signedText.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    // The kept buffer holds a piece of the text, then the decoded head (pieces up to kHeadBytes,
    // the last of them whole) or a decoded piece.
    unsigned char* textRoom =
        workBuffer.Reserve(Base64TextReader::kPieceLength + kHeadBytes + Base64TextReader::kMaxPieceBytes);
    unsigned char* decoded = textRoom + Base64TextReader::kPieceLength;
    Base64TextReader reader(signedText, textRoom);
    std::size_t headLength = 0;
    Result read = Result::goesOn;
    while (read == Result::goesOn && headLength < kHeadBytes) {
        std::size_t n = 0;
        read = reader.Next(decoded + headLength, &n);
        headLength += n;
    }
    if (read == Result::invalid) return std::nullopt;

    // The form content_split takes apart, read as it reads it.
    SignedDataLayout layout;
    if (!ReadSignedDataHead(decoded, headLength, DerHeaderRules::cryptoLibrary, layout) || !layout.signedDataType ||
        layout.version.tag != der::kInteger || layout.digestAlgorithms.tag != der::kSet)
        return std::nullopt;
    const Owned<BIO> digester = DigestChain(decoded, layout.digestAlgorithms);
    if (!digester) {
        ERR_clear_error();
        return std::nullopt;
    }
    const std::size_t contentLength = layout.content.contentLength();
    if (!content.Open(Base64Writer::TextLength(contentLength))) return std::nullopt;
    // What lies before the content is kept; the room then serves the following pieces.
    const std::vector<unsigned char> before(decoded, decoded + layout.content.contentStart);

    Base64Writer text(content);
    ContentRouter router(layout, digester.get(), text);
    bool digested = router.Take(decoded, headLength);
    while (digested && read == Result::goesOn) {
        std::size_t n = 0;
        read = reader.Next(decoded, &n);
        if (read != Result::invalid) digested = router.Take(decoded, n);
    }
    if (read == Result::invalid) return op.Fail(status::verifyFailed, msg::verifyD2iPkcs7);
    // A text that ends before its signed data does is the whole-text road's to judge.
    if (digested && router.decoded() < layout.contentInfo.end) return std::nullopt;

    // The signed data without its content, as content_split makes it, then parsed as the whole.
    const DerElement& type = layout.innerContentType;
    std::vector<unsigned char> withoutContent;
    const std::vector<unsigned char>& tail = router.tail();
    withoutContent.reserve(before.size() + tail.size());
    AppendSignedDataHead(withoutContent, before.data(), layout, type.size());
    withoutContent.insert(withoutContent.end(), before.data() + type.start, before.data() + type.end);
    withoutContent.insert(withoutContent.end(), tail.begin(), tail.end());
    Owned<STACK_OF(X509)> certificatesApart;
    const Owned<PKCS7> p7 = ParseSignedData(withoutContent.data(), withoutContent.size(), certs, certificatesApart);
    if (!p7) return op.Fail(status::verifyFailed, msg::verifyD2iPkcs7);

    PKCS7_SIGNER_INFO* signer = nullptr;
    const int signerFound = OnlySigner(op, p7.get(), signer);
    if (signerFound != status::ok) return signerFound;
    X509* signerCert = SignerCertificate(p7.get(), signer, certificatesApart.get());
    if (!digested || !signerCert) return op.Fail(status::verifyFailed, msg::verifyFailed);
    text.finish();
    if (PKCS7_signatureVerify(digester.get(), p7.get(), signer, signerCert) <= 0)
        return op.Fail(status::verifyFailed, msg::verifyFailed);

    return VerifiedBy(op, signerCert, result);
}

}  // namespace vexo
