// The subject directory attribute walker over any bytes: its six texts always end inside their
// fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "main/cert/sda_fields.hpp"
#include "state/cert_records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vexo::SdaFields fields{};
    vexo::ReadSdaFields(data, size, fields);
    const auto* block = reinterpret_cast<const unsigned char*>(&fields);
    constexpr std::size_t capacity = vexo::SdaFields::kTextCapacity;
    for (std::size_t text = 0; text < vexo::SdaFields::kTextCount; ++text)
        if (!std::memchr(block + capacity * text, 0, capacity)) std::abort();
    return 0;
}
