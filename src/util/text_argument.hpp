#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace vexo {

// A text handed to an operation: the bytes before the first zero byte, as a zero-terminated
// argument buffer would show them, but also over bytes that have no terminator (a Java array read
// in place). Null stands for no text at all.
class TextArgument {
public:
    TextArgument(std::nullptr_t) {}
    // A zero-terminated text, or null.
    TextArgument(const char* text) : data_(text), size_(text ? std::strlen(text) : 0) {}
    // The first size bytes at bytes, cut at the first zero byte among them; null for no text.
    TextArgument(const char* bytes, std::size_t size) : data_(bytes) {
        if (!bytes) return;
        const void* zero = std::memchr(bytes, 0, size);
        size_ = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : size;
    }

    bool present() const { return data_ != nullptr; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return data_ ? std::string_view(data_, size_) : std::string_view(); }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace vexo
