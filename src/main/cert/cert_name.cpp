/*
 * Flattens an X.509 name into one line of text. NameText lends NameToText a buffer of fixed size;
 * NameToText takes each entry's key from EntryKey and its bytes from EntryValue, and copies an
 * entry only when all of it fits.
 */
#include "main/cert/cert_name.hpp"

#include <openssl/objects.h>

#include <cstring>
#include <vector>

namespace vexo {
namespace {

constexpr const char* kNoName = "NO X509_NAME";
constexpr int kKeyCapacity = 80;

// A type OpenSSL knows gives its short name, such as CN; any other gives its dotted number, cut to
// 79 characters by the buffer.
std::string EntryKey(const ASN1_OBJECT* type) {
    const int nid = OBJ_obj2nid(type);
    if (nid != NID_undef) {
        if (const char* shortName = OBJ_nid2sn(nid)) return shortName;
    }
    char key[kKeyCapacity] = {};
    i2t_ASN1_OBJECT(key, sizeof key, type);
    return key;
}

// A GeneralString whose every 4-byte group is zero but for its last byte holds one character per
// group (four-byte characters); only those last bytes are kept. Any other value is kept whole.
std::vector<unsigned char> EntryValue(const ASN1_STRING* value) {
    const unsigned char* bytes = ASN1_STRING_get0_data(value);
    const int length = ASN1_STRING_length(value);
    if (!bytes || length <= 0) return {};
    std::vector<unsigned char> kept(bytes, bytes + length);
    if (ASN1_STRING_type(value) != V_ASN1_GENERALSTRING || length % 4 != 0) return kept;
    // 00 00 00 41 00 00 00 42 is reduced to "AB", while 00 00 01 41 keeps all four bytes.
    for (int p = 0; p < length; ++p) {
        if (p % 4 != 3 && bytes[p] != 0) return kept;
    }
    kept.clear();
    for (int p = 3; p < length; p += 4) kept.push_back(bytes[p]);
    return kept;
}

}  // namespace

char* NameToText(const X509_NAME* name, char* buffer, std::size_t cap) {
    if (!buffer || cap == 0) return buffer;
    // This supplies the terminator: the copies below write none and stay within cap - 1.
    std::memset(buffer, 0, cap);
    if (!name) {
        std::strncpy(buffer, kNoName, cap - 1);
        return buffer;
    }

    std::size_t total = 0;
    std::size_t written = 0;
    const int count = X509_NAME_entry_count(name);
    for (int i = 0; i < count; ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        const std::string key = EntryKey(X509_NAME_ENTRY_get_object(entry));
        const std::vector<unsigned char> value = EntryValue(X509_NAME_ENTRY_get_data(entry));

        // Room for the key, the value, "=" and ",".
        total += key.size() + value.size() + 2;
        // The first entry is charged for a comma too: CN=A takes 4 characters but counts 5, so cap
        // must be at least 6. Stopping here, not skipping, keeps later, shorter entries from
        // following a gap.
        if (total > cap - 1) break;

        if (written > 0) buffer[written++] = ',';
        std::memcpy(buffer + written, key.data(), key.size());
        written += key.size();
        buffer[written++] = '=';
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (!value.empty()) std::memcpy(buffer + written, value.data(), value.size());
        written += value.size();
    }
    return buffer;
}

std::string NameText(const X509_NAME* name) {
    std::vector<char> buffer(kNameTextCapacity);
    NameToText(name, buffer.data(), buffer.size());
    return buffer.data();
}

}  // namespace vexo
