#pragma once

#include <cstddef>
#include <string>

#include "state/handed_text.hpp"
#include "util/reusable_buffer.hpp"
#include "util/text_sink.hpp"

namespace vexo {

// What a byte result handed over from a vector holds. The bytes of a plaintext (a verified content)
// are wiped before their memory is freed; other bytes (signed data, reports) are not, which spares
// a pass over every large result. Native texts kept here are always wiped: they are small, since
// large results are written into their Java arrays.
enum class TextKind { ordinary, plaintext };

// Memory kept from one call to the next, since a large allocation is mapped and faulted in afresh
// every time: the storage of a native text handed over (the next native text is made in it) and
// one working buffer for the data paths. Neither is kept above kRetainedCap once a call is done,
// so that one large call does not leave hundreds of MiB resident.
class ResultStorage {
public:
    static constexpr std::size_t kRetainedCap = 8u << 20;

    // Empty storage for a new native text: the spare, with the capacity it has.
    std::string TakeSpare();
    // Empties a handed-over native text, keeping its storage as the spare when that is the larger.
    void KeepAsSpare(std::string& text);
    // Puts a new result into its field; the old native text's storage may serve as the spare.
    void Replace(HandedText& field, HandedText&& text);
    // Lets go of what is kept beyond the cap; run when a call is done.
    void LetGoBeyondCap();

    ReusableBuffer& workBuffer() { return workBuffer_; }

private:
    std::string spareText_;
    ReusableBuffer workBuffer_;
};

}  // namespace vexo
