#include "main/token/pkcs12_iterations.hpp"

#include <openssl/asn1t.h>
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

// The key-derivation count of a password-based encryption algorithm; 0 for one that names none (the
// decryption then fails without deriving anything).
std::uint64_t AlgorithmCount(const X509_ALGOR* algorithm) {
    if (!algorithm) return 0;
    const ASN1_OBJECT* oid = nullptr;
    int parameterType = 0;
    const void* parameterValue = nullptr;
    X509_ALGOR_get0(&oid, &parameterType, &parameterValue, algorithm);
    if (parameterType != V_ASN1_SEQUENCE) return 0;
    const ASN1_TYPE* parameter = algorithm->parameter;

    if (OBJ_obj2nid(oid) != NID_pbes2) {
        auto pbe = Unpack<PBEPARAM>(parameter, ASN1_ITEM_rptr(PBEPARAM));
        return pbe ? CountOf(pbe->iter) : 0;
    }
    auto pbes2 = Unpack<PBE2PARAM>(parameter, ASN1_ITEM_rptr(PBE2PARAM));
    if (!pbes2 || !pbes2->keyfunc || !pbes2->keyfunc->parameter) return 0;
    const X509_ALGOR* keyFunction = pbes2->keyfunc;
    switch (OBJ_obj2nid(keyFunction->algorithm)) {
        case NID_id_pbkdf2: {
            auto pbkdf2 = Unpack<PBKDF2PARAM>(keyFunction->parameter, ASN1_ITEM_rptr(PBKDF2PARAM));
            return pbkdf2 ? CountOf(pbkdf2->iter) : 0;
        }
        case NID_id_scrypt: {
            auto scrypt = Unpack<SCRYPT_PARAMS>(keyFunction->parameter, ASN1_ITEM_rptr(SCRYPT_PARAMS));
            if (!scrypt) return 0;
            return Product(Product(CountOf(scrypt->costParameter), CountOf(scrypt->blockSize)),
                           CountOf(scrypt->parallelizationParameter));
        }
        default:
            return 0;
    }
}

// Adds the counts of the encrypted keys among the bags, nested bag lists included. False as soon as
// a count or the sum is over its bound.
class CountSum {
public:
    bool Add(std::uint64_t count) {
        if (count > kMaxPkcs12Iterations || count > kMaxPkcs12FileIterations - total_) return false;
        total_ += count;
        return true;
    }
    bool AddBags(const STACK_OF(PKCS12_SAFEBAG) * bags, int depth = 0) {
        // Nesting deeper than this is no real file; the parse refuses what it cannot read.
        if (depth > 16) return false;
        for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
            const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
            switch (PKCS12_SAFEBAG_get_nid(bag)) {
                case NID_pkcs8ShroudedKeyBag: {
                    const X509_ALGOR* algorithm = nullptr;
                    X509_SIG_get0(PKCS12_SAFEBAG_get0_pkcs8(bag), &algorithm, nullptr);
                    if (!Add(AlgorithmCount(algorithm))) return false;
                    break;
                }
                case NID_safeContentsBag:
                    if (!AddBags(PKCS12_SAFEBAG_get0_safes(bag), depth + 1)) return false;
                    break;
                default:
                    break;
            }
        }
        return true;
    }

private:
    std::uint64_t total_ = 0;
};

}  // namespace

bool Pkcs12IterationsWithinBounds(const PKCS12* container, const char* password) {
    CountSum sum;
    const ASN1_OCTET_STRING* mac = nullptr;
    const ASN1_INTEGER* macCount = nullptr;
    PKCS12_get0_mac(&mac, nullptr, nullptr, &macCount, container);
    if (mac && !sum.Add(CountOf(macCount))) return false;

    Owned<STACK_OF(PKCS7)> parts(PKCS12_unpack_authsafes(container));
    if (!parts) return true;  // the parse reports a file without readable parts
    // First every count that can be seen without a key, then those inside the encrypted parts.
    for (int i = 0; i < sk_PKCS7_num(parts.get()); ++i) {
        PKCS7* part = sk_PKCS7_value(parts.get(), i);
        const int type = OBJ_obj2nid(part->type);
        if (type == NID_pkcs7_data) {
            Owned<STACK_OF(PKCS12_SAFEBAG)> bags(PKCS12_unpack_p7data(part));
            if (bags && !sum.AddBags(bags.get())) return false;
        } else if (type == NID_pkcs7_encrypted && part->d.encrypted && part->d.encrypted->enc_data) {
            if (!sum.Add(AlgorithmCount(part->d.encrypted->enc_data->algorithm))) return false;
        }
    }
    const int passwordLength = password ? static_cast<int>(std::strlen(password)) : 0;
    for (int i = 0; i < sk_PKCS7_num(parts.get()); ++i) {
        PKCS7* part = sk_PKCS7_value(parts.get(), i);
        if (OBJ_obj2nid(part->type) != NID_pkcs7_encrypted) continue;
        Owned<STACK_OF(PKCS12_SAFEBAG)> bags(PKCS12_unpack_p7encdata(part, password, passwordLength));
        // An empty password may also stand for none, as the parse tries both.
        if (!bags && passwordLength == 0) bags.reset(PKCS12_unpack_p7encdata(part, nullptr, 0));
        if (bags && !sum.AddBags(bags.get())) return false;
    }
    return true;
}

}  // namespace vexo
