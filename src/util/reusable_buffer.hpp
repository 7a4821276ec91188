#pragma once

#include <cstddef>
#include <memory>

namespace vexo {

// A working buffer kept from one call to the next. A large allocation is mapped afresh by the
// system allocator every time, and each of its pages is faulted in again, which for data of many
// MiB costs about as much as the work done on it; this buffer only grows. Its bytes are not set.
class ReusableBuffer {
public:
    // At least size bytes.
    unsigned char* Reserve(std::size_t size) {
        if (size > capacity_) {
            bytes_.reset();
            capacity_ = 0;
            bytes_.reset(new unsigned char[size]);
            capacity_ = size;
        }
        return bytes_.get();
    }

private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t capacity_ = 0;
};

}  // namespace vexo
