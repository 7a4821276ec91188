#include "state/operation.hpp"

#include <openssl/err.h>

#include <cstdio>

namespace vexo {
namespace {

// ERR_clear_error walks and frees every slot of the thread's queue; an empty queue needs none of
// it, and most operations leave none behind.
void EmptyErrorQueue() {
    if (ERR_peek_error() != 0) ERR_clear_error();
}

}  // namespace

// The message starts empty; only the crypto library's queue needs emptying.
Operation::Operation() {
    EmptyErrorQueue();
}

Operation::~Operation() {
    EmptyErrorQueue();
}

int Operation::Fail(int code, const char* message) {
    message_.assign(message ? message : "");
    return code;
}

int Operation::FailWithCryptoError(int code) {
    TakeEarliestCryptoError(message_);
    return code;
}

bool Operation::HasCryptoError() const {
    return ERR_peek_error() != 0;
}

int Operation::CryptoErrorReason() const {
    return ERR_GET_REASON(ERR_peek_error());
}

void Operation::ForgetCryptoErrors() {
    EmptyErrorQueue();
}

void Operation::ForgetFailure() {
    EmptyErrorQueue();
    message_.clear();
}

void TakeEarliestCryptoError(OperationMessage& text) {
    const char* func = nullptr;
    const unsigned long code = ERR_get_error_all(nullptr, nullptr, &func, nullptr, nullptr);

    // OpenSSL 3 keeps the function as the name recorded with each queued error, not inside the
    // code, so it is taken from there.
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
    text.clear();
    std::snprintf(text.data(), text.kCapacity, "error:%08lX:%s:%s:%s", code, libText, func ? func : "", reasonText);
}

}  // namespace vexo
