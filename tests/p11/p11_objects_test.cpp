// Certificate and key lists, attribute reads, and finding a certificate's key.

#include <gtest/gtest.h>

#include <memory>

#include <map>
#include <set>
#include <string>

#include "support/p11_test_support.hpp"

namespace vexo::test {
namespace {

// Reads certificate and key lists from a token and checks how records are filled, kept, dropped
// and matched to a certificate. PKCS11_enum_certs and PKCS11_enum_keys search the token once and
// keep the result in the token's private record, where a count of -1 means that no list is held.
// Login and logout drop the key list, the destroy calls and a failed search drop theirs, and
// earlier pointers into a dropped list are then stale. PKCS11_find_key_for_cert works on the key
// list and compares RSA moduli. SoftHSM shows the ordinary course; the fake module supplies odd
// values, failures and endless searches.
std::string IdOf(const PKCS11_CERT& cert) {
    return cert.id ? Hex(cert.id.get(), static_cast<std::size_t>(cert.idLength)) : "";
}

// The SoftHSM token of make_softhsm_token.sh, loaded once for the suite.
class SoftHsmObjects : public ::testing::Test {
protected:
    // The token is created before the driver is loaded, and the teardown goes the other way round,
    // so the module is unloaded while its token still exists.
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
        token = slot_->token.get();
    }
    // The driver is shared by the suite, so each test must leave the slot logged out for the next
    // one. The result is ignored because a test may have logged out already.
    void TearDown() override { PKCS11_logout(slot_); }

    Owned<X509> certificate(const std::string& name) { return LoadCertificate(token_->file(name + "-cert.der")); }

    static std::unique_ptr<SoftHsmToken> token_;
    static std::unique_ptr<LoadedDriver> driver_;
    PKCS11_SLOT* slot_ = nullptr;
    PKCS11_TOKEN* token = nullptr;
};
std::unique_ptr<SoftHsmToken> SoftHsmObjects::token_;
std::unique_ptr<LoadedDriver> SoftHsmObjects::driver_;

TEST_F(SoftHsmObjects, CertificatesAreListedWithTheirNamesAndValues) {
    // Another test of the suite may have left a list behind; dropping it makes the next call
    // search the token.
    PKCS11_destroy_certs(token);
    PKCS11_CERT* certs = nullptr;
    unsigned int count = 0;
    ASSERT_EQ(CKR_OK, PKCS11_enum_certs(token, &certs, &count));
    ASSERT_EQ(4u, count);
    EXPECT_TRUE(slot_->priv->sessionOpen);  // the search opened the session

    struct Expected {
        const char* label;
        const char* file;
    };
    const std::map<std::string, Expected> byId = {{"01", {"Sign key", "sign"}},
                                                  {"02", {"Encrypt key", "encrypt"}},
                                                  {"03", {"EC key", "ec"}},
                                                  {"04", {"Lone cert", "lone"}}};
    // Four records and four different IDs together show that each expected certificate came back
    // exactly once, in whatever order the token finds them.
    std::set<std::string> seen;
    for (unsigned int i = 0; i < count; ++i) {
        const PKCS11_CERT& cert = certs[i];
        auto expected = byId.find(IdOf(cert));
        ASSERT_NE(byId.end(), expected) << IdOf(cert);
        seen.insert(expected->first);
        EXPECT_STREQ(expected->second.label, cert.label.get());
        EXPECT_EQ(token, cert.priv->token);
        EXPECT_EQ(IdOf(cert), Hex(cert.priv->rawId, cert.priv->rawIdLength));
        ASSERT_TRUE(cert.x509);
        EXPECT_EQ(0, X509_cmp(cert.x509.get(), certificate(expected->second.file).get()));
    }
    EXPECT_EQ(4u, seen.size());

    // The list is kept: the same records come back.
    PKCS11_CERT* again = nullptr;
    unsigned int againCount = 0;
    ASSERT_EQ(CKR_OK, PKCS11_enum_certs(token, &again, &againCount));
    EXPECT_EQ(certs, again);
    EXPECT_EQ(count, againCount);
}

TEST_F(SoftHsmObjects, PrivateKeysAreListedAfterLoginAndMatchTheirCertificates) {
    PKCS11_KEY* keys = nullptr;
    unsigned int count = 0;
    ASSERT_EQ(CKR_OK, PKCS11_enum_keys(token, &keys, &count));
    // Before login only the public RSA key shows; the EC keys are never listed.
    ASSERT_EQ(1u, count);
    EXPECT_FALSE(keys[0].isPrivateKey);
    EXPECT_STREQ("Sign key", keys[0].label.get());
    Owned<X509> sign = certificate("sign");
    // The last argument asks for a private key, so the public key listed above does not count
    // although its modulus matches.
    EXPECT_EQ(nullptr, PKCS11_find_key_for_cert(token, sign.get(), true));

    ASSERT_EQ(CKR_OK, PKCS11_login(slot_, SoftHsmToken::kUserPin));
    // From here the old keys pointer refers to dropped records, so the list has to be read again
    // before use.
    EXPECT_EQ(-1, token->priv->keyCount);  // login dropped the list
    ASSERT_EQ(CKR_OK, PKCS11_enum_keys(token, &keys, &count));
    ASSERT_EQ(3u, count);
    EXPECT_EQ(3, token->priv->keysReturned);
    EXPECT_FALSE(keys[0].isPrivateKey);  // public keys first
    std::set<std::string> privateLabels = {keys[1].label.get(), keys[2].label.get()};
    EXPECT_EQ((std::set<std::string>{"Sign key", "Encrypt key"}), privateLabels);
    EXPECT_TRUE(keys[1].isPrivateKey && keys[2].isPrivateKey);

    PKCS11_KEY* signPrivate = PKCS11_find_key_for_cert(token, sign.get(), true);
    ASSERT_NE(nullptr, signPrivate);
    EXPECT_TRUE(signPrivate->isPrivateKey);
    EXPECT_STREQ("Sign key", signPrivate->label.get());
    EXPECT_TRUE(keys[0].evpKey);  // the public key's holder was built on the way
    EXPECT_EQ(signPrivate->evpKey.get(), PKCS11_get_private_key(signPrivate));
    EXPECT_EQ(256, PKCS11_get_key_size(signPrivate));

    PKCS11_KEY* signPublic = PKCS11_find_key_for_cert(token, sign.get(), false);
    ASSERT_NE(nullptr, signPublic);
    EXPECT_EQ(&keys[0], signPublic);

    PKCS11_KEY* encryptPrivate = PKCS11_find_key_for_cert(token, certificate("encrypt").get(), true);
    ASSERT_NE(nullptr, encryptPrivate);
    EXPECT_STREQ("Encrypt key", encryptPrivate->label.get());
    // The list has no public key for this certificate; its sole public key is the sign key's.
    EXPECT_EQ(nullptr, PKCS11_find_key_for_cert(token, certificate("encrypt").get(), false));
    // An EC certificate has no RSA modulus to compare, the lone certificate has no key in the
    // list, and a null certificate is answered with null as well.
    EXPECT_EQ(nullptr, PKCS11_find_key_for_cert(token, certificate("ec").get(), true));
    EXPECT_EQ(nullptr, PKCS11_find_key_for_cert(token, certificate("lone").get(), true));
    EXPECT_EQ(nullptr, PKCS11_find_key_for_cert(token, nullptr, true));

    ASSERT_EQ(CKR_OK, PKCS11_logout(slot_));
    EXPECT_EQ(-1, token->priv->keyCount);
    EXPECT_EQ(-1, token->priv->keysReturned);
}

// Holds a generated 2048-bit RSA certificate, from which the scenarios take their certificate
// value and their modulus, so that the fake token's keys match a real certificate. A test calls
// load() for each scenario it needs. Members are destroyed in reverse order of declaration, so at
// the end of a test the driver goes before the scenario.
class FakeObjects : public ::testing::Test {
protected:
    void SetUp() override {
        ERR_clear_error();
        MakeCertificate(keys_, "rsa", "rsa:2048");
        cert_ = LoadCertificate(keys_.file("rsa-cert.der"));
        ASSERT_TRUE(cert_);
        modulus_ = ModulusHex(cert_.get());
    }

    // Loads the fake module with one token holding the given objects.
    void load(const std::string& objects) {
        scenario_.reset();
        driver_.reset();
        // The scenario has to exist before the module loads, because the module's answers, down to
        // the slot and the token, come from it.
        scenario_ = std::make_unique<FakeScenario>("slot\ntoken label=Card pin=1234\n" + objects);
        driver_ = std::make_unique<LoadedDriver>(kFakeModule);
        token = driver_->slots[0].token.get();
        ASSERT_NE(nullptr, token);
        scenario_->clearCalls();
    }
    std::string certFile() const { return keys_.file("rsa-cert.der"); }

    TempFolder keys_;
    Owned<X509> cert_;
    std::string modulus_;
    std::unique_ptr<FakeScenario> scenario_;
    std::unique_ptr<LoadedDriver> driver_;
    PKCS11_TOKEN* token = nullptr;
};

TEST_F(FakeObjects, UnusableCertificateValuesLeaveNoX509) {
    struct Case {
        std::string value;
        const char* function;  // the earliest queued error's, empty for none of the layer's
        int reason;
    };
    // 30 03 02 01 0A is well-formed DER, a sequence holding the integer 10, yet no certificate. A
    // value of 5,000 bytes is more than the read has room for, hence 0x150, the value of
    // CKR_BUFFER_TOO_SMALL.
    const Case cases[] = {
        {"file:" + certFile(), "", 0},
        {"hex:300302010A", "", 0},  // not a certificate
        {"repeat:5000:30", "PKCS11_get_attribute", 0x150},
        {"oversize:5000", "PKCS11_get_attribute", 0x150},
        {"!CKR_ATTRIBUTE_SENSITIVE", "PKCS11_get_attribute", 0x11},
        {"unavailable", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        load("object class=certificate label=Cert id=hex:0A value=" + c.value + "\n");
        PKCS11_CERT* certs = nullptr;
        unsigned int count = 0;
        // A bad value costs the record just its X509: the listing succeeds, and label and ID are
        // still filled. Code that walks the list must therefore expect x509 to be null.
        ASSERT_EQ(CKR_OK, PKCS11_enum_certs(token, &certs, &count));
        ASSERT_EQ(1u, count);
        EXPECT_STREQ("Cert", certs[0].label.get());
        EXPECT_EQ("0A", IdOf(certs[0]));
        EXPECT_EQ(c.reason == 0 && c.value.rfind("file:", 0) == 0, certs[0].x509 != nullptr);
        QueuedError error = EarliestError();
        if (*c.function) {
            EXPECT_EQ(c.function, error.function);
            EXPECT_EQ(c.reason, error.reason());
        } else {
            // Parsing a bad value may leave errors of OpenSSL itself in the queue, so the check is
            // that the earliest is not the layer's, not that the queue is empty.
            EXPECT_NE(PKCS11_ERR_LIB, error.library());
        }
        ERR_clear_error();
    }
}

TEST_F(FakeObjects, LabelsAndIdsAreReadIntoTheirFields) {
    const std::string value = " value=file:" + certFile();
    // The records sit on both sides of the limits: a label of 256 bytes fits and one of 257 does
    // not; a raw ID of 255 bytes fits and one of 256 does not.
    load("object class=certificate label=repeat:256:41 id=repeat:256:07" + value + "\n" +
         "object class=certificate label=repeat:257:41 id=repeat:255:07" + value + "\n" +
         "object class=certificate label=\"Short\\x00Tail\"" + value + "\n");
    PKCS11_CERT* certs = nullptr;
    unsigned int count = 0;
    ASSERT_EQ(CKR_OK, PKCS11_enum_certs(token, &certs, &count));
    ASSERT_EQ(3u, count);

    // A label of the buffer's full size has no zero byte and is kept whole; an ID of 256 bytes
    // fits the copy but not the raw ID, which keeps one byte of its buffer free.
    EXPECT_EQ(std::string(256, 'A'), certs[0].label.get());
    EXPECT_EQ(256, certs[0].idLength);
    EXPECT_EQ(0u, certs[0].priv->rawIdLength);
    EXPECT_FALSE(certs[1].label);
    EXPECT_EQ(255, certs[1].idLength);
    EXPECT_EQ(255u, certs[1].priv->rawIdLength);
    EXPECT_EQ(0x07, certs[1].priv->rawId[254]);
    EXPECT_STREQ("Short", certs[2].label.get());
    EXPECT_FALSE(certs[2].id);  // no CKA_ID at all
    EXPECT_EQ(0, certs[2].idLength);

    // The failed reads stay queued, earliest first: the raw ID of 256 bytes, then the label of 257.
    EXPECT_EQ("PKCS11_get_attribute", EarliestError().function);
    EXPECT_EQ(0x150, EarliestError().reason());
}

TEST_F(FakeObjects, ListsAreReadOnceUntilDropped) {
    load("object class=certificate value=file:" + certFile() + "\n" +
         "object class=public-key key-type=rsa modulus=hex:" + modulus_ + " exponent=hex:010001\n");
    PKCS11_CERT* certs = nullptr;
    PKCS11_KEY* keys = nullptr;
    unsigned int count = 0;
    ASSERT_EQ(CKR_OK, PKCS11_enum_certs(token, &certs, &count));
    ASSERT_EQ(CKR_OK, PKCS11_enum_keys(token, &keys, &count));
    int callsAfterFirstListing = static_cast<int>(scenario_->calls().size());
    // Classes 1, 2 and 3 are certificates, public keys and private keys, so listing keys takes two
    // searches and listing certificates one.
    EXPECT_EQ(1, scenario_->count("C_FindObjectsInit class=1"));
    EXPECT_EQ(1, scenario_->count("C_FindObjectsInit class=2"));
    EXPECT_EQ(1, scenario_->count("C_FindObjectsInit class=3"));

    ASSERT_EQ(CKR_OK, PKCS11_enum_certs(token, &certs, &count));
    ASSERT_EQ(CKR_OK, PKCS11_enum_keys(token, &keys, &count));
    EXPECT_EQ(callsAfterFirstListing, static_cast<int>(scenario_->calls().size()));

    PKCS11_destroy_certs(token);
    PKCS11_destroy_keys(token);
    EXPECT_EQ(-1, token->priv->certCount);
    EXPECT_EQ(-1, token->priv->keyCount);
    ASSERT_EQ(CKR_OK, PKCS11_enum_certs(token, &certs, &count));
    EXPECT_EQ(2, scenario_->count("C_FindObjectsInit class=1"));
}

TEST_F(FakeObjects, SearchesEndAfterTheirMostObjects) {
    const std::string cert = "object class=certificate label=C value=file:" + certFile() + "\n";
    const std::string key = "object class=public-key key-type=rsa modulus=hex:" + modulus_ + " exponent=hex:010001\n";
    struct Case {
        const char* name;
        std::string objects;
        unsigned int certs, keys;
    };
    std::string many;
    // Ten more than the limit of 4,096, so that the listing has to stop before the objects run
    // out.
    for (int i = 0; i < 4106; ++i) many += cert;
    // With a driver that reports a find on every call, a search that waits for an empty answer
    // would never end; the limit ends it. 4,096 is no multiple of 3, so the claimed numbers cannot
    // simply be added up: 1,365 such answers make 4,095.
    const Case cases[] = {
        {"a token of 4,106 certificates", many + key, 4096, 1},
        {"a driver that always finds one more", cert + key + "claim C_FindObjects 1\n", 4096, 4096},
        {"a driver that finds three at a time", cert + key + "claim C_FindObjects 3\n", 4096, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.objects);
        PKCS11_CERT* certs = nullptr;
        PKCS11_KEY* keys = nullptr;
        unsigned int count = 0;
        ASSERT_EQ(CKR_OK, PKCS11_enum_certs(token, &certs, &count));
        EXPECT_EQ(c.certs, count);
        ASSERT_EQ(CKR_OK, PKCS11_enum_keys(token, &keys, &count));
        EXPECT_EQ(c.keys, count);
    }
}

TEST_F(FakeObjects, FailedSearchesFailTheListingAndDropIt) {
    struct Case {
        std::string objects;
        bool keys;  // the key listing, else the certificate listing
        CK_RV result;
        const char* function;
        int reason;
    };
    // A type that cannot be read fails the whole listing, whereas an unreadable certificate value
    // does not. The driver's code is returned whole and queued with its low 12 bits, so 0x80000011
    // comes back as it is and shows as 0x11. With times=1 the driver fails just once, and the
    // listing must fail even though a later search could succeed.
    const Case cases[] = {
        {"object class=certificate certificate-type=!CKR_DEVICE_ERROR\n", false, CKR_DEVICE_ERROR,
         "PKCS11_get_attribute", 0x30},
        {"object class=public-key key-type=!CKR_ATTRIBUTE_SENSITIVE\n", true, CKR_ATTRIBUTE_SENSITIVE,
         "PKCS11_get_attribute", 0x11},
        {"object class=public-key key-type=!0x80000011\n", true, 0x80000011UL, "PKCS11_get_attribute", 0x11},
        {"answer C_FindObjectsInit CKR_OPERATION_ACTIVE\n", false, CKR_OPERATION_ACTIVE, "PKCS11_enum_certs", 0x90},
        {"object class=certificate\nanswer C_FindObjects 0x80000030\n", false, 0x80000030UL, "PKCS11_enum_certs", 0x30},
        {"answer C_FindObjectsInit CKR_DEVICE_ERROR\n", true, CKR_DEVICE_ERROR, "PKCS11_enum_keys", 0x30},
        {"object class=private-key key-type=rsa\nanswer C_FindObjects CKR_DEVICE_REMOVED times=1\n", true,
         CKR_DEVICE_REMOVED, "PKCS11_enum_keys", 0x32},
        {"answer C_OpenSession CKR_SESSION_COUNT\n", true, CKR_SESSION_COUNT, "PKCS11_open_session", 0xB1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objects);
        load(c.objects);
        PKCS11_CERT* certs = nullptr;
        PKCS11_KEY* keys = nullptr;
        unsigned int count = 0;
        EXPECT_EQ(c.result, c.keys ? PKCS11_enum_keys(token, &keys, &count) : PKCS11_enum_certs(token, &certs, &count));
        EXPECT_EQ(c.function, EarliestError().function);
        EXPECT_EQ(c.reason, EarliestError().reason());
        // A failed listing leaves -1 rather than a partial list, so the next call has to search
        // again.
        EXPECT_EQ(-1, c.keys ? token->priv->keyCount : token->priv->certCount);
        // Every search that started was finished.
        int refusedStarts = c.objects.find("answer C_FindObjectsInit") != std::string::npos ? 1 : 0;
        EXPECT_EQ(scenario_->count("C_FindObjectsInit") - refusedStarts, scenario_->count("C_FindObjectsFinal"));
        ERR_clear_error();
    }
}

TEST_F(FakeObjects, KeysMatchByTheirWholeModulus) {
    const std::string exponent = " exponent=hex:010001";
    struct Case {
        std::string objects;
        int expectedIndex;  // -1: none
    };
    // private=no makes the keys visible without a login. The index is the position in the key
    // list, so in the last case the RSA key has index 0: the EC key before it takes no place.
    const Case cases[] = {
        // A public key whose exponent cannot be read ends the search, though a private key matches.
        {"object class=public-key key-type=rsa modulus=hex:" + modulus_ + " exponent=!CKR_ATTRIBUTE_SENSITIVE\n" +
             "object class=private-key private=no key-type=rsa modulus=hex:" + modulus_ + exponent + "\n",
         -1},
        {"object class=public-key key-type=rsa modulus=hex:" + modulus_ + " exponent=unavailable\n" +
             "object class=private-key private=no key-type=rsa modulus=hex:" + modulus_ + exponent + "\n",
         -1},
        // One more byte at the end is another modulus.
        {"object class=private-key private=no key-type=rsa modulus=hex:" + modulus_ + "00" + exponent + "\n" +
             "object class=private-key private=no key-type=rsa modulus=hex:" + modulus_ + exponent + "\n",
         1},
        // Keys of other types are not listed.
        {"object class=private-key private=no key-type=ec modulus=hex:" + modulus_ + exponent + "\n" +
             "object class=private-key private=no key-type=rsa modulus=hex:" + modulus_ + exponent + "\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objects);
        load(c.objects);
        PKCS11_KEY* found = PKCS11_find_key_for_cert(token, cert_.get(), true);
        if (c.expectedIndex < 0) {
            EXPECT_EQ(nullptr, found);
        } else {
            ASSERT_NE(nullptr, found);
            // The result points into the token's own list, so it is lost when that list is
            // dropped.
            EXPECT_EQ(&token->priv->keys[c.expectedIndex], found);
        }
        ERR_clear_error();
    }
}

TEST_F(FakeObjects, KeySizeIsReadFromTheTokenEachTime) {
    load(
        "object class=private-key private=no key-type=rsa modulus=hex:00C0FFEE exponent=hex:03\n"
        "object class=private-key private=no key-type=rsa modulus=!CKR_ATTRIBUTE_SENSITIVE "
        "exponent=hex:03\n");
    PKCS11_KEY* keys = nullptr;
    unsigned int count = 0;
    ASSERT_EQ(CKR_OK, PKCS11_enum_keys(token, &keys, &count));
    ASSERT_EQ(2u, count);
    scenario_->clearCalls();
    // 00C0FFEE is four bytes, of which the leading zero is left out, giving 3.
    EXPECT_EQ(3, PKCS11_get_key_size(&keys[0]));  // leading zero bytes do not count
    EXPECT_EQ(3, PKCS11_get_key_size(&keys[0]));
    // Two size queries, two attribute reads: nothing is remembered between them.
    EXPECT_EQ(2, scenario_->count("C_GetAttributeValue"));
    // An unreadable modulus gives size 0 and no holder, so 0 has to be taken as a failure, not as
    // a length.
    EXPECT_EQ(0, PKCS11_get_key_size(&keys[1]));
    EXPECT_EQ(nullptr, PKCS11_get_private_key(&keys[1]));
    EXPECT_FALSE(keys[1].evpKey);
}

TEST_F(FakeObjects, BuildingAKeyHolderClearsTheErrorQueue) {
    load("object class=private-key private=no key-type=rsa modulus=hex:" + modulus_ + " exponent=hex:010001\n");
    PKCS11_KEY* keys = nullptr;
    unsigned int count = 0;
    ASSERT_EQ(CKR_OK, PKCS11_enum_keys(token, &keys, &count));
    // Plays the part of an error left unread by earlier work. Building the holder removes it, so a
    // caller has to read its errors before asking for a key.
    PKCS11_put_error(P11Function::login, CKR_PIN_INCORRECT);
    EVP_PKEY* holder = PKCS11_get_private_key(&keys[0]);
    ASSERT_NE(nullptr, holder);
    EXPECT_EQ(0UL, ERR_peek_error());
    EXPECT_EQ(holder, PKCS11_get_public_key(&keys[0]));  // one holder per key
    EXPECT_EQ(EVP_PKEY_RSA, EVP_PKEY_get_base_id(holder));
    EXPECT_EQ(2048, EVP_PKEY_get_bits(holder));
}

}  // namespace
}  // namespace vexo::test
