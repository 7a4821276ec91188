/*
 * Reads BER from a stream one header at a time and either copies an element as encoded or hands on
 * the content of an octet string in blocks. ReadBerHeader comes first: the other functions take
 * the header it filled and expect the stream to stand where that header's content begins or, for
 * CloseContainer, where it has been read. Nested elements are walked by recursion, and a failure
 * at one level ends the whole walk with false.
 */
#include "main/pkcs7/ber_stream.hpp"

#include <memory>

namespace vexo {
namespace {

constexpr unsigned char kConstructed = 0x20;
constexpr unsigned char kOctetString = 0x04;
// Each nesting level is one recursive call, so this bounds the stack an input can use.
constexpr int kMaxDepth = 16;
constexpr std::size_t kBlock = 128 * 1024;

bool CopyElement(EncodedFileReader& in, const BerHeader& header, std::vector<unsigned char>& out, std::size_t budget,
                 int depth) {
    if (depth > kMaxDepth) return false;
    // out never exceeds budget here: CopyBerElement checks it on entry and each append is checked
    // first, so the subtraction cannot wrap.
    if (header.bytes.size() > budget - out.size()) return false;
    out.insert(out.end(), header.bytes.begin(), header.bytes.end());
    if (!header.indefinite) {
        // Compared before the resize, so a huge declared length fails without taking memory.
        if (header.length > budget - out.size()) return false;
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(header.length));
        return in.read(out.data() + at, static_cast<std::size_t>(header.length));
    }
    if (!(header.tag & kConstructed)) return false;
    for (;;) {
        BerHeader child;
        if (!ReadBerHeader(in, child)) return false;
        if (child.endOfContents()) {
            if (out.size() + 2 > budget) return false;
            out.push_back(0);
            out.push_back(0);
            return true;
        }
        if (!CopyElement(in, child, out, budget, depth + 1)) return false;
    }
}

bool StreamOctets(EncodedFileReader& in, const BerHeader& header,
                  const std::function<bool(const unsigned char*, std::size_t)>& consume, unsigned char* block,
                  int depth) {
    if (depth > kMaxDepth) return false;
    if (header.tag == kOctetString) {
        if (header.indefinite) return false;
        for (std::uint64_t left = header.length; left > 0;) {
            // All levels can share the one block, since only a primitive string fills it and it is
            // consumed before the next read.
            const std::size_t n = left < kBlock ? static_cast<std::size_t>(left) : kBlock;
            if (!in.read(block, n) || !consume(block, n)) return false;
            left -= n;
        }
        return true;
    }
    if (header.tag != (kOctetString | kConstructed)) return false;
    for (;;) {
        // The pieces must end exactly at the declared end; one that runs past it makes the string
        // malformed.
        if (!header.indefinite && in.position() >= header.end()) return in.position() == header.end();
        BerHeader piece;
        if (!ReadBerHeader(in, piece)) return false;
        // End-of-contents octets close an indefinite string; inside a definite one they are an
        // error.
        if (piece.endOfContents()) return header.indefinite;
        if (!StreamOctets(in, piece, consume, block, depth + 1)) return false;
    }
}

}  // namespace

bool ReadBerHeader(EncodedFileReader& in, BerHeader& header) {
    header = BerHeader();
    unsigned char octet = 0;
    if (!in.read(&octet, 1)) return false;
    header.bytes.push_back(octet);
    if ((octet & 0x1F) == 0x1F) return false;
    header.tag = octet;
    if (!in.read(&octet, 1)) return false;
    header.bytes.push_back(octet);
    if (octet == 0x80) {
        header.indefinite = true;
        if (!(header.tag & kConstructed)) return false;
    } else if (octet < 0x80) {
        header.length = octet;
    } else {
        const int count = octet & 0x7F;
        if (count > 8) return false;
        for (int i = 0; i < count; ++i) {
            if (!in.read(&octet, 1)) return false;
            header.bytes.push_back(octet);
            // Most significant octet first: 82 01 2C gives 0x012C, 300 bytes. With at most eight
            // octets none is shifted out.
            header.length = (header.length << 8) | octet;
        }
    }
    header.contentStart = in.position();
    return true;
}

bool CopyBerElement(EncodedFileReader& in, const BerHeader& header, std::vector<unsigned char>& out,
                    std::size_t budget) {
    if (out.size() > budget) return false;
    return CopyElement(in, header, out, budget, 0);
}

bool StreamOctetString(EncodedFileReader& in, const BerHeader& header,
                       const std::function<bool(const unsigned char*, std::size_t)>& consume) {
    // On the heap: a Java thread's stack can be small.
    const std::unique_ptr<unsigned char[]> block(new unsigned char[kBlock]);
    return StreamOctets(in, header, consume, block.get(), 0);
}

bool CloseContainer(EncodedFileReader& in, const BerHeader& header) {
    if (!header.indefinite) return in.position() == header.end();
    BerHeader end;
    return ReadBerHeader(in, end) && end.endOfContents();
}

}  // namespace vexo
