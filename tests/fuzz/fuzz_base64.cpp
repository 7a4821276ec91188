// The base64 codec: every byte string comes back whole from its text, which is the crypto
// library's text of it; every text the decoder takes decodes as the crypto library's decoder
// decodes it; and the checked decoder (size query first, nothing written for a refused text) and
// the one-pass decoder agree on every text.
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/base64.hpp"

namespace {

// The crypto library's reading of a text the decoder took: line breaks dropped, padding bytes cut.
bool OpenSslDecode(const std::string& text, std::vector<unsigned char>& bytes) {
    std::string significant;
    for (char c : text)
        if (c != '\r' && c != '\n') significant += c;
    if (significant.size() % 4 != 0) return false;  // the codec drops a last partial group
    bytes.assign(significant.size() / 4 * 3 + 1, 0);
    const int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(significant.data()),
                                  static_cast<int>(significant.size()));
    if (n < 0) std::abort();  // the codec took a text the crypto library refuses
    std::size_t pads = 0;
    while (pads < significant.size() && significant[significant.size() - 1 - pads] == '=') ++pads;
    bytes.resize(static_cast<std::size_t>(n) - pads);
    return true;
}

// The checked decoder's reading of a text, through its size query: false for a refused text.
bool CheckedDecode(const std::string& text, std::vector<unsigned char>& bytes) {
    const auto n = static_cast<std::int32_t>(text.size());
    std::int32_t length = 0;
    const int queried = vexo::Base64Decode(nullptr, &length, text.data(), n);
    bytes.clear();
    if (queried == 0) return true;  // nothing to decode
    if (length <= 0) return false;  // refused: the length stays as it was given
    bytes.assign(static_cast<std::size_t>(length), 0xA5);
    if (vexo::Base64Decode(bytes.data(), &length, text.data(), n) != 0) std::abort();
    bytes.resize(static_cast<std::size_t>(length));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text;
    if (!vexo::EncodeBase64Text(data, size, text)) std::abort();
    std::vector<unsigned char> peerText(vexo::Base64TextLength(size) + 1);
    const int peerLength = EVP_EncodeBlock(peerText.data(), data, static_cast<int>(size));
    if (std::string(peerText.begin(), peerText.begin() + peerLength) != text) std::abort();
    if (text.find_first_of("\r\n") != std::string::npos) std::abort();
    std::vector<unsigned char> back;
    if (!vexo::DecodeBase64Text(text.data(), text.size(), back)) std::abort();
    if (back != std::vector<unsigned char>(data, data + size)) std::abort();

    // The input itself as a text.
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<unsigned char> ours;
    const bool taken = vexo::DecodeBase64Text(input.data(), input.size(), ours);
    std::vector<unsigned char> checked;
    if (CheckedDecode(input, checked) != taken || (taken && checked != ours)) std::abort();
    if (taken) {
        std::vector<unsigned char> theirs;
        if (OpenSslDecode(input, theirs) && theirs != ours) std::abort();
    }
    return 0;
}
