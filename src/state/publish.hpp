#pragma once

#include "state/operation.hpp"
#include "state/report.hpp"

namespace vexo {

// What a native copies from its operation's report (opStatus, opMessage) into what Java reads
// (status, message). Each native has one fixed rule, named where the native runs its operation.
enum class Publish {
    statusAndMessage,  // status = result, message = opMessage (emptied on success)
    messageOnly,       // status unchanged; message = opMessage when the operation left one
    statusOnly,        // status = result; message = opMessage when the operation left one, so that a
                       // success leaves the message of an earlier failure in place
};

// Records an operation's result as opStatus and opMessage, and copies them into status and
// message by the rule of mode.
void PublishResult(Report& report, Publish mode, int result, const OperationMessage& message);

}  // namespace vexo
