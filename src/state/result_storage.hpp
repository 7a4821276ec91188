#pragma once

#include <string>

#include "util/reusable_buffer.hpp"

namespace vexo {

// A result that is handed to Java once: the getter copies it out and empties the field. An empty
// string stands for "none"; both give Java an empty array.
using HandedText = std::string;

// Memory kept from one call to the next, since a large allocation is mapped and faulted in afresh
// every time: the storage of the largest text handed over since it was last taken (the next large
// result is written into it) and one working buffer for the data paths.
class ResultStorage {
public:
    // Empty storage for a new handed-over text: the spare, with the capacity it has.
    HandedText TakeSpare();
    // Empties a handed-over text, keeping its storage as the spare when that is the larger.
    void KeepAsSpare(HandedText& text);
    // Puts a new result into its field; the old text's storage may serve as the spare.
    void Replace(HandedText& field, HandedText&& text);

    ReusableBuffer& workBuffer() { return workBuffer_; }

private:
    HandedText spareText_;
    ReusableBuffer workBuffer_;
};

}  // namespace vexo
