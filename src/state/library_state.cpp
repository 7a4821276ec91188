#include "state/library_state.hpp"

#include <openssl/err.h>

#include <cstdio>

#include "state/publish.hpp"

namespace vexo {

LibraryState& State() {
    // Never destroyed: at process exit a loaded driver may already have torn itself down, so
    // nothing of ours calls into it then.
    static LibraryState* const state = new LibraryState;
    return *state;
}

HandedText TakeSpareText() {
    HandedText text;
    text.swap(State().spareText);
    text.clear();
    return text;
}

void KeepAsSpare(HandedText& text) {
    HandedText& spare = State().spareText;
    if (text.capacity() > spare.capacity()) spare.swap(text);
    text.clear();
    text.shrink_to_fit();
}

void ClearOpMessage() {
    State().opMessage.clear();
}

void SetOpMessage(const char* text) {
    State().opMessage.assign(text ? text : "");
}

void ReportCryptoError() {
    LibraryState& s = State();
    const char* func = nullptr;
    unsigned long code = ERR_get_error_all(nullptr, nullptr, &func, nullptr, nullptr);
    s.opStatus = static_cast<std::int32_t>(code);

    // The classic "error:code:library:function:reason" text. OpenSSL 3 keeps the function as the
    // name recorded with each queued error, not inside the code, so it is taken from there.
    char lib[32];
    char reason[32];
    const char* libText = ERR_lib_error_string(code);
    const char* reasonText = ERR_reason_error_string(code);
    if (!libText) {
        std::snprintf(lib, sizeof lib, "lib(%d)", ERR_GET_LIB(code));
        libText = lib;
    }
    if (!reasonText) {
        std::snprintf(reason, sizeof reason, "reason(%d)", ERR_GET_REASON(code));
        reasonText = reason;
    }
    ClearOpMessage();
    std::snprintf(s.opMessage.data(), s.opMessage.kCapacity, "error:%08lX:%s:%s:%s", code, libText, func ? func : "",
                  reasonText);
}

void PublishResult(Publish mode, int result) {
    LibraryState& s = State();
    if (mode != Publish::messageOnly) s.status = result;
    if (mode == Publish::statusAndMessage || !s.opMessage.empty()) s.message.assign(s.opMessage.view());
}

}  // namespace vexo
