#pragma once

#include <cstddef>
#include <string>

#include "state/handed_text.hpp"
#include "util/reusable_buffer.hpp"

namespace vexo {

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
