#include "main/token/pkcs12_iterations.hpp"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "main/token/soft_token.hpp"
#include "state/soft_token_state.hpp"
#include "state/status_codes.hpp"
#include "support/cert_fixtures.hpp"
#include "support/operation_runner.hpp"
#include "support/test_files.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {
namespace {

using test::RunStep;
using test::StepReport;
using test::TempFolder;

const unsigned char kSalt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const char* const kPassword = "count-pass";

// Files with stated counts of any size, built without deriving a key with them: the encrypted bytes
// are filler, so only a refusal before the derivation keeps the login quick and its answer exact.
void SetCount(ASN1_INTEGER* target, const char* decimal) {
    BIGNUM* parsed = nullptr;
    ASSERT_TRUE(BN_dec2bn(&parsed, decimal));
    const Owned<BIGNUM> number(parsed);
    ASSERT_TRUE(BN_to_ASN1_INTEGER(number.get(), target));
}

// A PKCS#12 password-based encryption algorithm (triple DES) with the count.
void SetPbeAlgorithm(X509_ALGOR* algorithm, const char* count) {
    PBEPARAM* parameter = PBEPARAM_new();
    ASN1_OCTET_STRING_set(parameter->salt, kSalt, sizeof kSalt);
    SetCount(parameter->iter, count);
    ASN1_STRING* packed = ASN1_item_pack(parameter, ASN1_ITEM_rptr(PBEPARAM), nullptr);
    PBEPARAM_free(parameter);
    X509_ALGOR_set0(algorithm, OBJ_nid2obj(NID_pbe_WithSHA1And3_Key_TripleDES_CBC), V_ASN1_SEQUENCE, packed);
}

// PBES2 with PBKDF2 and the count.
void SetPbkdf2Algorithm(X509_ALGOR* algorithm, const char* count) {
    X509_ALGOR* made = PKCS5_pbe2_set_iv(EVP_aes_256_cbc(), 1, const_cast<unsigned char*>(kSalt), sizeof kSalt, nullptr,
                                         NID_hmacWithSHA256);
    ASSERT_NE(nullptr, made);
    PBE2PARAM* pbes2 = static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), made->parameter));
    PBKDF2PARAM* pbkdf2 =
        static_cast<PBKDF2PARAM*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbes2->keyfunc->parameter));
    SetCount(pbkdf2->iter, count);
    ASN1_TYPE_free(pbes2->keyfunc->parameter);
    pbes2->keyfunc->parameter = ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbkdf2, nullptr);
    X509_ALGOR_set0(algorithm, OBJ_nid2obj(NID_pbes2), V_ASN1_SEQUENCE,
                    ASN1_item_pack(pbes2, ASN1_ITEM_rptr(PBE2PARAM), nullptr));
    PBKDF2PARAM_free(pbkdf2);
    PBE2PARAM_free(pbes2);
    X509_ALGOR_free(made);
}

// PBES2 with scrypt (N, r, p).
void SetScryptAlgorithm(X509_ALGOR* algorithm, std::uint64_t n, std::uint64_t r, std::uint64_t p) {
    X509_ALGOR* made = PKCS5_pbe2_set_scrypt(EVP_aes_256_cbc(), kSalt, sizeof kSalt, nullptr, n, r, p);
    ASSERT_NE(nullptr, made);
    X509_ALGOR_set0(algorithm, OBJ_dup(made->algorithm), V_ASN1_SEQUENCE,
                    ASN1_STRING_dup(made->parameter->value.sequence));
    X509_ALGOR_free(made);
}

enum class Kdf { pbe, pbkdf2 };

struct KeyCount {
    Kdf kdf;
    const char* count;
};

PKCS12_SAFEBAG* ShroudedKeyBag(const KeyCount& key) {
    X509_SIG* sig = X509_SIG_new();
    X509_ALGOR* algorithm = nullptr;
    ASN1_OCTET_STRING* data = nullptr;
    X509_SIG_getm(sig, &algorithm, &data);
    if (key.kdf == Kdf::pbe)
        SetPbeAlgorithm(algorithm, key.count);
    else
        SetPbkdf2Algorithm(algorithm, key.count);
    const unsigned char filler[32] = {};
    ASN1_OCTET_STRING_set(data, filler, sizeof filler);
    return PKCS12_SAFEBAG_create0_pkcs8(sig);
}

struct FileCounts {
    const char* name;
    const char* mac = nullptr;                            // MAC count; no MAC when absent
    std::vector<KeyCount> keys{};                         // encrypted keys in a plain part
    const char* encryptedPart = nullptr;                  // an encrypted part with this stated count
    std::vector<KeyCount> keysInPart{};                   // encrypted keys inside a real encrypted part (count 1)
    std::uint64_t scryptN = 0, scryptR = 0, scryptP = 0;  // an encrypted key using scrypt
};

std::vector<unsigned char> MakeFile(const FileCounts& counts) {
    STACK_OF(PKCS7)* parts = sk_PKCS7_new_null();
    STACK_OF(PKCS12_SAFEBAG)* plain = sk_PKCS12_SAFEBAG_new_null();
    for (const KeyCount& key : counts.keys) sk_PKCS12_SAFEBAG_push(plain, ShroudedKeyBag(key));
    if (counts.scryptN) {
        PKCS12_SAFEBAG* bag = ShroudedKeyBag({Kdf::pbe, "1"});
        X509_ALGOR* algorithm = nullptr;
        X509_SIG_getm(const_cast<X509_SIG*>(PKCS12_SAFEBAG_get0_pkcs8(bag)), &algorithm, nullptr);
        SetScryptAlgorithm(algorithm, counts.scryptN, counts.scryptR, counts.scryptP);
        sk_PKCS12_SAFEBAG_push(plain, bag);
    }
    sk_PKCS7_push(parts, PKCS12_pack_p7data(plain));
    sk_PKCS12_SAFEBAG_pop_free(plain, PKCS12_SAFEBAG_free);

    if (counts.encryptedPart || !counts.keysInPart.empty()) {
        STACK_OF(PKCS12_SAFEBAG)* inner = sk_PKCS12_SAFEBAG_new_null();
        for (const KeyCount& key : counts.keysInPart) sk_PKCS12_SAFEBAG_push(inner, ShroudedKeyBag(key));
        PKCS7* part = PKCS12_pack_p7encdata(NID_pbe_WithSHA1And3_Key_TripleDES_CBC, kPassword, -1,
                                            const_cast<unsigned char*>(kSalt), sizeof kSalt, 1, inner);
        sk_PKCS12_SAFEBAG_pop_free(inner, PKCS12_SAFEBAG_free);
        if (counts.encryptedPart) SetPbeAlgorithm(part->d.encrypted->enc_data->algorithm, counts.encryptedPart);
        sk_PKCS7_push(parts, part);
    }

    const Owned<PKCS12> container(PKCS12_init(NID_pkcs7_data));
    PKCS12_pack_authsafes(container.get(), parts);
    sk_PKCS7_pop_free(parts, PKCS7_free);
    if (counts.mac) {
        // A MAC value of zeros with a count of 2 (1 would leave the count out), then the count set.
        PKCS12_setup_mac(container.get(), 2, const_cast<unsigned char*>(kSalt), sizeof kSalt, EVP_sha256());
        const ASN1_INTEGER* macCount = nullptr;
        PKCS12_get0_mac(nullptr, nullptr, nullptr, &macCount, container.get());
        SetCount(const_cast<ASN1_INTEGER*>(macCount), counts.mac);
    }
    unsigned char* der = nullptr;
    const int length = i2d_PKCS12(container.get(), &der);
    std::vector<unsigned char> bytes(der, der + (length > 0 ? length : 0));
    OPENSSL_free(der);
    return bytes;
}

class Pkcs12IterationsTest : public ::testing::Test {
protected:
    StepReport LogIn(const std::string& path, const char* password) {
        return RunStep(
            [&](Operation& op) { return SoftTokenLogin(op, cryptoReady_, path.c_str(), password, softToken_); });
    }

    bool cryptoReady_ = false;
    SoftTokenState softToken_;
    TempFolder dir_;
};

TEST_F(Pkcs12IterationsTest, CountsOverTheBudgetAreRefusedAsAParseError) {
    // Each over the 10 s budget at the reference prices: the MAC at 140 ns an iteration, a PKCS#12
    // key derivation at 420 (three blocks), PBKDF2 with HMAC-SHA-256 for AES-256 at 370, an encrypted
    // part at twice its key derivation (it is opened twice), scrypt at 330 per unit of N x r x p.
    const FileCounts cases[] = {
        {"mac over the budget", "71428572"},
        {"mac at 2^31-1", "2147483647"},
        {"mac at 2^70", "1180591620717411303424"},
        {"key at 2^25", nullptr, {{Kdf::pbe, "33554432"}}},
        {"key just over the budget", nullptr, {{Kdf::pbe, "23809524"}}},
        {"pbkdf2 key over the budget", nullptr, {{Kdf::pbkdf2, "27027028"}}},
        {"pbkdf2 key at 2^63-1", nullptr, {{Kdf::pbkdf2, "9223372036854775807"}}},
        {"pbkdf2 key at 2^64", nullptr, {{Kdf::pbkdf2, "18446744073709551616"}}},
        {"encrypted part over the budget", nullptr, {}, "11904762"},
        {"key inside an encrypted part", nullptr, {}, nullptr, {{Kdf::pbe, "2147483647"}}},
        {"sum over the budget", "1", {{Kdf::pbe, "10000000"}, {Kdf::pbe, "10000000"}, {Kdf::pbkdf2, "10000000"}}},
        {"scrypt N r p over the budget", nullptr, {}, nullptr, {}, 16384, 8, 256},
    };
    for (const FileCounts& c : cases) {
        const std::vector<unsigned char> bytes = MakeFile(c);
        const unsigned char* p = bytes.data();
        const Owned<PKCS12> parsed(d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())));
        ASSERT_NE(nullptr, parsed) << c.name;
        EXPECT_FALSE(Pkcs12DerivationWithinBudget(parsed.get(), kPassword)) << c.name;
        EXPECT_GT(Pkcs12DerivationPriceNs(parsed.get(), kPassword), kPkcs12DerivationBudgetNs) << c.name;

        const std::string path = dir_.file("counts.p12");
        test::WriteFile(path, bytes);
        const StepReport login = LogIn(path, kPassword);
        EXPECT_EQ(status::pkcs12ParseError, login.status) << c.name;
        EXPECT_EQ("PKCS12 Parse Error!", login.message) << c.name;
        EXPECT_EQ(nullptr, softToken_.softTokenKey) << c.name;
    }
}

TEST_F(Pkcs12IterationsTest, CountsWithinTheBudgetAreLeftToTheParse) {
    // A real MAC made with openssl's hardened count of 2,000,000: the wrong password is found by the
    // MAC check, which runs only when the count was let through.
    const Owned<PKCS12> container(PKCS12_init(NID_pkcs7_data));
    STACK_OF(PKCS7)* parts = sk_PKCS7_new_null();
    STACK_OF(PKCS12_SAFEBAG)* bags = sk_PKCS12_SAFEBAG_new_null();
    sk_PKCS7_push(parts, PKCS12_pack_p7data(bags));
    PKCS12_pack_authsafes(container.get(), parts);
    ASSERT_EQ(1, PKCS12_set_mac(container.get(), kPassword, -1, const_cast<unsigned char*>(kSalt), sizeof kSalt,
                                2000000, EVP_sha256()));
    sk_PKCS12_SAFEBAG_free(bags);
    sk_PKCS7_pop_free(parts, PKCS7_free);
    unsigned char* der = nullptr;
    const int length = i2d_PKCS12(container.get(), &der);
    const std::string path = dir_.file("at-bound.p12");
    test::WriteFile(path, std::vector<unsigned char>(der, der + length));
    OPENSSL_free(der);

    const StepReport login = LogIn(path, "other-pass");
    EXPECT_EQ(status::pkcs12WrongPassword, login.status);
    EXPECT_EQ("PKCS12 PINCode Error!", login.message);

    // Counts of 2,000,000 and more in every place, each within the budget and all together just
    // under it, pass the check itself, priced exactly.
    const FileCounts within = {
        "within", "2000000", {{Kdf::pbe, "4000000"}, {Kdf::pbkdf2, "12000000"}}, nullptr, {{Kdf::pbe, "1"}}, 1024,
        8,        1};
    const std::vector<unsigned char> bytes = MakeFile(within);
    const unsigned char* p = bytes.data();
    const Owned<PKCS12> parsed(d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())));
    ASSERT_NE(nullptr, parsed);
    EXPECT_TRUE(Pkcs12DerivationWithinBudget(parsed.get(), kPassword));
    const std::uint64_t expected =
        2000000ull * 140 + 4000000ull * 420 + 12000000ull * 370 + 2 * 420 + 420 + 1024 * 8 * 330;
    EXPECT_EQ(expected, Pkcs12DerivationPriceNs(parsed.get(), kPassword));
}

// Files of GnuTLS certtool (five parts of 600,000 iterations each beside the key's and the MAC's),
// openssl at -iter 2000000, Java keytool and NSS pk12util, each with a chain of five certificates:
// none is refused, and each logs in with its leaf certificate.
TEST_F(Pkcs12IterationsTest, FilesOfMainstreamToolsLogIn) {
    const std::string command =
        std::string(VEXO_TEST_SOURCE_DIR) + "/fixtures/make_tool_pkcs12s.sh " + dir_.path() + " >/dev/null";
    ASSERT_EQ(0, std::system(command.c_str()));
    const std::vector<unsigned char> leaf = test::ReadFile(dir_.file("leaf.der"));
    for (const char* name : {"gnutls.p12", "openssl-2m.p12", "keytool.p12", "nss.p12"}) {
        const std::vector<unsigned char> bytes = test::ReadFile(dir_.file(name));
        const unsigned char* p = bytes.data();
        const Owned<PKCS12> parsed(d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())));
        ASSERT_NE(nullptr, parsed) << name;
        EXPECT_LT(Pkcs12DerivationPriceNs(parsed.get(), "tool-pass"), kPkcs12DerivationBudgetNs / 3) << name;

        const StepReport login = LogIn(dir_.file(name), "tool-pass");
        ASSERT_EQ(status::ok, login.status) << name << ": " << login.message;
        unsigned char* der = nullptr;
        const int length = i2d_X509(softToken_.softTokenCert.get(), &der);
        EXPECT_EQ(leaf, std::vector<unsigned char>(der, der + (length > 0 ? length : 0))) << name;
        OPENSSL_free(der);
    }
}

}  // namespace
}  // namespace vexo
