// The content split of verification and the frame of signing over any bytes: where one takes what
// the other made, it must give back what the other started from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "main/pkcs7/content_split.hpp"
#include "main/pkcs7/signed_data_frame.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Framed(const vexo::SignedDataFrame& frame, const unsigned char* content, std::size_t length) {
    Bytes out = frame.prefix;
    out.insert(out.end(), content, content + length);
    out.insert(out.end(), frame.suffix.begin(), frame.suffix.end());
    return out;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

// The bytes as attached signed data: split, framed again, split again.
void SplitThenFrame(const std::uint8_t* data, std::size_t size) {
    vexo::ContentSplit split;
    if (!vexo::SplitOutContent(data, size, split)) return;
    Check(split.content >= data && split.contentLength <= size && split.content + split.contentLength <= data + size);
    vexo::SignedDataFrame frame;
    // The split keeps some elements as they came, in forms the frame need not take.
    if (!vexo::FrameSignedData(split.withoutContent.data(), split.withoutContent.size(), split.contentLength, frame))
        return;
    const Bytes framed = Framed(frame, split.content, split.contentLength);
    Check(framed.size() == frame.totalLength(split.contentLength));
    vexo::ContentSplit again;
    Check(vexo::SplitOutContent(framed.data(), framed.size(), again));
    Check(again.withoutContent == split.withoutContent);
    Check(again.content == framed.data() + frame.prefix.size() && again.contentLength == split.contentLength);
}

// The bytes as signed data without content, framed around a content of the first byte's length.
void FrameThenSplit(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const Bytes content(data[0] * 3u, 0x5A);
    vexo::SignedDataFrame frame;
    if (!vexo::FrameSignedData(data + 1, size - 1, content.size(), frame)) return;
    const Bytes framed = Framed(frame, content.data(), content.size());
    vexo::ContentSplit split;
    // The frame takes content types and elements the split does not.
    if (!vexo::SplitOutContent(framed.data(), framed.size(), split)) return;
    Check(split.content == framed.data() + frame.prefix.size() && split.contentLength == content.size());
    vexo::SignedDataFrame again;
    Check(vexo::FrameSignedData(split.withoutContent.data(), split.withoutContent.size(), content.size(), again));
    Check(again.prefix == frame.prefix && again.suffix == frame.suffix);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SplitThenFrame(data, size);
    FrameThenSplit(data, size);
    return 0;
}
