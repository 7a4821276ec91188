#include "state/result_storage.hpp"

#include <openssl/crypto.h>

namespace vexo {
namespace {

// A text may be a plaintext: nothing of it stays behind in a spare or in freed memory.
void Wipe(std::string& text) {
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

void LetGo(std::string& text) {
    Wipe(text);
    std::string().swap(text);
}

}  // namespace

std::string ResultStorage::TakeSpare() {
    std::string text;
    text.swap(spareText_);
    text.clear();
    return text;
}

void ResultStorage::KeepAsSpare(std::string& text) {
    Wipe(text);
    if (text.capacity() > spareText_.capacity() && text.capacity() <= kRetainedCap) spareText_.swap(text);
    LetGo(text);
}

void ResultStorage::Replace(HandedText& field, HandedText&& text) {
    KeepAsSpare(field.text);
    field.held = std::move(text.held);
    field.text = std::move(text.text);
}

void ResultStorage::LetGoBeyondCap() {
    if (spareText_.capacity() > kRetainedCap) LetGo(spareText_);
    workBuffer_.LetGoBeyond(kRetainedCap);
}

}  // namespace vexo
