#pragma once

#include <cstdint>

#include "util/fixed_text.hpp"

namespace vexo {

// What the last operation reported, and what Java reads.
struct Report {
    std::int32_t status = 0;
    FixedText<1024> message;
    std::int32_t opStatus = 0;
    FixedText<4096> opMessage;
};

}  // namespace vexo
