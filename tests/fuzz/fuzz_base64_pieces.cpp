// The piece-by-piece base64 decoder: for every text and every piece size, the pieces joined are
// the text decoded at once (up to its first zero byte), and the pieces refuse exactly the texts
// the decoder refuses at once. The first input byte sets the piece size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/base64.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t pieceChars = data[0] % 64 + 1;
    const auto* text = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;

    const void* zero = std::memchr(text, 0, length);
    const std::size_t end = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : length;
    std::vector<unsigned char> whole;
    const bool wholeValid = vexo::DecodeBase64Text(text, end, whole);

    using Result = vexo::Base64PieceDecoder::Result;
    vexo::Base64PieceDecoder decoder;
    std::vector<unsigned char> joined;
    std::vector<unsigned char> piece(vexo::Base64PieceDecoder::DecodedBound(pieceChars));
    Result result = Result::goesOn;
    for (std::size_t at = 0; at < length && result == Result::goesOn; at += pieceChars) {
        const std::size_t n = length - at < pieceChars ? length - at : pieceChars;
        std::size_t written = 0;
        result = decoder.Decode(text + at, n, piece.data(), &written);
        if (written > vexo::Base64PieceDecoder::DecodedBound(n)) std::abort();
        if (result != Result::invalid) joined.insert(joined.end(), piece.begin(), piece.begin() + written);
    }
    const bool piecesValid = result == Result::ended || (result == Result::goesOn && decoder.Finish());
    if (piecesValid != wholeValid) std::abort();
    if (wholeValid && joined != whole) std::abort();
    return 0;
}
