#include "main/token/pkcs12_iterations.hpp"

#include <openssl/asn1t.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstring>
#include <limits>

#include "util/openssl_holders.hpp"

namespace vexo {

// The parameter records and lists read here, released by their own free functions.
template <>
struct Release<PBEPARAM> : FreeWith<PBEPARAM, PBEPARAM_free> {};
template <>
struct Release<PBE2PARAM> : FreeWith<PBE2PARAM, PBE2PARAM_free> {};
template <>
struct Release<PBKDF2PARAM> : FreeWith<PBKDF2PARAM, PBKDF2PARAM_free> {};
template <>
struct Release<SCRYPT_PARAMS> : FreeWith<SCRYPT_PARAMS, SCRYPT_PARAMS_free> {};
template <>
struct Release<STACK_OF(PKCS7)> {
    void operator()(STACK_OF(PKCS7) * parts) const { sk_PKCS7_pop_free(parts, PKCS7_free); }
};
template <>
struct Release<STACK_OF(PKCS12_SAFEBAG)> {
    void operator()(STACK_OF(PKCS12_SAFEBAG) * bags) const { sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free); }
};

namespace {

constexpr std::uint64_t kOverBound = std::numeric_limits<std::uint64_t>::max();

// An absent count means one iteration; a negative one or one past 64 bits counts as over the bound.
std::uint64_t CountOf(const ASN1_INTEGER* count) {
    if (!count) return 1;
    std::uint64_t value = 0;
    if (ASN1_INTEGER_get_uint64(&value, count) != 1) return kOverBound;
    return value;
}

std::uint64_t Product(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > kOverBound / a) return kOverBound;
    return a * b;
}

template <typename T>
Owned<T> Unpack(const ASN1_TYPE* parameter, const ASN1_ITEM* item) {
    return Owned<T>(static_cast<T*>(ASN1_TYPE_unpack_sequence(item, parameter)));
}

// The bytes of key a PBES2 encryption scheme derives: the key length the key function states,
// else the cipher's; a cipher unknown here counts as the longest key (its decryption fails anyway).
std::uint64_t Pbes2KeyLength(const PBE2PARAM& pbes2, const ASN1_INTEGER* statedLength) {
    if (statedLength) return CountOf(statedLength);
    const EVP_CIPHER* cipher = pbes2.encryption ? EVP_get_cipherbyobj(pbes2.encryption->algorithm) : nullptr;
    const int length = cipher ? EVP_CIPHER_get_key_length(cipher) : 0;
    return length > 0 ? static_cast<std::uint64_t>(length) : EVP_MAX_KEY_LENGTH;
}

// Output blocks of length bytes from a function whose blocks are blockLength bytes.
std::uint64_t Blocks(std::uint64_t length, std::uint64_t blockLength) {
    return length == 0 ? 1 : length / blockLength + (length % blockLength != 0);
}

// HMAC with SHA-1 when the parameters name no function.
std::uint64_t Pbkdf2Price(const PBE2PARAM& pbes2, const PBKDF2PARAM& pbkdf2) {
    const int prf = pbkdf2.prf ? OBJ_obj2nid(pbkdf2.prf->algorithm) : NID_hmacWithSHA1;
    const bool wide = prf == NID_hmacWithSHA384 || prf == NID_hmacWithSHA512 || prf == NID_hmacWithSHA512_224 ||
                      prf == NID_hmacWithSHA512_256;
    std::uint64_t outputLength = 20;
    if (prf == NID_hmacWithSHA224) outputLength = 28;
    if (prf == NID_hmacWithSHA256 || prf == NID_hmacWithSHA512_256) outputLength = 32;
    if (prf == NID_hmacWithSHA384) outputLength = 48;
    if (prf == NID_hmacWithSHA512) outputLength = 64;
    const std::uint64_t blocks = Blocks(Pbes2KeyLength(pbes2, pbkdf2.keylength), outputLength);
    return Product(Product(CountOf(pbkdf2.iter), blocks), wide ? kPbkdf2Sha512IterationNs : kPbkdf2Sha256IterationNs);
}

// The price of the key derivation of a password-based encryption algorithm; 0 for one that names
// none (the decryption then fails without deriving anything).
std::uint64_t AlgorithmPrice(const X509_ALGOR* algorithm) {
    if (!algorithm) return 0;
    const ASN1_OBJECT* oid = nullptr;
    int parameterType = 0;
    const void* parameterValue = nullptr;
    X509_ALGOR_get0(&oid, &parameterType, &parameterValue, algorithm);
    if (parameterType != V_ASN1_SEQUENCE) return 0;
    const ASN1_TYPE* parameter = algorithm->parameter;

    if (OBJ_obj2nid(oid) != NID_pbes2) {
        // The PKCS#12 derivation (SHA-1) for the key and for the IV: at most three blocks.
        auto pbe = Unpack<PBEPARAM>(parameter, ASN1_ITEM_rptr(PBEPARAM));
        return pbe ? Product(CountOf(pbe->iter), 3 * kPkcs12KdfIterationNs) : 0;
    }
    auto pbes2 = Unpack<PBE2PARAM>(parameter, ASN1_ITEM_rptr(PBE2PARAM));
    if (!pbes2 || !pbes2->keyfunc || !pbes2->keyfunc->parameter) return 0;
    const X509_ALGOR* keyFunction = pbes2->keyfunc;
    switch (OBJ_obj2nid(keyFunction->algorithm)) {
        case NID_id_pbkdf2: {
            auto pbkdf2 = Unpack<PBKDF2PARAM>(keyFunction->parameter, ASN1_ITEM_rptr(PBKDF2PARAM));
            return pbkdf2 ? Pbkdf2Price(*pbes2, *pbkdf2) : 0;
        }
        case NID_id_scrypt: {
            auto scrypt = Unpack<SCRYPT_PARAMS>(keyFunction->parameter, ASN1_ITEM_rptr(SCRYPT_PARAMS));
            if (!scrypt) return 0;
            return Product(Product(Product(CountOf(scrypt->costParameter), CountOf(scrypt->blockSize)),
                                   CountOf(scrypt->parallelizationParameter)),
                           kScryptUnitNs);
        }
        default:
            return 0;
    }
}

// The MAC's key comes from the PKCS#12 derivation with the MAC's digest, one block.
std::uint64_t MacPrice(const PKCS12* container) {
    const ASN1_OCTET_STRING* mac = nullptr;
    const X509_ALGOR* digest = nullptr;
    const ASN1_INTEGER* macCount = nullptr;
    PKCS12_get0_mac(&mac, &digest, nullptr, &macCount, container);
    if (!mac) return 0;
    const ASN1_OBJECT* oid = nullptr;
    if (digest) X509_ALGOR_get0(&oid, nullptr, nullptr, digest);
    const int nid = oid ? OBJ_obj2nid(oid) : NID_sha1;
    const bool wide = nid == NID_sha384 || nid == NID_sha512 || nid == NID_sha512_224 || nid == NID_sha512_256;
    return Product(CountOf(macCount), wide ? kPkcs12KdfSha512IterationNs : kPkcs12KdfIterationNs);
}

// Adds the prices of the derivations of a file, the encrypted keys among the bags and nested bag
// lists included, saturating.
class PriceSum {
public:
    void Add(std::uint64_t price) { total_ = price > kOverBound - total_ ? kOverBound : total_ + price; }
    bool WithinBudget() const { return total_ <= kPkcs12DerivationBudgetNs; }
    std::uint64_t total() const { return total_; }
    void AddBags(const STACK_OF(PKCS12_SAFEBAG) * bags, int depth = 0) {
        // Nesting deeper than this is no real file; the parse refuses what it cannot read.
        if (depth > 16) {
            Add(kOverBound);
            return;
        }
        for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
            const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
            switch (PKCS12_SAFEBAG_get_nid(bag)) {
                case NID_pkcs8ShroudedKeyBag: {
                    const X509_ALGOR* algorithm = nullptr;
                    X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &algorithm, nullptr);
                    Add(AlgorithmPrice(algorithm));
                    break;
                }
                case NID_safeContentsBag:
                    AddBags(PKCS12_SAFEBAG_get0_safes(bag), depth + 1);
                    break;
                default:
                    break;
            }
        }
    }

private:
    std::uint64_t total_ = 0;
};

}  // namespace

std::uint64_t Pkcs12DerivationPriceNs(const PKCS12* container, const char* password) {
    PriceSum sum;
    const int passwordLength = password ? static_cast<int>(std::strlen(password)) : 0;
    // The parse checks the MAC with an empty password and with none.
    const std::uint64_t macPrice = MacPrice(container);
    sum.Add(passwordLength == 0 ? Product(macPrice, 2) : macPrice);

    Owned<STACK_OF(PKCS7)> parts(PKCS12_unpack_authsafes(container));
    if (!parts) return sum.total();  // the parse reports a file without readable parts
    // First every price that can be seen without a key, then those inside the encrypted parts.
    for (int i = 0; i < sk_PKCS7_num(parts.get()); ++i) {
        PKCS7* part = sk_PKCS7_value(parts.get(), i);
        const int type = OBJ_obj2nid(part->type);
        if (type == NID_pkcs7_data) {
            Owned<STACK_OF(PKCS12_SAFEBAG)> bags(PKCS12_unpack_p7data(part));
            if (bags) sum.AddBags(bags.get());
        } else if (type == NID_pkcs7_encrypted && part->d.encrypted && part->d.encrypted->enc_data) {
            // Opened here to read the counts inside, and again by the parse.
            sum.Add(Product(AlgorithmPrice(part->d.encrypted->enc_data->algorithm), 2));
        }
        if (!sum.WithinBudget()) return sum.total();
    }
    for (int i = 0; i < sk_PKCS7_num(parts.get()); ++i) {
        PKCS7* part = sk_PKCS7_value(parts.get(), i);
        if (OBJ_obj2nid(part->type) != NID_pkcs7_encrypted) continue;
        Owned<STACK_OF(PKCS12_SAFEBAG)> bags(PKCS12_unpack_p7encdata(part, password, passwordLength));
        // An empty password may also stand for none, as the parse tries both.
        if (!bags && passwordLength == 0) bags.reset(PKCS12_unpack_p7encdata(part, nullptr, 0));
        if (bags) sum.AddBags(bags.get());
        if (!sum.WithinBudget()) return sum.total();
    }
    return sum.total();
}

bool Pkcs12DerivationWithinBudget(const PKCS12* container, const char* password) {
    return Pkcs12DerivationPriceNs(container, password) <= kPkcs12DerivationBudgetNs;
}

}  // namespace vexo
