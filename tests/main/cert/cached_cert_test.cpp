/*
 * Pins how parsed certificates are kept and handed out again by a cache keyed on their DER bytes.
 * An equal X509 pointer shows that the cache answered, an equal DER encoding that the parse was
 * right, and the cache's size whether the certificate was kept. Each test makes its own CertCache,
 * so no entry passes from one test to another. The last test goes in through base64 text and
 * compares the result with a parse that uses no cache.
 */
#include "main/cert/cached_cert.hpp"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include <string>
#include <vector>

#include "main/cert/cert_text.hpp"
#include "state/cert_cache.hpp"
#include "support/cert_fixtures.hpp"
#include "support/test_files.hpp"

namespace vexo {
namespace {

using test::CertDer;
using test::CertTextOf;
using test::LoadPemCert;
using Bytes = std::vector<unsigned char>;

// The DER of one more certificate than the cache holds, each of its own.
std::vector<Bytes> ManyCertificates() {
    // Eight fixtures and one certificate made here give nine, so the check at the end fails once
    // kCapacity reaches nine and more certificates are needed.
    std::vector<Bytes> ders;
    for (const char* name :
         {"signer.pem", "ca.pem", "ec.pem", "expired.pem", "names.pem", "sda4.pem", "years.pem", "big.pem"})
        ders.push_back(CertDer(LoadPemCert(name).get()));
    const test::TempFolder dir;
    const std::string der = dir.file("extra.der");
    EXPECT_EQ(0, test::RunOpenssl({"req", "-x509", "-new", "-key", test::FixturePath("ec.key"), "-subj", "/CN=Extra",
                                   "-days", "2", "-outform", "DER", "-out", der},
                                  dir.file("log")));
    ders.push_back(test::ReadFile(der));
    EXPECT_GT(ders.size(), CertCache::kCapacity);
    return ders;
}

TEST(CachedCert, ParsesOnceAndHandsOutTheSameCertificate) {
    CertCache cache;
    const Bytes der = CertDer(LoadPemCert("signer.pem").get());
    const Owned<X509> first = CachedCert(cache, der.data(), der.size());
    ASSERT_TRUE(first);
    EXPECT_EQ(der, CertDer(first.get()));
    const Owned<X509> again = CachedCert(cache, der.data(), der.size());
    // The first holder is still alive, so its address cannot have been reused: equal pointers mean
    // the same object.
    EXPECT_EQ(first.get(), again.get());
    EXPECT_EQ(1u, cache.size());

    // A copy of the bytes elsewhere is the same key.
    const Bytes copy = der;
    EXPECT_EQ(first.get(), CachedCert(cache, copy.data(), copy.size()).get());
}

TEST(CachedCert, HandedOutCertificatesOutliveTheCache) {
    const Bytes der = CertDer(LoadPemCert("signer.pem").get());
    Owned<X509> kept;
    {
        // The cache is destroyed at the end of this block, so the certificate lives on only if the
        // holder has a reference of its own.
        CertCache cache;
        kept = CachedCert(cache, der.data(), der.size());
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(der, CertDer(kept.get()));
}

TEST(CachedCert, KeepsAtMostItsCapacityAndLetsTheLongestUnusedGo) {
    const std::vector<Bytes> ders = ManyCertificates();
    ASSERT_GT(ders.size(), CertCache::kCapacity);
    CertCache cache;
    // These pointers own nothing and are only compared. An entry's pointer means something while
    // the cache still holds that certificate, so seen[1] is not compared after its entry is let
    // go.
    std::vector<X509*> seen;
    for (std::size_t i = 0; i < CertCache::kCapacity; ++i)
        seen.push_back(CachedCert(cache, ders[i].data(), ders[i].size()).get());
    // The first is used again, so the second is the longest unused when the next one comes.
    EXPECT_EQ(seen[0], CachedCert(cache, ders[0].data(), ders[0].size()).get());
    // Index kCapacity is the first certificate not yet asked for; taking it in must push out
    // ders[1].
    const std::size_t last = CertCache::kCapacity;
    ASSERT_TRUE(CachedCert(cache, ders[last].data(), ders[last].size()));
    EXPECT_EQ(CertCache::kCapacity, cache.size());
    EXPECT_EQ(seen[0], CachedCert(cache, ders[0].data(), ders[0].size()).get());
    // Starts at 2 because asking for ders[1] would take it in again and push out another entry
    // before that one was checked.
    for (std::size_t i = 2; i < CertCache::kCapacity; ++i)
        EXPECT_EQ(seen[i], CachedCert(cache, ders[i].data(), ders[i].size()).get()) << i;
    // The one let go is parsed anew, and correctly.
    const Owned<X509> second = CachedCert(cache, ders[1].data(), ders[1].size());
    ASSERT_TRUE(second);
    EXPECT_EQ(ders[1], CertDer(second.get()));
    EXPECT_EQ(CertCache::kCapacity, cache.size());
}

TEST(CachedCert, ALongCertificateIsParsedButNotKept) {
    const test::TempFolder dir;
    const std::string der = dir.file("long.der");
    // The comment extension alone is kLongestKept characters long, so the whole DER is over the
    // limit whatever the other fields take.
    ASSERT_EQ(0, test::RunOpenssl({"req", "-x509", "-new", "-key", test::FixturePath("ec.key"), "-subj", "/CN=Long",
                                   "-days", "2", "-addext", "nsComment=" + std::string(CertCache::kLongestKept, 'x'),
                                   "-outform", "DER", "-out", der},
                                  dir.file("log")));
    const Bytes bytes = test::ReadFile(der);
    ASSERT_GT(bytes.size(), CertCache::kLongestKept);
    CertCache cache;
    const Owned<X509> first = CachedCert(cache, bytes.data(), bytes.size());
    ASSERT_TRUE(first);
    EXPECT_EQ(bytes, CertDer(first.get()));
    EXPECT_EQ(0u, cache.size());
    // The first certificate is still held, so a second parse cannot land on its address; different
    // pointers prove that nothing was kept.
    EXPECT_NE(first.get(), CachedCert(cache, bytes.data(), bytes.size()).get());
}

TEST(CachedCert, WhatDoesNotParseIsNoneAndNotKept) {
    CertCache cache;
    const Bytes der = CertDer(LoadPemCert("signer.pem").get());
    Bytes broken = der;
    // With a two-byte length the outer header is 4 bytes (30 82 and the length), so index 4 is the
    // next tag, which goes from 30 to 31, a SET.
    broken[4] ^= 0x01;  // the inner SEQUENCE's tag
    const Bytes cut(der.begin(), der.end() - 1);
    for (const Bytes* bytes : {static_cast<const Bytes*>(&broken), &cut}) {
        EXPECT_FALSE(CachedCert(cache, bytes->data(), bytes->size()));
        // A failed parse can leave errors in OpenSSL's queue, which belongs to the thread and
        // would reach later tests that expect it empty.
        ERR_clear_error();
    }
    EXPECT_FALSE(CachedCert(cache, der.data(), 0));
    // A null pointer must be turned away whatever length comes with it, before a byte is read.
    EXPECT_FALSE(CachedCert(cache, nullptr, 10));
    EXPECT_EQ(0u, cache.size());
}

TEST(CachedCert, BytesAfterTheCertificateAreNotPartOfIt) {
    // d2i reads the certificate and leaves what follows; such bytes are not the certificate's key.
    CertCache cache;
    Bytes der = CertDer(LoadPemCert("signer.pem").get());
    der.push_back(0x00);
    const Owned<X509> cert = CachedCert(cache, der.data(), der.size());
    ASSERT_TRUE(cert);
    EXPECT_EQ(Bytes(der.begin(), der.end() - 1), CertDer(cert.get()));
    // The certificate is handed out but not kept; given again without the extra byte, it is.
    EXPECT_EQ(0u, cache.size());
    EXPECT_TRUE(CachedCert(cache, der.data(), der.size() - 1));
    EXPECT_EQ(1u, cache.size());
}

TEST(CachedCert, CertificateTextsReadAsWithoutTheCache) {
    CertCache cache;
    const std::string signer = CertTextOf("signer.pem");
    const std::string big = CertTextOf("big.pem");
    // Rounds up to whole groups of 4 characters, 3 bytes each, so the decoded size is always past
    // the limit: for a limit of 4096, 1366 groups would give 4098 bytes.
    const std::string tooLong(4 * ((kCertDerLimit + 3) / 3), 'A');
    for (const std::string& text :
         {signer, signer + "\n", std::string("ab"), std::string(""), std::string("not base64"), tooLong, big}) {
        const Owned<X509> plain = ParseCertText(text.c_str());
        const Owned<X509> cached = CachedCertOfText(cache, text.c_str());
        // Both roads must agree on whether there is a certificate before their encodings can be
        // compared.
        ASSERT_EQ(plain == nullptr, cached == nullptr) << text.substr(0, 20);
        if (plain) {
            EXPECT_EQ(CertDer(plain.get()), CertDer(cached.get()));
        }
        // Checked for the refused texts too: neither road may leave an error behind in the queue.
        EXPECT_EQ(0u, ERR_peek_error());
    }
    EXPECT_FALSE(CachedCertOfText(cache, nullptr));
}

}  // namespace
}  // namespace vexo
