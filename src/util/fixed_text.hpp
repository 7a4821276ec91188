#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace vexo {

// A zero-terminated 8-bit text in a field of fixed capacity. Longer texts are cut so that the
// terminating zero always fits; nothing is ever written past the field.
template <std::size_t Capacity>
class FixedText {
    static_assert(Capacity > 0, "a text field needs room for its terminator");

public:
    static constexpr std::size_t kCapacity = Capacity;

    void assign(std::string_view text) {
        std::size_t n = text.size() < Capacity - 1 ? text.size() : Capacity - 1;
        std::memcpy(data_, text.data(), n);
        std::memset(data_ + n, 0, Capacity - n);
    }
    void clear() { std::memset(data_, 0, Capacity); }

    const char* c_str() const { return data_; }
    char* data() { return data_; }
    // Bytes before the first zero.
    std::size_t length() const { return std::strlen(data_); }
    std::string_view view() const { return std::string_view(data_, length()); }
    bool empty() const { return data_[0] == '\0'; }

private:
    char data_[Capacity] = {};
};

}  // namespace vexo
