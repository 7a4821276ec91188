#include "state/operation.hpp"

#include <openssl/err.h>

namespace vexo {

Operation::Operation() { ForgetFailure(); }

Operation::~Operation() { ERR_clear_error(); }

int Operation::Fail(int code, const char* message) {
    SetOpMessage(message);
    State().opStatus = code;
    return code;
}

int Operation::FailWithCryptoError(int code) {
    ReportCryptoError();
    State().opStatus = code;
    return code;
}

bool Operation::HasCryptoError() const { return ERR_peek_error() != 0; }

int Operation::CryptoErrorReason() const { return ERR_GET_REASON(ERR_peek_error()); }

void Operation::ForgetCryptoErrors() { ERR_clear_error(); }

void Operation::ForgetFailure() {
    ERR_clear_error();
    State().opStatus = status::ok;
    ClearOpMessage();
}

}  // namespace vexo
