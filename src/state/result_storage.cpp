#include "state/result_storage.hpp"

#include <openssl/crypto.h>

namespace vexo {

HandedText ResultStorage::TakeSpare() {
    HandedText text;
    text.swap(spareText_);
    text.clear();
    return text;
}

void ResultStorage::KeepAsSpare(HandedText& text, TextKind kind) {
    if (kind == TextKind::plaintext) OPENSSL_cleanse(text.data(), text.size());
    if (text.capacity() > spareText_.capacity()) spareText_.swap(text);
    text.clear();
    text.shrink_to_fit();
}

void ResultStorage::Replace(HandedText& field, HandedText&& text, TextKind kind) {
    KeepAsSpare(field, kind);
    field = std::move(text);
}

}  // namespace vexo
