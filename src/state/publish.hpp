#pragma once

namespace vexo {

// What a native copies from its operation's report (opStatus, opMessage) into what Java reads
// (status, message). Each native has one fixed rule, named where the native runs its operation.
enum class Publish {
    statusAndMessage,  // status = result, message = opMessage (emptied on success)
    messageOnly,       // status unchanged; message = opMessage when the operation left one
    statusOnly,        // status = result; message = opMessage when the operation left one, so that a
                       // success leaves the message of an earlier failure in place
};

// Copies an operation's result into status and message by the rule of mode.
void PublishResult(Publish mode, int result);

}  // namespace vexo
