#pragma once

#include <cstddef>
#include <string>

#include "util/reusable_buffer.hpp"

namespace vexo {

// A result that is handed to Java once: the getter copies it out and empties the field. An empty
// string stands for "none"; both give Java an empty array.
using HandedText = std::string;

// The largest Java byte array: a result longer than this can never reach Java, so the operation
// that would make it refuses it first.
inline constexpr std::size_t kMaxJavaArrayLength = 2147483639;  // 2^31 - 9

// What a handed-over text holds. The text of a plaintext (decrypted data, verified content) is
// wiped before its storage is kept for the next result or freed; other texts (ciphertext,
// signatures, digests) are not, which spares a pass over every large result.
enum class TextKind { ordinary, plaintext };

// Memory kept from one call to the next, since a large allocation is mapped and faulted in afresh
// every time: the storage of the largest text handed over since it was last taken (the next large
// result is written into it) and one working buffer for the data paths.
class ResultStorage {
public:
    // Empty storage for a new handed-over text: the spare, with the capacity it has.
    HandedText TakeSpare();
    // Empties a handed-over text, keeping its storage as the spare when that is the larger; a
    // plaintext is wiped first.
    void KeepAsSpare(HandedText& text, TextKind kind);
    // Puts a new result into its field; the old text's storage may serve as the spare.
    void Replace(HandedText& field, HandedText&& text, TextKind kind);

    ReusableBuffer& workBuffer() { return workBuffer_; }

private:
    HandedText spareText_;
    ReusableBuffer workBuffer_;
};

}  // namespace vexo
