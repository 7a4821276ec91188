#include "state/result_storage.hpp"

namespace vexo {

HandedText ResultStorage::TakeSpare() {
    HandedText text;
    text.swap(spareText_);
    text.clear();
    return text;
}

void ResultStorage::KeepAsSpare(HandedText& text) {
    if (text.capacity() > spareText_.capacity()) spareText_.swap(text);
    text.clear();
    text.shrink_to_fit();
}

void ResultStorage::Replace(HandedText& field, HandedText&& text) {
    KeepAsSpare(field);
    field = std::move(text);
}

}  // namespace vexo
