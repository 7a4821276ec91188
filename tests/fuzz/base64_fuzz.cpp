// libFuzzer target of the base64 codec, checked against OpenSSL's block functions:
// - the input as bytes: our text equals EVP_EncodeBlock's, and decodes back to the bytes;
// - the input as text: the checked decoder (Base64Decode) and the one-pass decoder agree on
//   validity and bytes, and a valid text of whole groups with no line breaks decodes to what
//   EVP_DecodeBlock gives, less the bytes that stand for its pads.
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "util/base64.hpp"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckEncoding(const std::uint8_t* data, std::size_t size) {
    std::string text;
    Check(vexo::EncodeBase64Text(data, size, text));
    std::vector<unsigned char> peer(vexo::Base64TextLength(size) + 1);
    const int peerLength = EVP_EncodeBlock(peer.data(), data, static_cast<int>(size));
    Check(static_cast<std::size_t>(peerLength) == text.size());
    Check(std::memcmp(peer.data(), text.data(), text.size()) == 0);

    std::vector<unsigned char> back;
    Check(vexo::DecodeBase64Text(text.data(), text.size(), back));
    Check(back.size() == size && (size == 0 || std::memcmp(back.data(), data, size) == 0));
}

void CheckDecoding(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const auto n = static_cast<std::int32_t>(size);

    std::vector<unsigned char> onePass(vexo::Base64DecodedBound(size));
    std::size_t written = 0;
    const bool valid = vexo::DecodeBase64Into(onePass.data(), &written, text, size);
    onePass.resize(valid ? written : 0);

    std::int32_t length = 0;
    const int queried = vexo::Base64Decode(nullptr, &length, text, n);
    // The checked decoder tells an invalid text (length unchanged) from a short capacity.
    const bool checkedValid = queried == 0 || length > 0;
    std::vector<unsigned char> checked;
    if (queried == -1 && length > 0) {
        checked.resize(static_cast<std::size_t>(length));
        Check(vexo::Base64Decode(checked.data(), &length, text, n) == 0);
        checked.resize(static_cast<std::size_t>(length));
    } else {
        Check(length == 0);
    }
    Check(valid == checkedValid);
    Check(!valid || checked == onePass);
    if (!valid || size == 0 || size % 4 != 0) return;

    std::size_t pads = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (text[i] == '\r' || text[i] == '\n') return;
        if (text[i] == '=') ++pads;
    }
    std::vector<unsigned char> peer(size / 4 * 3);
    const int peerLength = EVP_DecodeBlock(peer.data(), data, n);
    Check(peerLength == static_cast<int>(size / 4 * 3));
    Check(onePass.size() == peer.size() - pads);
    Check(std::memcmp(onePass.data(), peer.data(), onePass.size()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    CheckEncoding(data, size);
    CheckDecoding(data, size);
    return 0;
}
