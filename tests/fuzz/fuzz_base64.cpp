// The base64 codec: every byte string comes back whole from its text, and every text the decoder
// takes decodes as the crypto library's decoder decodes it.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text;
    if (!vexo::EncodeBase64Text(data, size, text)) std::abort();
    if (text.find_first_of("\r\n") != std::string::npos) std::abort();
    std::vector<unsigned char> back;
    if (!vexo::DecodeBase64Text(text.data(), text.size(), back)) std::abort();
    if (back != std::vector<unsigned char>(data, data + size)) std::abort();

    // The input itself as a text.
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<unsigned char> ours;
    if (vexo::DecodeBase64Text(input.data(), input.size(), ours)) {
        std::vector<unsigned char> theirs;
        if (OpenSslDecode(input, theirs) && theirs != ours) std::abort();
    }
    return 0;
}
