#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "util/base64.hpp"
#include "util/openssl_holders.hpp"

namespace vexo {

// The base64 text of an object's DER encoding, encoded at the object's own size with the
// crypto library's i2d function for its type (i2d_X509, i2d_PKCS7, ...). False when the object is
// missing or does not encode.
template <typename T>
bool DerToBase64(const T* object, int (*encode)(const T*, unsigned char**), std::string& text) {
    text.clear();
    if (!object) return false;
    const int length = encode(object, nullptr);
    if (length <= 0) return false;
    std::vector<unsigned char> der(static_cast<std::size_t>(length));
    unsigned char* p = der.data();
    if (encode(object, &p) != length) return false;
    return EncodeBase64Text(der.data(), der.size(), text);
}

// The object of a base64 text of at most limit DER bytes, decoded with the crypto library's d2i
// function for its type; none for a text that is not base64, too long, empty or not such an object.
template <typename T>
Owned<T> Base64ToObject(const char* text, std::size_t length, std::size_t limit,
                        T* (*decode)(T**, const unsigned char**, long)) {
    std::vector<unsigned char> der;
    if (!text || !DecodeBase64Text(text, length, der) || der.empty() || der.size() > limit) return nullptr;
    const unsigned char* p = der.data();
    return Owned<T>(decode(nullptr, &p, static_cast<long>(der.size())));
}

}  // namespace vexo
