#pragma once

#include <jni.h>

#include <exception>
#include <mutex>
#include <new>
#include <optional>

#include "state/library_state.hpp"
#include "state/operation.hpp"
#include "state/publish.hpp"
#include "state/status_codes.hpp"

namespace vexo::jni {

// Every native runs under this one lock: the natives share one state record, so no call may see
// another half done. An operation and the getters that read its results are still separate calls.
inline std::mutex& NativeLock() {
    static std::mutex* const lock = new std::mutex;  // never destroyed: natives may run at exit
    return *lock;
}

// Each native's copying rule (state/publish.hpp), named where the native runs its operation.
using vexo::Publish;

// What an operation that may decline to run hands back: nothing, or its result.
using OperationResult = std::optional<int>;
inline constexpr std::nullopt_t kNotRun = std::nullopt;

namespace detail {

// An exception thrown by an operation becomes a status of its own, reported like any failure.
inline int ReportException(std::exception_ptr error) {
    Operation op;
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return op.Fail(status::notEnoughMemory, msg::notEnoughMemory);
    } catch (...) {
        return op.Fail(status::internalError, msg::internalError);
    }
}

}  // namespace detail

// Runs an operation native: body() returns the operation's result (an int, or an OperationResult
// that may be kNotRun, in which case nothing is published and the native returns fallback).
template <typename Body>
jint RunOperation(Publish mode, Body&& body, jint fallback = 0) {
    std::lock_guard<std::mutex> guard(NativeLock());
    OperationResult result;
    try {
        result = OperationResult(body());
    } catch (...) {
        result = detail::ReportException(std::current_exception());
    }
    if (!result) return fallback;
    PublishResult(mode, *result);
    return *result;
}

// Runs a getter or query (jbyteArray, jint): nothing is published; an exception gives fallback.
template <typename Result, typename Body>
Result RunGetter(Body&& body, Result fallback = Result()) {
    std::lock_guard<std::mutex> guard(NativeLock());
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

// Runs a getter that reads its result by running an operation: body(value) stores what Java gets
// in value and returns the operation's result, which is published like an operation native's. An
// exception is published as its status, and Java gets fallback.
template <typename Result, typename Body>
Result RunOperationGetter(Publish mode, Body&& body, Result fallback = Result()) {
    std::lock_guard<std::mutex> guard(NativeLock());
    Result value = fallback;
    int result;
    try {
        result = body(value);
    } catch (...) {
        value = fallback;
        result = detail::ReportException(std::current_exception());
    }
    PublishResult(mode, result);
    return value;
}

}  // namespace vexo::jni
