#include "util/base64_writer.hpp"

#include "util/base64_encode_kernel.hpp"

namespace vexo {

void Base64Writer::flush() {
    if (used_ > 0) out_.Write(buffer_, used_);
    used_ = 0;
}

void Base64Writer::write(const unsigned char* bytes, std::size_t count) {
    // Complete a group left open by the previous piece.
    while (heldCount_ > 0 && count > 0) {
        if (heldCount_ == 2) {
            if (used_ == kBufferLength) flush();
            const unsigned char group[3] = {held_[0], held_[1], *bytes};
            EncodeBase64Groups(group, 1, buffer_ + used_);
            used_ += 4;
            heldCount_ = 0;
        } else {  // one byte held
            held_[1] = *bytes;
            heldCount_ = 2;
        }
        ++bytes;
        --count;
    }
    while (count >= 3) {
        if (used_ == kBufferLength) flush();
        std::size_t groups = count / 3;
        const std::size_t room = (kBufferLength - used_) / 4;
        if (groups > room) groups = room;
        used_ += EncodeBase64Groups(bytes, groups, buffer_ + used_);
        bytes += groups * 3;
        count -= groups * 3;
    }
    // Fewer than three bytes are left, and none is held: they wait for the next piece. (Written out,
    // so that no compiler takes the index for one past the two held bytes.)
    if (count > 0) {
        held_[0] = bytes[0];
        if (count == 2) held_[1] = bytes[1];
        heldCount_ = count;
    }
}

void Base64Writer::finish() {
    if (used_ + 4 > kBufferLength) flush();
    if (heldCount_ > 0) {
        EncodeBase64Tail(held_, heldCount_, buffer_ + used_);
        used_ += 4;
    }
    heldCount_ = 0;
    flush();
}

}  // namespace vexo
