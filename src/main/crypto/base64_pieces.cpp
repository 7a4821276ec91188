#include "main/crypto/base64_pieces.hpp"

#include <algorithm>
#include <cstring>

#include "util/base64.hpp"

namespace vexo {

Base64Pieces::Base64Pieces(const ByteSource& source, std::size_t pieceChars)
    : source_(source), pieceChars_(std::max<std::size_t>(pieceChars, 4)) {}

bool Base64Pieces::DecodeNext(std::vector<unsigned char>& out, std::size_t at, std::size_t& written) {
    written = 0;
    if (done_) return true;
    std::size_t cut = 0;
    for (;;) {
        if (!ended_) ReadMore();
        if (ended_) {
            cut = held_;
            break;
        }
        cut = LastCut();
        if (cut > 0) break;
    }
    const std::size_t bound = Base64DecodedBound(cut);
    if (out.size() < at + bound) out.resize(at + bound);
    if (cut > 0 && !DecodeBase64Into(out.data() + at, &written, text_.data(), cut)) return false;
    // What follows the cut starts the next piece.
    if (held_ > cut) std::memmove(text_.data(), text_.data() + cut, held_ - cut);
    held_ -= cut;
    done_ = ended_ && held_ == 0;
    return true;
}

void Base64Pieces::ReadMore() {
    const std::size_t n = std::min(pieceChars_, source_.size() - readTo_);
    if (n == 0) {
        ended_ = true;
        return;
    }
    if (text_.size() < held_ + n) text_.resize(held_ + n);
    char* const fresh = text_.data() + held_;
    source_.CopyOut(readTo_, n, reinterpret_cast<unsigned char*>(fresh));
    readTo_ += n;
    if (const void* zero = std::memchr(fresh, 0, n)) {
        held_ += static_cast<std::size_t>(static_cast<const char*>(zero) - fresh);
        ended_ = true;
        return;
    }
    held_ += n;
    ended_ = readTo_ == source_.size();
}

// The last place in the held text where the decoder stands between groups (a count of alphabet
// characters that is a multiple of four, the skipped line breaks not counted) before any '=' and
// not between a CR and its LF; 0 for none. Characters outside the alphabet count as if they were
// in it: the piece that holds one is invalid wherever the cut falls.
std::size_t Base64Pieces::LastCut() const {
    const char* const text = text_.data();
    std::size_t end = held_;
    // A CR last may be the first half of a CR LF not yet read.
    if (end > 0 && text[end - 1] == '\r') --end;
    if (const void* pad = std::memchr(text, '=', end))
        end = static_cast<std::size_t>(static_cast<const char*>(pad) - text);
    std::size_t significant = 0;
    std::size_t cut = 0;
    std::size_t at = 0;
    while (at < end) {
        const void* found = std::memchr(text + at, '\n', end - at);
        const std::size_t lineBreak = found ? static_cast<std::size_t>(static_cast<const char*>(found) - text) : end;
        // The characters before the line break; the CR of a CR LF is skipped with its LF.
        std::size_t runEnd = lineBreak;
        if (found && runEnd > at && text[runEnd - 1] == '\r') --runEnd;
        const std::size_t run = runEnd - at;
        const std::size_t past = (significant + run) % 4;
        if (run >= past) cut = at + run - past;
        significant += run;
        if (!found) break;
        at = lineBreak + 1;
        if (significant % 4 == 0) cut = at;
    }
    return cut;
}

}  // namespace vexo
