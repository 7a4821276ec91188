// The content split of verification and the frame of signing over any bytes: where one takes what
// the other made, it must give back what the other started from. And the certificates taken apart
// from signed data: parsed apart, they give the verdict and the signers' certificates of the whole.
#include <openssl/err.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "main/pkcs7/content_split.hpp"
#include "main/pkcs7/signed_data_frame.hpp"
#include "util/openssl_holders.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Framed(const vexo::SignedDataFrame& frame, const unsigned char* content, std::size_t length) {
    Bytes out = frame.prefix;
    out.insert(out.end(), content, content + length);
    out.insert(out.end(), frame.suffix.begin(), frame.suffix.end());
    return out;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

// The bytes as attached signed data: split, framed again, split again.
void SplitThenFrame(const std::uint8_t* data, std::size_t size) {
    vexo::ContentSplit split;
    if (!vexo::SplitOutContent(data, size, split)) return;
    Check(split.content >= data && split.contentLength <= size && split.content + split.contentLength <= data + size);
    vexo::SignedDataFrame frame;
    // The split keeps some elements as they came, in forms the frame need not take.
    if (!vexo::FrameSignedData(split.withoutContent.data(), split.withoutContent.size(), split.contentLength, frame))
        return;
    const Bytes framed = Framed(frame, split.content, split.contentLength);
    Check(framed.size() == frame.totalLength(split.contentLength));
    vexo::ContentSplit again;
    Check(vexo::SplitOutContent(framed.data(), framed.size(), again));
    Check(again.withoutContent == split.withoutContent);
    Check(again.content == framed.data() + frame.prefix.size() && again.contentLength == split.contentLength);
}

// The bytes as signed data without content, framed around a content of the first byte's length.
void FrameThenSplit(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const Bytes content(data[0] * 3u, 0x5A);
    vexo::SignedDataFrame frame;
    if (!vexo::FrameSignedData(data + 1, size - 1, content.size(), frame)) return;
    const Bytes framed = Framed(frame, content.data(), content.size());
    vexo::ContentSplit split;
    // The frame takes content types and elements the split does not.
    if (!vexo::SplitOutContent(framed.data(), framed.size(), split)) return;
    Check(split.content == framed.data() + frame.prefix.size() && split.contentLength == content.size());
    vexo::SignedDataFrame again;
    Check(vexo::FrameSignedData(split.withoutContent.data(), split.withoutContent.size(), content.size(), again));
    Check(again.prefix == frame.prefix && again.suffix == frame.suffix);
}

}  // namespace

Bytes Encoding(const X509* cert) {
    unsigned char* der = nullptr;
    const int length = cert ? i2d_X509(cert, &der) : 0;
    Bytes out;
    if (length > 0) out.assign(der, der + length);
    OPENSSL_free(der);
    return out;
}

// The bytes as signed data without content: parsed whole, and with the certificates apart.
void CertificatesApart(const std::uint8_t* data, std::size_t size) {
    vexo::CertificateSplit split;
    if (!vexo::SplitOutCertificates(data, size, split)) return;
    const unsigned char* p = data;
    const vexo::Owned<PKCS7> whole(d2i_PKCS7(nullptr, &p, static_cast<long>(size)));
    p = split.withoutCertificates.data();
    const vexo::Owned<PKCS7> rest(d2i_PKCS7(nullptr, &p, static_cast<long>(split.withoutCertificates.size())));
    STACK_OF(X509)* apart = sk_X509_new_null();
    Check(apart != nullptr);
    bool parsed = rest != nullptr;
    for (const auto& place : split.certificates) {
        Check(place.start + place.length <= size);
        const unsigned char* q = data + place.start;
        X509* cert = d2i_X509(nullptr, &q, static_cast<long>(place.length));
        if (!cert || !sk_X509_push(apart, cert)) {
            X509_free(cert);
            parsed = false;
        }
    }
    Check(parsed == (whole != nullptr));
    if (whole) {
        Check(rest->d.sign->cert == nullptr || sk_X509_num(rest->d.sign->cert) == 0);
        Check(sk_X509_num(apart) == sk_X509_num(whole->d.sign->cert));
        STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(whole.get());
        for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(signers); ++i) {
            PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(signers, i);
            const X509* found = X509_find_by_issuer_and_serial(apart, signer->issuer_and_serial->issuer,
                                                               signer->issuer_and_serial->serial);
            Check(Encoding(found) == Encoding(PKCS7_cert_from_signer_info(whole.get(), signer)));
        }
    }
    sk_X509_pop_free(apart, X509_free);
    ERR_clear_error();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SplitThenFrame(data, size);
    FrameThenSplit(data, size);
    CertificatesApart(data, size);
    return 0;
}
