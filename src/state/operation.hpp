#pragma once

#include <string_view>

#include "state/status_codes.hpp"
#include "util/fixed_text.hpp"

namespace vexo {

// The message an operation reports, of the capacity of opMessage.
using OperationMessage = FixedText<4096>;

// One operation of the library, from its first step to its result. The operation's status is what
// it returns; its message is kept here, and the native that ran it publishes both. Constructing the
// scope begins the operation: no message, and the crypto library's error queue emptied, so that a
// failure is reported with its own cause and never with one an earlier call left behind. Steps of a
// composite operation take the scope by reference and never begin an operation of their own.
class Operation {
public:
    Operation();
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // A failing step with its fixed message; returns the operation's status code.
    int Fail(int code, const char* message);
    // A failing step whose message is the crypto library's text for its earliest queued error.
    int FailWithCryptoError(int code);
    int Ok() const { return status::ok; }

    bool HasCryptoError() const;
    // The reason of the earliest queued error, 0 when none is queued.
    int CryptoErrorReason() const;
    // Drops errors a step raised on purpose or tolerates, so they cannot become a later step's cause.
    void ForgetCryptoErrors();
    // A step failed in a way the operation passes over (a driver that shows no token, when another
    // may): its report goes, as if the operation had just begun.
    void ForgetFailure();

    const OperationMessage& message() const { return message_; }

private:
    OperationMessage message_;
};

// The classic "error:code:library:function:reason" text of the earliest queued crypto-library
// error, which is taken off the queue.
void TakeEarliestCryptoError(OperationMessage& text);

}  // namespace vexo
