#include "main/token/reader_check.hpp"

#include <cstring>

#include "platform/smart_card_readers.hpp"

namespace vexo {

bool IsReaderPresent() {
    // 2000 characters are announced in a buffer of 2048 zero bytes, so the first name always ends
    // inside the buffer.
    char readers[2048] = {};
    if (!platform::ListSmartCardReaders(readers, 2000)) return false;
    return std::strlen(readers) >= 2;
}

}  // namespace vexo
