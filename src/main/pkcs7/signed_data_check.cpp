/*
 * Parses DER signed data, finds the certificate each signer names and gives each signer a verdict
 * of its own, so a bad signer ends up in the report and not in the returned status. The public
 * functions differ in where the content comes from: memory, digest filters it has already passed
 * through, or a file loaded whole and handed to the in-memory check. Both checking paths reduce it
 * to one view and share the parser and the signer loop. Certificates must be matched to signers
 * before the loop runs, because each verdict starts from the matched certificate and key. A report
 * is built locally and moved to the caller only at the end, so a failed call leaves the caller's
 * report untouched.
 */
#include "main/pkcs7/signed_data_check.hpp"

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <new>
#include <string>
#include <utility>

#include "main/cert/cert_fields.hpp"
#include "main/pkcs7/cms_holders.hpp"
#include "state/result_storage.hpp"
#include "state/status_codes.hpp"
#include "util/whole_file.hpp"

namespace vexo {
namespace {

// Encodes in two passes: the first, without a buffer, only measures; the second writes. The second
// pass advances the pointer it is given, hence the separate cursor.
bool ToDer(X509* cert, std::vector<unsigned char>& der) {
    const int length = i2d_X509(cert, nullptr);
    if (length <= 0) return false;
    der.resize(static_cast<std::size_t>(length));
    unsigned char* cursor = der.data();
    return i2d_X509(cert, &cursor) == length;
}

std::string ObjectName(const ASN1_OBJECT* oid) {
    char name[128];
    // The last argument 0 asks for the registered name, with dotted numbers as the fallback for an
    // identifier the library has no name for.
    const int n = OBJ_obj2txt(name, sizeof name, oid, 0);
    if (n <= 0) return "unknown";
    // A longer name was cut to the buffer: it still names the algorithm.
    return std::string(name);
}

// The signature algorithms this library checks: RSA with PKCS#1 v1.5 padding and RSA-PSS.
bool IsRsaSignature(const ASN1_OBJECT* oid) {
    // An identifier unknown to the library maps to NID_undef and so falls to the default. Plain
    // rsaEncryption is accepted because CMS signers may name only the key algorithm here and leave
    // the digest to the separate digest field.
    switch (OBJ_obj2nid(oid)) {
        case NID_rsaEncryption:
        case NID_rsassaPss:
        case NID_sha1WithRSAEncryption:
        case NID_sha224WithRSAEncryption:
        case NID_sha256WithRSAEncryption:
        case NID_sha384WithRSAEncryption:
        case NID_sha512WithRSAEncryption:
            return true;
        default:
            return false;
    }
}

bool IsRsaKey(EVP_PKEY* key) {
    return key && (EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA || EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA_PSS);
}

// The signed signing time as "YYYY-MM-DDThh:mm:ssZ", or empty when the signer has none.
std::string SigningTime(CMS_SignerInfo* signer) {
    const int at = CMS_signed_get_attr_by_NID(signer, NID_pkcs9_signingTime, -1);
    // A negative index means the attribute is absent; the search began at -1, that is, before the
    // first attribute.
    if (at < 0) return {};
    ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(signer, at), 0);
    if (!value || (value->type != V_ASN1_UTCTIME && value->type != V_ASN1_GENERALIZEDTIME)) return {};
    std::tm time{};
    // Both time types are ASN1_STRING structures behind one union pointer, so reading the
    // generalizedtime member also serves a UTCTime; the conversion goes by the type stored in the
    // string.
    if (ASN1_TIME_to_tm(value->value.generalizedtime, &time) != 1) return {};
    char text[64];
    // struct tm counts years from 1900 and months from 0: tm_year 124 and tm_mon 0 print as
    // 2024-01.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", time.tm_year + 1900, time.tm_mon + 1,
                  time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    return text;
}

// The content passed through one digest: the chain the signer's content check reads its digest from.
Owned<BIO> DigestedContent(const EVP_MD* digest, const unsigned char* content, std::size_t length) {
    Owned<BIO> chain(BIO_new(BIO_s_null()));
    BIO* md = BIO_new(BIO_f_md());
    if (!chain || !md || BIO_set_md(md, digest) <= 0) {
        BIO_free(md);
        return nullptr;
    }
    // The filter goes in front of the null sink, so written bytes are digested and then dropped.
    // Ownership moves from the sink to the head of the chain.
    chain.reset(BIO_push(md, chain.release()));
    // BIO_write takes an int length, so the content goes in pieces of at most 1048576 bytes:
    // 2500000 bytes become two full pieces and one of 402848. Empty content writes nothing and
    // leaves the digest of zero bytes.
    constexpr std::size_t kPiece = 1 << 20;
    for (std::size_t at = 0; at < length; at += kPiece) {
        const int n = static_cast<int>(length - at < kPiece ? length - at : kPiece);
        if (BIO_write(chain.get(), content + at, n) != n) return nullptr;
    }
    return chain;
}

// What the signers are checked against, in one of three states: not present, bytes in memory, or
// already digested. It owns nothing, so whatever it points to must outlive the check.
struct ContentView {
    const unsigned char* bytes = nullptr;
    std::size_t length = 0;
    bool present = false;
    // Set when the content was digested where it was read: the chain of digest filters it passed
    // through, one per algorithm the signed data lists; bytes are then not used.
    BIO* digested = nullptr;
};

// Whether a chain of digest filters holds one of the digest with this identifier.
bool ChainHasDigest(BIO* chain, int nid) {
    // BIO_find_type begins with the BIO it is given, so the search must step to the next one or it
    // would find the same filter forever.
    for (BIO* at = BIO_find_type(chain, BIO_TYPE_MD); at; at = BIO_find_type(BIO_next(at), BIO_TYPE_MD)) {
        const EVP_MD* md = nullptr;
        if (BIO_get_md(at, &md) > 0 && md && EVP_MD_get_type(md) == nid) return true;
    }
    return false;
}

void Judge(SignerReport& report, SignerVerdict verdict, std::string reason) {
    report.verdict = verdict;
    report.reason = std::move(reason);
}

// One signer's verdict; the certificate and signing time are read whatever the verdict.
SignerReport CheckSigner(Operation& op, CMS_ContentInfo* cms, CMS_SignerInfo* signer, const ContentView& content) {
    SignerReport report;
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    X509_ALGOR* digestAlgorithm = nullptr;
    X509_ALGOR* signatureAlgorithm = nullptr;
    // The pointers are borrowed from the signer and must not be freed. The certificate and key
    // stay null unless a certificate was matched to the signer beforehand.
    CMS_SignerInfo_get0_algs(signer, &key, &cert, &digestAlgorithm, &signatureAlgorithm);
    report.signingTime = SigningTime(signer);
    if (cert) {
        CertFieldTexts texts;
        SdaFields attributes;
        if (!ToDer(cert, report.certificate)) report.certificate.clear();
        // The texts of the verified signer's getters; a certificate too large for them gets those
        // of a selected one.
        int read = ReadTextCertFields(op, cert, &attributes, texts);
        if (read != status::ok) {
            op.ForgetFailure();
            // Start from empty fields, so that nothing the first read may have set is mixed with
            // the second read's values.
            attributes = SdaFields();
            read = ReadCertFields(op, cert, &attributes, texts);
        }
        if (read == status::ok) {
            report.subject = std::move(texts.subject);
            report.issuer = std::move(texts.issuer);
            report.serial = std::move(texts.serial);
            for (int pair = 1; pair <= 3; ++pair) {
                // Empty pairs are skipped, so positions are not kept: with pairs 1 and 3 filled,
                // the report lists two entries.
                if (attributes.type(pair).view().empty()) continue;
                report.directoryAttributes.emplace_back(std::string(attributes.type(pair).view()),
                                                        std::string(attributes.value(pair).view()));
            }
        } else {
            // The texts stay empty; the check goes on.
            op.ForgetFailure();
        }
    }

    if (!cert) {
        Judge(report, SignerVerdict::certificateMissing, "the signer's certificate is not inside the signature");
        return report;
    }
    const ASN1_OBJECT* signatureOid = nullptr;
    X509_ALGOR_get0(&signatureOid, nullptr, nullptr, signatureAlgorithm);
    if (!IsRsaSignature(signatureOid)) {
        Judge(report, SignerVerdict::unsupported, "unsupported signature algorithm " + ObjectName(signatureOid));
        return report;
    }
    // The key is checked apart from the algorithm identifier, since the signer's field can name
    // RSA while the certificate holds another kind of key.
    if (!IsRsaKey(key)) {
        Judge(report, SignerVerdict::unsupported, "unsupported signer key: not RSA");
        return report;
    }
    const ASN1_OBJECT* digestOid = nullptr;
    X509_ALGOR_get0(&digestOid, nullptr, nullptr, digestAlgorithm);
    const EVP_MD* digest = EVP_get_digestbyobj(digestOid);
    if (!digest) {
        Judge(report, SignerVerdict::unsupported, "unsupported digest algorithm " + ObjectName(digestOid));
        return report;
    }
    // Comes after the algorithm checks, so a signer that could not be checked anyway is reported
    // as unsupported even when the content is missing too.
    if (!content.present) {
        Judge(report, SignerVerdict::contentMissing, "detached signature: give the content");
        return report;
    }

    // The count is -1 when the signer has no signed attributes at all. This decides what the
    // signature covers: the attributes, or the content directly.
    const bool signedAttributes = CMS_signed_get_attr_count(signer) >= 0;
    if (signedAttributes) {
        // The -3 makes the lookup return the attribute only if it occurs once and holds a single
        // value.
        const auto* contentType = static_cast<const ASN1_OBJECT*>(
            CMS_signed_get0_data_by_OBJ(signer, OBJ_nid2obj(NID_pkcs9_contentType), -3, V_ASN1_OBJECT));
        if (contentType && OBJ_cmp(contentType, CMS_get0_eContentType(cms)) != 0) {
            Judge(report, SignerVerdict::badSignature, "the signed content type is not the content's");
            return report;
        }
        // This proves only that the attributes were signed. The content is tied to them by the
        // message digest attribute, which is compared further down, so both steps must pass.
        if (CMS_SignerInfo_verify(signer) <= 0) {
            op.ForgetCryptoErrors();
            Judge(report, SignerVerdict::badSignature, "the signature over the signed attributes does not verify");
            return report;
        }
    }
    // Declared outside the branch so that a chain made here lives until the content check has used
    // it; a chain from the caller is only borrowed.
    Owned<BIO> ownDigest;
    BIO* digested = content.digested;
    if (!digested) {
        ownDigest = DigestedContent(digest, content.bytes, content.length);
        // Failing to build the digest says nothing about the signature, so it is thrown and not
        // turned into a verdict.
        if (!ownDigest) throw std::bad_alloc();
        digested = ownDigest.get();
    } else if (!ChainHasDigest(digested, EVP_MD_get_type(digest))) {
        Judge(report, SignerVerdict::badSignature,
              "the signer's digest algorithm is not among those the signed data lists");
        return report;
    }
    // Compares the digest with the signed message digest, or checks the signature over it when
    // there are no signed attributes. The library works on a copy of the digest state, so one
    // chain can serve several signers.
    if (CMS_SignerInfo_verify_content(signer, digested) <= 0) {
        op.ForgetCryptoErrors();
        Judge(report, SignerVerdict::badSignature,
              signedAttributes ? "the signed message digest does not match the content"
                               : "the signature does not match the content");
        return report;
    }
    Judge(report, SignerVerdict::valid, "");
    return report;
}

// The signed data in der; verifyFailed when it is not signed data.
int ParseSignedData(Operation& op, const unsigned char* der, std::size_t derLength, Owned<CMS_ContentInfo>& result) {
    // The parser takes its length as a long, which is 32 bits wide on some platforms; a larger
    // size would be changed by the cast.
    if (derLength > static_cast<std::size_t>(LONG_MAX)) return op.Fail(status::verifyFailed, msg::notSignedData);
    const unsigned char* cursor = der;
    Owned<CMS_ContentInfo> cms(d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(derLength)));
    // The parser also accepts other CMS types, such as enveloped data, so the type is checked
    // separately.
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
        op.ForgetCryptoErrors();
        return op.Fail(status::verifyFailed, msg::notSignedData);
    }
    result = std::move(cms);
    return op.Ok();
}

// Every signer of the parsed signed data checked against the content in view, and the
// certificates inside, added to report.
void CheckSigners(Operation& op, CMS_ContentInfo* cms, const ContentView& view, SignedDataReport& report) {
    // The stack is this function's own and is null when there are no certificates; its count is
    // then -1 and the loop does not run.
    const Owned<STACK_OF(X509)> certs(CMS_get1_certs(cms));
    for (int i = 0; i < sk_X509_num(certs.get()); ++i) {
        std::vector<unsigned char> certDer;
        if (ToDer(sk_X509_value(certs.get(), i), certDer)) report.certificates.push_back(std::move(certDer));
    }
    // Each signer gets the certificate inside that it names; one that names none keeps none.
    CMS_set1_signers_certs(cms, nullptr, 0);
    op.ForgetCryptoErrors();

    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms);
    for (int i = 0; i < sk_CMS_SignerInfo_num(signers); ++i)
        report.signers.push_back(CheckSigner(op, cms, sk_CMS_SignerInfo_value(signers, i), view));
    op.ForgetCryptoErrors();
}

}  // namespace

int CheckSignedData(Operation& op, bool cryptoReady, const unsigned char* der, std::size_t derLength,
                    const DetachedContent* content, SignedDataReport& result) {
    if (!cryptoReady) return op.Fail(status::notReady, msg::noInitCrypto);
    if (!der || derLength == 0) return op.Fail(status::missingInput, msg::noSignedData);
    Owned<CMS_ContentInfo> cms;
    const int parsed = ParseSignedData(op, der, derLength, cms);
    if (parsed != status::ok) return parsed;

    SignedDataReport report;
    // The library returns the address of the content field: a null field behind it means the
    // content is detached.
    ASN1_OCTET_STRING** inside = CMS_get0_content(cms.get());
    ContentView view;
    if (inside && *inside) {
        if (content) return op.Fail(status::missingInput, msg::contentGivenTwice);
        view = {ASN1_STRING_get0_data(*inside), static_cast<std::size_t>(ASN1_STRING_length(*inside)), true};
        // Copied, because the view points into the parsed structure, which is freed on return.
        report.content.assign(view.bytes, view.bytes + view.length);
    } else {
        report.detached = true;
        // Content of length 0 still counts as present, so a signature over empty content is
        // checked and not reported as lacking its content.
        if (content) view = {content->bytes, content->length, true};
    }
    CheckSigners(op, cms.get(), view, report);
    result = std::move(report);
    return op.Ok();
}

int CheckSignedDataOverDigests(Operation& op, bool cryptoReady, const unsigned char* der, std::size_t derLength,
                               BIO* digested, bool contentInside, SignedDataReport& result) {
    if (!cryptoReady) return op.Fail(status::notReady, msg::noInitCrypto);
    if (!der || derLength == 0) return op.Fail(status::missingInput, msg::noSignedData);
    Owned<CMS_ContentInfo> cms;
    const int parsed = ParseSignedData(op, der, derLength, cms);
    if (parsed != status::ok) return parsed;
    ASN1_OCTET_STRING** inside = CMS_get0_content(cms.get());
    // The content was digested elsewhere; a second one inside would leave open which of them the
    // verdicts are about.
    if (inside && *inside) return op.Fail(status::verifyFailed, msg::notSignedData);

    SignedDataReport report;
    // Taken from the caller, since the bytes given here look detached in either case. The report's
    // own content stays empty on this path.
    report.detached = !contentInside;
    ContentView view;
    if (digested) {
        view.present = true;
        view.digested = digested;
    }
    CheckSigners(op, cms.get(), view, report);
    result = std::move(report);
    return op.Ok();
}

int CheckSignedDataWithContentFile(Operation& op, bool cryptoReady, const unsigned char* der, std::size_t derLength,
                                   const char* path, SignedDataReport& report) {
    // Checked before the file is touched, so an unready library costs no read. The file is then
    // loaded before the signed data is looked at, so an unreadable file is reported ahead of
    // missing or malformed signed data.
    if (!cryptoReady) return op.Fail(status::notReady, msg::noInitCrypto);
    // Content held whole in memory: bounded by what a Java array of its text could hold.
    const FileBytes file = path ? LoadWholeFile(path, kMaxJavaArrayLength) : FileBytes{};
    if (file.end == WholeFileEnd::tooLarge) return op.Fail(status::tooLarge, msg::fileTooLarge);
    // A content read in part is never checked: its verdict would be another content's.
    if (file.end != WholeFileEnd::complete) return op.Fail(status::fileYieldsNoBytes, msg::noFile);
    // Borrows the loaded bytes, which live until the check returns. Because content is passed,
    // signed data that holds its own is refused.
    const DetachedContent content{file.data.get(), file.size};
    return CheckSignedData(op, cryptoReady, der, derLength, &content, report);
}

}  // namespace vexo
