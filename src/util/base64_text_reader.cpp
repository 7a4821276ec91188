/*
 * Pulls base64 text from a byte source through the caller's buffer, one piece per Next, and keeps
 * the first final result in end_, which later calls return with nothing written.
 */
#include "util/base64_text_reader.hpp"

namespace vexo {

Base64TextReader::Base64TextReader(const ByteSource& text, unsigned char* textRoom) : text_(text), piece_(textRoom) {}

Base64PieceDecoder::Result Base64TextReader::Next(unsigned char* out, std::size_t* written) {
    using Result = Base64PieceDecoder::Result;
    *written = 0;
    if (end_ != Result::goesOn) return end_;
    const std::size_t size = text_.size();
    // An empty source ends here; otherwise the last piece settles end_ below.
    if (read_ == size) return end_ = decoder_.Finish() ? Result::ended : Result::invalid;
    const std::size_t n = size - read_ < kPieceLength ? size - read_ : kPieceLength;
    text_.CopyOut(read_, n, piece_);
    read_ += n;
    const Result result = decoder_.Decode(reinterpret_cast<const char*>(piece_), n, out, written);
    if (result != Result::goesOn) return end_ = result;
    if (read_ < size) return Result::goesOn;
    return end_ = decoder_.Finish() ? Result::ended : Result::invalid;
}

}  // namespace vexo
