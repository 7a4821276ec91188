#pragma once

#include <utility>

#include "state/operation.hpp"
#include "state/publish.hpp"

namespace vexo::test {

// Runs a step the way an operation runs it: in an operation scope of its own, so that the step's
// report (opStatus, opMessage) is what a test reads after it.
template <typename Step>
int AsOperation(Step&& step) {
    Operation op;
    return step(op);
}

// The same for a step function and its arguments: AsOperation(LoadDriver, "driver.so").
template <typename... Params, typename... Args>
int AsOperation(int (*step)(Operation&, Params...), Args&&... args) {
    Operation op;
    return step(op, std::forward<Args>(args)...);
}

// Runs an operation and copies its report into what Java reads by the native's rule, as the
// native that calls it does.
template <typename Body>
int AsNative(Publish mode, Body&& body) {
    const int result = body();
    PublishResult(mode, result);
    return result;
}

}  // namespace vexo::test
