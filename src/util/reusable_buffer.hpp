#pragma once

#include <cstddef>
#include <memory>

namespace vexo {

// A working buffer kept from one call to the next. A large allocation is mapped afresh by the
// system allocator every time, and each of its pages is faulted in again, which for data of many
// MiB costs about as much as the work done on it; this buffer grows as asked and is let go of
// beyond a cap once the call is done. Its bytes are not set.
class ReusableBuffer {
public:
    ~ReusableBuffer() { LetGoBeyond(0); }

    // At least size bytes.
    unsigned char* Reserve(std::size_t size) {
        if (size > capacity_) {
            LetGoBeyond(0);
            bytes_.reset(new unsigned char[size]);
            capacity_ = size;
        }
        return bytes_.get();
    }

    // Freed when it holds more than cap bytes. (It holds decoded texts and ciphertexts, never a
    // plaintext, so it is not wiped.)
    void LetGoBeyond(std::size_t cap) {
        if (capacity_ <= cap) return;
        bytes_.reset();
        capacity_ = 0;
    }

    std::size_t capacity() const { return capacity_; }

private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t capacity_ = 0;
};

}  // namespace vexo
