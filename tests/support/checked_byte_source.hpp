#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "util/byte_source.hpp"

namespace vexo::test {

// Bytes that an operation must ask for piece by piece, the way a Java array is read: every piece
// asked for is checked to lie within the bytes and to follow the one before, so that at the end
// each byte has been read exactly once, in order.
class CheckedByteSource final : public ByteSource {
public:
    explicit CheckedByteSource(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    std::size_t size() const override { return bytes_.size(); }
    void CopyOut(std::size_t offset, std::size_t n, unsigned char* out) const override {
        EXPECT_EQ(next_, offset) << "pieces out of order";
        EXPECT_LE(n, bytes_.size() - offset) << "piece past the end";
        if (offset != next_ || n > bytes_.size() - offset) return;
        std::memcpy(out, bytes_.data() + offset, n);
        next_ = offset + n;
    }
    bool readWhole() const { return next_ == bytes_.size(); }

private:
    std::vector<unsigned char> bytes_;
    mutable std::size_t next_ = 0;
};

// Bytes of a stated size that must never be read: an operation that refuses them up front passes,
// one that starts reading them fails the test (and gets zeros).
class UnreadByteSource final : public ByteSource {
public:
    explicit UnreadByteSource(std::size_t size) : size_(size) {}
    std::size_t size() const override { return size_; }
    void CopyOut(std::size_t offset, std::size_t n, unsigned char* out) const override {
        ADD_FAILURE() << "read " << n << " bytes at " << offset << " of data that should have been refused";
        std::memset(out, 0, n);
    }

private:
    std::size_t size_;
};

}  // namespace vexo::test
