// The piece-by-piece base64 decoder of decryption: for every text and every piece size, the pieces
// joined are the text decoded at once (up to its first zero byte), and the pieces refuse exactly
// the texts the decoder refuses at once. The first input byte sets the piece size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "main/crypto/base64_pieces.hpp"
#include "util/base64.hpp"
#include "util/byte_source.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t pieceChars = data[0] % 64 + 1;
    const auto* text = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;

    const void* zero = std::memchr(text, 0, length);
    const std::size_t end = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : length;
    std::vector<unsigned char> whole;
    const bool wholeValid = vexo::DecodeBase64Text(text, end, whole);

    const vexo::MemoryByteSource source(data + 1, length);
    vexo::Base64Pieces pieces(source, pieceChars);
    std::vector<unsigned char> joined;
    std::size_t at = 0;
    bool piecesValid = true;
    while (!pieces.done()) {
        std::size_t written = 0;
        if (!pieces.DecodeNext(joined, at, written)) {
            piecesValid = false;
            break;
        }
        at += written;
    }
    if (piecesValid != wholeValid) std::abort();
    if (wholeValid && (at != whole.size() || (at > 0 && std::memcmp(joined.data(), whole.data(), at) != 0)))
        std::abort();
    return 0;
}
