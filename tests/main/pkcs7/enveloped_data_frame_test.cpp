#include "main/pkcs7/enveloped_data_frame.hpp"

#include <gtest/gtest.h>
#include <openssl/pkcs7.h>

#include <memory>
#include <vector>

#include "support/cert_fixtures.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {
namespace {

// The list of recipients; the certificates in it stay owned by their holders.
struct FreeList {
    void operator()(STACK_OF(X509) * list) const { sk_X509_free(list); }
};
using Recipients = std::unique_ptr<STACK_OF(X509), FreeList>;

std::vector<unsigned char> Der(PKCS7* p7) {
    const int length = i2d_PKCS7(p7, nullptr);
    std::vector<unsigned char> der(static_cast<std::size_t>(length > 0 ? length : 0));
    unsigned char* cursor = der.data();
    EXPECT_EQ(length, i2d_PKCS7(p7, &cursor));
    return der;
}

// The frame and the encrypted content after it are the crypto library's own encoding of the whole,
// byte for byte, at sizes whose lengths take one, two and three length octets.
TEST(EnvelopedDataFrame, FrameAndContentAreTheWholeEncoding) {
    const Owned<X509> cert = test::LoadPemCert("signer.pem");
    for (const std::size_t length : {1, 7, 8, 60, 100, 119, 120, 200, 300, 65000, 65519, 65520, 70000}) {
        const std::vector<unsigned char> content(length, 0x42);
        const Recipients recipients(sk_X509_new_null());
        ASSERT_TRUE(sk_X509_push(recipients.get(), cert.get()));
        const Owned<BIO> in(BIO_new_mem_buf(content.data(), static_cast<int>(length)));
        const Owned<PKCS7> p7(PKCS7_encrypt(recipients.get(), in.get(), EVP_des_ede3_cbc(), PKCS7_BINARY));
        ASSERT_TRUE(p7) << length;
        const std::vector<unsigned char> whole = Der(p7.get());

        // The same enveloped data with its encrypted content taken out.
        PKCS7_ENC_CONTENT* encrypted = p7->d.enveloped->enc_data;
        const Owned<ASN1_OCTET_STRING> taken(encrypted->enc_data);
        encrypted->enc_data = nullptr;
        const std::vector<unsigned char> without = Der(p7.get());

        std::vector<unsigned char> framed;
        const auto n = static_cast<std::size_t>(ASN1_STRING_length(taken.get()));
        ASSERT_TRUE(FrameEnvelopedData(without.data(), without.size(), n, framed)) << length;
        framed.insert(framed.end(), ASN1_STRING_get0_data(taken.get()), ASN1_STRING_get0_data(taken.get()) + n);
        EXPECT_EQ(whole, framed) << length;

        // What is not of that shape is refused: the whole encoding, a cut one, one with a byte more.
        std::vector<unsigned char> out;
        EXPECT_FALSE(FrameEnvelopedData(whole.data(), whole.size(), n, out)) << length;
        EXPECT_FALSE(FrameEnvelopedData(without.data(), without.size() - 1, n, out)) << length;
        std::vector<unsigned char> longer = without;
        longer.push_back(0);
        EXPECT_FALSE(FrameEnvelopedData(longer.data(), longer.size(), n, out)) << length;
    }
}

}  // namespace
}  // namespace vexo
