// Token keys inside the crypto library: signatures and decryptions by the token through the
// token RSA method, verification and public-key operations in software.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <memory>

#include <cstring>
#include <string>
#include <vector>

#include "support/p11_test_support.hpp"

namespace vexo::test {
namespace {

using Bytes = std::vector<unsigned char>;

// Uses token keys through OpenSSL's ordinary interfaces and checks that private-key work goes to
// the token while public-key work stays in software. A key's holder is an EVP_PKEY whose RSA
// object carries the token RSA method and, as extra data, the key record; RSA and EVP calls on it
// end in that method. With SoftHSM a login must come before the key is looked up, and logout drops
// the list that owns record and holder. SoftHSM shows that results agree with real keys; the fake
// module's log shows which driver calls are made and how failures reach the caller.
const unsigned char kMessage[] = "the token signs this";

Bytes Sha256(const unsigned char* data, std::size_t length) {
    Bytes digest(SHA256_DIGEST_LENGTH);
    SHA256(data, length, digest.data());
    return digest;
}

// The library returns a const pointer while the RSA functions used here take a plain one. The
// holder keeps ownership, so the result must not be freed.
RSA* RsaOf(EVP_PKEY* holder) {
    return const_cast<RSA*>(EVP_PKEY_get0_RSA(holder));
}

// Signs the message with the token key (RSA_sign), or an empty result.
Bytes RsaSignSha256(EVP_PKEY* holder) {
    // sizeof counts the terminating zero, so 21 bytes are hashed; the verifying side has to use
    // the same length.
    Bytes digest = Sha256(kMessage, sizeof kMessage);
    Bytes signature(static_cast<std::size_t>(EVP_PKEY_get_size(holder)));
    unsigned int length = 0;
    if (RSA_sign(NID_sha256, digest.data(), static_cast<unsigned int>(digest.size()), signature.data(), &length,
                 RsaOf(holder)) != 1)
        return {};
    signature.resize(length);
    return signature;
}

// Called with keys read from files, so the token plays no part in the check. A step that fails
// makes the result false, without telling which one it was.
bool VerifiesInSoftware(EVP_PKEY* publicKey, const Bytes& signature) {
    Bytes digest = Sha256(kMessage, sizeof kMessage);
    Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new(publicKey, nullptr));
    return ctx && EVP_PKEY_verify_init(ctx.get()) == 1 &&
           EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) == 1 &&
           EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()) == 1 &&
           EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), digest.data(), digest.size()) == 1;
}

// The SoftHSM token, logged in, with the holder of the signing key.
class SoftHsmRsa : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        token_ = std::make_unique<SoftHsmToken>();
        driver_ = std::make_unique<LoadedDriver>(kSoftHsmModule);
    }
    static void TearDownTestSuite() {
        driver_.reset();
        token_.reset();
    }
    void SetUp() override {
        ERR_clear_error();
        slot_ = driver_->slotWithToken(SoftHsmToken::kLabel);
        ASSERT_NE(nullptr, slot_);
        // SoftHSM lists private keys after a login, and both login and logout drop the key list,
        // so the key and its holder are looked up again for each test.
        ASSERT_EQ(CKR_OK, PKCS11_login(slot_, SoftHsmToken::kUserPin));
        cert_ = LoadCertificate(token_->file("sign-cert.der"));
        key_ = PKCS11_find_key_for_cert(slot_->token.get(), cert_.get(), true);
        ASSERT_NE(nullptr, key_);
        holder_ = PKCS11_get_private_key(key_);
        ASSERT_NE(nullptr, holder_);
    }
    void TearDown() override { PKCS11_logout(slot_); }

    EVP_PKEY* certKey() const { return X509_get0_pubkey(cert_.get()); }

    static std::unique_ptr<SoftHsmToken> token_;
    static std::unique_ptr<LoadedDriver> driver_;
    PKCS11_SLOT* slot_ = nullptr;
    Owned<X509> cert_;
    // Owned by the token's key list, and the holder by the key record: both pointers are stale
    // after a logout.
    PKCS11_KEY* key_ = nullptr;
    EVP_PKEY* holder_ = nullptr;
};
std::unique_ptr<SoftHsmToken> SoftHsmRsa::token_;
std::unique_ptr<LoadedDriver> SoftHsmRsa::driver_;

TEST_F(SoftHsmRsa, Sha256SignatureOfTheTokenVerifiesWithTheCertificate) {
    RSA* rsa = RsaOf(holder_);
    EXPECT_EQ(PKCS11_get_rsa_method(), RSA_get_method(rsa));
    EXPECT_TRUE(RSA_test_flags(rsa, kRsaFlagSignVer));
    // This is how the method gets from an RSA object back to the object on the token: index 0 of
    // the extra data holds the key record.
    EXPECT_EQ(key_, RSA_get_ex_data(rsa, 0));
    const BIGNUM* privateExponent = nullptr;
    RSA_get0_key(rsa, nullptr, nullptr, &privateExponent);
    EXPECT_EQ(nullptr, privateExponent);  // the private key stays on the token

    Bytes signature = RsaSignSha256(holder_);
    ASSERT_EQ(256u, signature.size());
    EXPECT_TRUE(VerifiesInSoftware(certKey(), signature));

    // PKCS#1 v1.5 is deterministic: the key file signs to the same bytes.
    Owned<EVP_PKEY> fileKey = LoadPrivateKey(token_->file("sign-key.pem"));
    ASSERT_TRUE(fileKey);
    Bytes digest = Sha256(kMessage, sizeof kMessage);
    Bytes expected(256);
    size_t expectedLength = expected.size();
    Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new(fileKey.get(), nullptr));
    ASSERT_EQ(1, EVP_PKEY_sign_init(ctx.get()));
    ASSERT_EQ(1, EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING));
    ASSERT_EQ(1, EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()));
    ASSERT_EQ(1, EVP_PKEY_sign(ctx.get(), expected.data(), &expectedLength, digest.data(), digest.size()));
    EXPECT_EQ(expected, signature);
    EXPECT_EQ(0UL, ERR_peek_error());
}

TEST_F(SoftHsmRsa, EnvelopeAndPkcs7SigningReachTheToken) {
    Owned<EVP_MD_CTX> signing(EVP_MD_CTX_new());
    // The envelope interface hashes the message itself and then asks the holder's RSA object to
    // sign, so this is a different way into the token method than RSA_sign.
    ASSERT_EQ(1, EVP_DigestSignInit(signing.get(), nullptr, EVP_sha256(), nullptr, holder_));
    Bytes signature(256);
    size_t length = signature.size();
    ASSERT_EQ(1, EVP_DigestSign(signing.get(), signature.data(), &length, kMessage, sizeof kMessage));
    signature.resize(length);
    EXPECT_TRUE(VerifiesInSoftware(certKey(), signature));

    Owned<BIO> content(BIO_new_mem_buf(kMessage, sizeof kMessage));
    // PKCS7_BINARY keeps the content byte for byte, with no conversion of line ends. On
    // verification PKCS7_NOVERIFY leaves out the signer's certificate chain, which is why an empty
    // store will do; the signature itself is still checked.
    Owned<PKCS7> signedData(PKCS7_sign(cert_.get(), holder_, nullptr, content.get(), PKCS7_BINARY));
    ASSERT_TRUE(signedData);
    Owned<X509_STORE> store(X509_STORE_new());
    Owned<BIO> out(BIO_new(BIO_s_mem()));
    EXPECT_EQ(1,
              PKCS7_verify(signedData.get(), nullptr, store.get(), nullptr, out.get(), PKCS7_NOVERIFY | PKCS7_BINARY));
    EXPECT_EQ(0UL, ERR_peek_error());
}

TEST_F(SoftHsmRsa, Md5Sha1AndRawInputsAreSignedAsGiven) {
    RSA* rsa = RsaOf(holder_);
    RSA* certRsa = RsaOf(certKey());
    // An MD5 digest of 16 bytes followed by a SHA-1 digest of 20 makes 36. Signing does not hash
    // again, so any pattern of that length will do.
    Bytes input(36);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<unsigned char>(i * 7);
    Bytes signature(256);
    Bytes recovered(256);
    unsigned int length = 0;

    // The 36 bytes of MD5 and SHA-1 go without a DigestInfo; 35 bytes are refused.
    ASSERT_EQ(1, RSA_sign(NID_md5_sha1, input.data(), 36, signature.data(), &length, rsa));
    ASSERT_EQ(256u, length);
    // Undoing the signature with the public key strips the padding and shows exactly what the
    // token signed: the bare 36 bytes, with nothing in front.
    int recoveredLength = RSA_public_decrypt(256, signature.data(), recovered.data(), certRsa, RSA_PKCS1_PADDING);
    EXPECT_EQ(input, Bytes(recovered.begin(), recovered.begin() + recoveredLength));
    EXPECT_EQ(0, RSA_sign(NID_md5_sha1, input.data(), 35, signature.data(), &length, rsa));

    // A raw private encryption, up to the size that PKCS#1 padding leaves.
    Bytes longest(245, 0x42);
    ASSERT_EQ(256, RSA_private_encrypt(245, longest.data(), signature.data(), rsa, RSA_PKCS1_PADDING));
    recoveredLength = RSA_public_decrypt(256, signature.data(), recovered.data(), certRsa, RSA_PKCS1_PADDING);
    EXPECT_EQ(longest, Bytes(recovered.begin(), recovered.begin() + recoveredLength));
    EXPECT_EQ(-1, RSA_private_encrypt(246, Bytes(246, 1).data(), signature.data(), rsa, RSA_PKCS1_PADDING));

    // Other paddings are refused without a word.
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, RSA_private_encrypt(256, Bytes(256, 1).data(), signature.data(), rsa, RSA_NO_PADDING));
    std::fflush(stdout);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(0UL, ERR_peek_error());
}

TEST_F(SoftHsmRsa, TokenDecryptsWhatTheCertificateEncrypted) {
    const unsigned char secret[] = "a session key";
    Bytes encrypted(256);
    ASSERT_EQ(256, RSA_public_encrypt(sizeof secret, secret, encrypted.data(), RsaOf(certKey()), RSA_PKCS1_PADDING));
    Bytes plain(256);
    int length = RSA_private_decrypt(256, encrypted.data(), plain.data(), RsaOf(holder_), RSA_PKCS1_PADDING);
    ASSERT_EQ(static_cast<int>(sizeof secret), length);
    EXPECT_EQ(0, std::memcmp(secret, plain.data(), sizeof secret));

    Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new(holder_, nullptr));
    ASSERT_EQ(1, EVP_PKEY_decrypt_init(ctx.get()));
    ASSERT_EQ(1, EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING));
    size_t plainLength = plain.size();
    ASSERT_EQ(1, EVP_PKEY_decrypt(ctx.get(), plain.data(), &plainLength, encrypted.data(), encrypted.size()));
    EXPECT_EQ(sizeof secret, plainLength);

    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, RSA_private_decrypt(256, encrypted.data(), plain.data(), RsaOf(holder_), RSA_PKCS1_OAEP_PADDING));
    std::fflush(stdout);
    EXPECT_EQ("pkcs11 engine: only RSA_PKCS1_PADDING allowed so far\n", testing::internal::GetCapturedStdout());
}

TEST_F(SoftHsmRsa, VerificationRunsInSoftwareAndKeepsTheFlag) {
    Owned<EVP_PKEY> fileKey = LoadPrivateKey(token_->file("sign-key.pem"));
    Bytes digest = Sha256(kMessage, sizeof kMessage);
    Bytes signature(256);
    unsigned int length = 0;
    ASSERT_EQ(1, RSA_sign(NID_sha256, digest.data(), 32, signature.data(), &length, RsaOf(fileKey.get())));

    RSA* rsa = RsaOf(holder_);
    EXPECT_EQ(1, RSA_verify(NID_sha256, digest.data(), 32, signature.data(), length, rsa));
    // The flag is looked at after a success and after a failure, because verification needs it on
    // the holder: the last step shows that RSA_verify refuses without it.
    EXPECT_TRUE(RSA_test_flags(rsa, kRsaFlagSignVer));
    signature[10] ^= 1;
    EXPECT_EQ(0, RSA_verify(NID_sha256, digest.data(), 32, signature.data(), length, rsa));
    EXPECT_TRUE(RSA_test_flags(rsa, kRsaFlagSignVer));
    EXPECT_EQ(0, RSA_verify(NID_sha256, digest.data(), 32, signature.data(), length - 1, rsa));
    // The refused signatures may leave errors in the queue, and the text checked at the end must
    // be that of the missing flag.
    ERR_clear_error();
    signature[10] ^= 1;

    // Through the envelope interface too.
    Owned<EVP_MD_CTX> verifying(EVP_MD_CTX_new());
    ASSERT_EQ(1, EVP_DigestVerifyInit(verifying.get(), nullptr, EVP_sha256(), nullptr, holder_));
    EXPECT_EQ(1, EVP_DigestVerify(verifying.get(), signature.data(), length, kMessage, sizeof kMessage));

    // A token key without the flag does not verify.
    RSA_clear_flags(rsa, kRsaFlagSignVer);
    EXPECT_EQ(0, RSA_verify(NID_sha256, digest.data(), 32, signature.data(), length, rsa));
    EXPECT_EQ("error:40000404:PKCS11 library:PKCS11_rsa_verify:Not supported", ReportedErrorText());
    RSA_set_flags(rsa, kRsaFlagSignVer);
}

TEST_F(SoftHsmRsa, SoftwareKeysKeepTheirOwnMethod) {
    // Asking for the token method must not make it the default, or software keys loaded later
    // would send their private operations to a token.
    ASSERT_NE(nullptr, PKCS11_get_rsa_method());
    EXPECT_EQ(RSA_PKCS1_OpenSSL(), RSA_get_default_method());
    Owned<EVP_PKEY> software = LoadPrivateKey(token_->file("lone-key.pem"));
    ASSERT_TRUE(software);
    EXPECT_EQ(RSA_PKCS1_OpenSSL(), RSA_get_method(RsaOf(software.get())));

    // Sign and verify through the envelope interface and the RSA interface.
    Owned<EVP_MD_CTX> signing(EVP_MD_CTX_new());
    ASSERT_EQ(1, EVP_DigestSignInit(signing.get(), nullptr, EVP_sha256(), nullptr, software.get()));
    Bytes signature(256);
    size_t length = signature.size();
    ASSERT_EQ(1, EVP_DigestSign(signing.get(), signature.data(), &length, kMessage, sizeof kMessage));
    signature.resize(length);
    EXPECT_TRUE(VerifiesInSoftware(software.get(), signature));
    Bytes digest = Sha256(kMessage, sizeof kMessage);
    unsigned int rsaLength = 0;
    Bytes rsaSignature(256);
    ASSERT_EQ(1, RSA_sign(NID_sha256, digest.data(), 32, rsaSignature.data(), &rsaLength, RsaOf(software.get())));
    EXPECT_EQ(signature, rsaSignature);
    EXPECT_EQ(1, RSA_verify(NID_sha256, digest.data(), 32, rsaSignature.data(), rsaLength, RsaOf(software.get())));

    // Encrypt and decrypt, with OAEP as well.
    for (int padding : {RSA_PKCS1_PADDING, RSA_PKCS1_OAEP_PADDING}) {
        SCOPED_TRACE(padding);
        Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new(software.get(), nullptr));
        ASSERT_EQ(1, EVP_PKEY_encrypt_init(ctx.get()));
        ASSERT_EQ(1, EVP_PKEY_CTX_set_rsa_padding(ctx.get(), padding));
        Bytes encrypted(256);
        size_t encryptedLength = encrypted.size();
        ASSERT_EQ(1, EVP_PKEY_encrypt(ctx.get(), encrypted.data(), &encryptedLength, kMessage, sizeof kMessage));
        ASSERT_EQ(1, EVP_PKEY_decrypt_init(ctx.get()));
        ASSERT_EQ(1, EVP_PKEY_CTX_set_rsa_padding(ctx.get(), padding));
        Bytes plain(256);
        size_t plainLength = plain.size();
        ASSERT_EQ(1, EVP_PKEY_decrypt(ctx.get(), plain.data(), &plainLength, encrypted.data(), encryptedLength));
        EXPECT_EQ(Bytes(kMessage, kMessage + sizeof kMessage), Bytes(plain.begin(), plain.begin() + plainLength));
    }
    EXPECT_EQ(0UL, ERR_peek_error());
}

TEST_F(SoftHsmRsa, AHolderKeptPastItsKeyListIsRefusedCleanly) {
    // Owned will release one reference, but holder_ is borrowed. The extra reference keeps the
    // count right and keeps the holder alive once its key record is gone.
    ASSERT_EQ(1, EVP_PKEY_up_ref(holder_));
    Owned<EVP_PKEY> kept(holder_);
    ASSERT_EQ(CKR_OK, PKCS11_logout(slot_));  // drops the key list
    // The RSA object still exists but its key record does not, so signing and decryption must fail
    // instead of following the old record.
    EXPECT_TRUE(RsaSignSha256(kept.get()).empty());
    Bytes out(256);
    EXPECT_EQ(-1, RSA_private_decrypt(256, Bytes(256, 1).data(), out.data(), RsaOf(kept.get()), RSA_PKCS1_PADDING));
}

// Token answers that SoftHSM does not give, from the fault-injecting module.
class FakeRsa : public ::testing::Test {
protected:
    void SetUp() override { ERR_clear_error(); }

    // Loads one token with one RSA private key of the given modulus and settings, and builds its
    // holder; logs in first when asked.
    void load(const std::string& modulusHex, const std::string& keySettings, const std::string& answers = "",
              bool login = true) {
        // The old module is unloaded before its scenario goes, and the new scenario is in place
        // before the module loads again.
        driver_.reset();
        scenario_.reset();
        scenario_ = std::make_unique<FakeScenario>(
            "slot\ntoken label=Card pin=1234\n"
            "object class=private-key private=no key-type=rsa exponent=hex:010001 modulus=hex:" +
            modulusHex + " " + keySettings + "\n" + answers);
        driver_ = std::make_unique<LoadedDriver>(kFakeModule);
        PKCS11_SLOT* slot = &driver_->slots[0];
        if (login) {
            // Login drops the key list, so it has to come before the listing whose records key_
            // and holder_ point to.
            ASSERT_EQ(CKR_OK, PKCS11_login(slot, "1234"));
        }
        PKCS11_KEY* keys = nullptr;
        unsigned int count = 0;
        ASSERT_EQ(CKR_OK, PKCS11_enum_keys(slot->token.get(), &keys, &count));
        ASSERT_EQ(1u, count);
        key_ = &keys[0];
        holder_ = PKCS11_get_private_key(key_);
        ASSERT_NE(nullptr, holder_);
        // Building the holder reads attributes from the token; clearing the log leaves just the
        // calls of the operation under test.
        scenario_->clearCalls();
    }

    std::unique_ptr<FakeScenario> scenario_;
    std::unique_ptr<LoadedDriver> driver_;
    PKCS11_KEY* key_ = nullptr;
    EVP_PKEY* holder_ = nullptr;
};

// The call names of a call log, without their arguments.
std::vector<std::string> CallNames(const std::vector<std::string>& calls) {
    std::vector<std::string> names;
    // "C_Sign length=51" becomes "C_Sign"; a call without a blank is kept whole, since substr then
    // gets npos as its length.
    for (const std::string& call : calls) names.push_back(call.substr(0, call.find(' ')));
    return names;
}

// Writes the modulus as hex, two digits a byte: 62 gives C1 and then 55 sixty-one times, 124
// digits in all. The first byte has its top bit set, so no leading zero shortens the key. The
// count must be at least 1, because bytes - 1 is unsigned and would wrap.
std::string ModulusOfBytes(std::size_t bytes) {
    return "C1" + std::string(2 * (bytes - 1), '5');
}

TEST_F(FakeRsa, DigestInfoMustFitTheKey) {
    Bytes digest = Sha256(kMessage, sizeof kMessage);
    Bytes signature(64);
    unsigned int length = 0;

    // 51 bytes of SHA-256 DigestInfo and 11 of padding need a key of 62 bytes.
    load(ModulusOfBytes(61), "");
    EXPECT_EQ(0, RSA_sign(NID_sha256, digest.data(), 32, signature.data(), &length, RsaOf(holder_)));
    EXPECT_EQ(0, scenario_->count("C_SignInit"));
    EXPECT_EQ(0UL, ERR_peek_error());

    load(ModulusOfBytes(62), "");
    ASSERT_EQ(1, RSA_sign(NID_sha256, digest.data(), 32, signature.data(), &length, RsaOf(holder_)));
    EXPECT_EQ(62u, length);
    // Mechanism 0x1 is CKM_RSA_PKCS: the token adds the padding and expects the DigestInfo
    // ready-made, hence 51 bytes and not 32.
    EXPECT_EQ(1, scenario_->count("C_SignInit mechanism=0x1"));
    EXPECT_EQ(1, scenario_->count("C_Sign length=51"));

    // A digest without an object identifier is not signed.
    EXPECT_EQ(0, PKCS11_rsa_sign_digest(NID_undef, digest.data(), 32, signature.data(), &length, key_));
    EXPECT_EQ(0, PKCS11_rsa_sign_digest(NID_sha256, digest.data(), 32, signature.data(), &length, nullptr));
}

// The key size comes from the modulus read when the holder was built: each signature is
// C_SignInit and C_Sign, and a key record without a holder is refused before the token is asked.
TEST_F(FakeRsa, SignaturesReadNothingButTheirTwoCalls) {
    load(ModulusOfBytes(256), "");
    Bytes digest = Sha256(kMessage, sizeof kMessage);
    // Two rounds of two signatures, each with two driver calls, make the eight calls expected
    // below. A size read from the token along the way would appear among them.
    for (int i = 0; i < 2; ++i) {
        Bytes signature(256);
        unsigned int length = 0;
        ASSERT_EQ(1, RSA_sign(NID_sha256, digest.data(), 32, signature.data(), &length, RsaOf(holder_)));
        EXPECT_EQ(256u, length);
        ASSERT_EQ(256, RSA_private_encrypt(32, digest.data(), signature.data(), RsaOf(holder_), RSA_PKCS1_PADDING));
    }
    EXPECT_EQ((std::vector<std::string>{"C_SignInit", "C_Sign", "C_SignInit", "C_Sign", "C_SignInit", "C_Sign",
                                        "C_SignInit", "C_Sign"}),
              CallNames(scenario_->calls()));
    EXPECT_EQ(256, key_->priv->keySize);

    // Names the same token object as key_, but has no evpKey, and its keySize is left at its
    // default, like a listed key whose holder was not built yet.
    PKCS11_KEY withoutHolder;
    PKCS11_KEY_PRIV priv;
    priv.token = key_->priv->token;
    priv.object = key_->priv->object;
    withoutHolder.priv = std::make_unique<PKCS11_KEY_PRIV>(priv);
    Bytes signature(256);
    unsigned int length = 0;
    // A refused digest signature gives 0 and a refused raw one -1, the same results that RSA_sign
    // and RSA_private_encrypt pass to their callers.
    EXPECT_EQ(0, PKCS11_rsa_sign_digest(NID_sha256, digest.data(), 32, signature.data(), &length, &withoutHolder));
    EXPECT_EQ(-1, PKCS11_rsa_sign(32, digest.data(), signature.data(), &withoutHolder, RSA_PKCS1_PADDING));
    EXPECT_EQ(8u, scenario_->calls().size());
}

TEST_F(FakeRsa, TokenAnswersThatFailTheSignature) {
    struct Case {
        std::string keySettings;
        std::string answers;
        bool login;
        std::string message;  // the reported error, empty for none queued
    };
    // The first case returns 255 bytes for a 256-byte key: the driver reports success, yet the
    // short signature is refused, and no error is queued. In the third, 0x80000068 keeps its low
    // 12 bits, 0x068, and so gets the standard code's text.
    const Case cases[] = {
        {"signature-length=255", "", true, ""},
        {"", "", false, "error:40000101:PKCS11 library:PKCS11_rsa_sign:User not logged in"},
        {"", "answer C_SignInit 0x80000068\n", true,
         "error:40000068:PKCS11 library:PKCS11_rsa_sign:Key function not permitted"},
        {"", "answer C_Sign CKR_DEVICE_ERROR\n", true, "error:40000030:PKCS11 library:PKCS11_rsa_sign:Device error"},
    };
    Bytes digest = Sha256(kMessage, sizeof kMessage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keySettings + c.answers);
        load(ModulusOfBytes(256), c.keySettings, c.answers, c.login);
        Bytes signature(256);
        unsigned int length = 0;
        EXPECT_EQ(0, RSA_sign(NID_sha256, digest.data(), 32, signature.data(), &length, RsaOf(holder_)));
        EXPECT_EQ(-1, RSA_private_encrypt(32, digest.data(), signature.data(), RsaOf(holder_), RSA_PKCS1_PADDING));
        if (c.message.empty())
            EXPECT_EQ(0UL, ERR_peek_error());
        else
            EXPECT_EQ(c.message, ReportedErrorText());
        ERR_clear_error();
    }
}

TEST_F(FakeRsa, DecryptionAnswersOfTheToken) {
    Bytes in(256, 0x33);
    Bytes out(256);
    load(ModulusOfBytes(256), "plaintext=hex:0102030405");
    EXPECT_EQ(5, RSA_private_decrypt(256, in.data(), out.data(), RsaOf(holder_), RSA_PKCS1_PADDING));
    EXPECT_EQ(Bytes({1, 2, 3, 4, 5}), Bytes(out.begin(), out.begin() + 5));
    EXPECT_EQ(1, scenario_->count("C_DecryptInit mechanism=0x1"));
    EXPECT_EQ(1, scenario_->count("C_Decrypt length=256 room=256"));

    // The token is never told of more room than the caller's buffer of the key size.
    Bytes longer(300, 0x33);
    // The result does not matter here; the point is that 300 input bytes do not raise the
    // announced room above the 256 bytes that out can hold.
    RSA_private_decrypt(300, longer.data(), out.data(), RsaOf(holder_), RSA_PKCS1_PADDING);
    EXPECT_EQ(1, scenario_->count("C_Decrypt length=300 room=256"));

    load(ModulusOfBytes(256), "plaintext=hex:01", "answer C_DecryptInit CKR_KEY_HANDLE_INVALID\n");
    // A driver failure gives 0 with a queued error, while a refused padding gives -1, so a caller
    // cannot test for -1 alone.
    EXPECT_EQ(0, RSA_private_decrypt(256, in.data(), out.data(), RsaOf(holder_), RSA_PKCS1_PADDING));
    EXPECT_EQ("error:40000060:PKCS11 library:PKCS11_rsa_decrypt:Key handle invalid", ReportedErrorText());
    load(ModulusOfBytes(256), "");
    EXPECT_EQ(0, RSA_private_decrypt(256, in.data(), out.data(), RsaOf(holder_), RSA_PKCS1_PADDING));
    EXPECT_EQ("error:40000040:PKCS11 library:PKCS11_rsa_decrypt:Encrypted data invalid", ReportedErrorText());
}

TEST_F(FakeRsa, PublicKeyOperationsNeedNoSessionAndNoLogin) {
    load(ModulusOfBytes(256), "", "", false);
    Bytes encrypted(256);
    EXPECT_EQ(256, RSA_public_encrypt(static_cast<int>(sizeof kMessage), kMessage, encrypted.data(), RsaOf(holder_),
                                      RSA_PKCS1_PADDING));
    // The modulus and the exponent were read when the holder was built, so the encryption runs in
    // software without a single driver call.
    EXPECT_TRUE(scenario_->calls().empty());
}

}  // namespace
}  // namespace vexo::test
