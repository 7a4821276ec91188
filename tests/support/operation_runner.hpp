#pragma once

#include <string>
#include <utility>

#include "state/operation.hpp"
#include "state/publish.hpp"
#include "state/report.hpp"

namespace vexo::test {

// What a step reported: the status it returned and the message its operation scope kept.
struct StepReport {
    int status;
    std::string message;
};

// Runs a step the way an operation runs it: in an operation scope of its own; its status and
// message come back.
template <typename Step>
StepReport RunStep(Step&& step) {
    Operation op;
    const int status = step(op);
    return {status, std::string(op.message().view())};
}

// Runs a step in an operation scope of its own and returns its status.
template <typename Step>
int AsOperation(Step&& step) {
    Operation op;
    return step(op);
}

// The same for a step function and its arguments: AsOperation(LoadDriver, cryptoReady, card, "driver.so").
template <typename... Params, typename... Args>
int AsOperation(int (*step)(Operation&, Params...), Args&&... args) {
    Operation op;
    return step(op, std::forward<Args>(args)...);
}

// Runs an operation and publishes its result into the report by the native's rule, as the native
// that calls it does.
template <typename Body>
int AsNative(vexo::Report& report, Publish mode, Body&& body) {
    Operation op;
    const int result = body(op);
    PublishResult(report, mode, result, op.message());
    return result;
}

}  // namespace vexo::test
