#pragma once

#include <openssl/crypto.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace vexo {

// Bytes an operation reads front to back in pieces, wherever they are held: the operation asks
// for each piece in turn and never needs all of them at one address.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t size() const = 0;
    // False for no data at all (a null array), as against data of no bytes.
    virtual bool present() const { return true; }
    // Copies bytes [offset, offset + n) into out; the range lies within size().
    virtual void CopyOut(std::size_t offset, std::size_t n, unsigned char* out) const = 0;
};

// Bytes already in memory: bytes[0..size), or no bytes for null.
class MemoryByteSource final : public ByteSource {
public:
    MemoryByteSource(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(bytes ? size : 0) {}
    std::size_t size() const override { return size_; }
    bool present() const override { return bytes_ != nullptr; }
    void CopyOut(std::size_t offset, std::size_t n, unsigned char* out) const override {
        if (n > 0) std::memcpy(out, bytes_ + offset, n);
    }

private:
    const unsigned char* bytes_;
    std::size_t size_;
};

// Room for one piece of a source at a time, wiped when it goes: the source may be a plaintext.
class SourcePiece {
public:
    explicit SourcePiece(std::size_t capacity) : bytes_(capacity) {}
    ~SourcePiece() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
    SourcePiece(const SourcePiece&) = delete;
    SourcePiece& operator=(const SourcePiece&) = delete;

    // Bytes [offset, offset + n) of the source, n at most the capacity.
    const unsigned char* Fill(const ByteSource& source, std::size_t offset, std::size_t n) {
        source.CopyOut(offset, n, bytes_.data());
        return bytes_.data();
    }
    // The room itself, for output that is wiped the same way.
    unsigned char* bytes() { return bytes_.data(); }

private:
    std::vector<unsigned char> bytes_;
};

}  // namespace vexo
