#pragma once

#include <jni.h>

#include <exception>
#include <mutex>
#include <new>
#include <optional>

#include "jni/library_instance.hpp"
#include "state/library.hpp"
#include "state/operation.hpp"
#include "state/publish.hpp"
#include "state/status_codes.hpp"

namespace vexo::jni {

// Every native runs under this one lock: the natives share one library record, so no call may see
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

// An exception thrown by an operation becomes a status of its own, reported like any failure:
// the operation's report is replaced by the exception's.
inline int ReportException(Operation& op, std::exception_ptr error) {
    op.ForgetFailure();
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return op.Fail(status::notEnoughMemory, msg::notEnoughMemory);
    } catch (...) {
        return op.Fail(status::internalError, msg::internalError);
    }
}

}  // namespace detail

// Runs an operation native: body(library, op) runs the operation in the scope op and returns its
// result (an int, or an OperationResult that may be kNotRun, in which case nothing is published and
// the native returns fallback). The result and op's message are published by the rule of mode.
template <typename Body>
jint RunOperation(Publish mode, Body&& body, jint fallback = 0) {
    std::lock_guard<std::mutex> guard(NativeLock());
    Library& library = TheLibrary();
    Operation op;
    OperationResult result;
    try {
        result = OperationResult(body(library, op));
    } catch (...) {
        result = detail::ReportException(op, std::current_exception());
    }
    // Nothing large stays resident between calls.
    library.results.storage.LetGoBeyondCap();
    if (!result) return fallback;
    PublishResult(library.report, mode, *result, op.message());
    return *result;
}

// Runs a getter or query (jbyteArray, jint): body(library) returns what Java gets; nothing is
// published; an exception gives fallback.
template <typename Result, typename Body>
Result RunGetter(Body&& body, Result fallback = Result()) {
    std::lock_guard<std::mutex> guard(NativeLock());
    try {
        return body(TheLibrary());
    } catch (...) {
        return fallback;
    }
}

// Runs a getter that reads its result by running an operation: body(library, op, value) stores
// what Java gets in value and returns the operation's result, which is published like an operation
// native's. An exception is published as its status, and Java gets fallback.
template <typename Result, typename Body>
Result RunOperationGetter(Publish mode, Body&& body, Result fallback = Result()) {
    std::lock_guard<std::mutex> guard(NativeLock());
    Library& library = TheLibrary();
    Operation op;
    Result value = fallback;
    int result;
    try {
        result = body(library, op, value);
    } catch (...) {
        value = fallback;
        result = detail::ReportException(op, std::current_exception());
    }
    library.results.storage.LetGoBeyondCap();
    PublishResult(library.report, mode, result, op.message());
    return value;
}

// Keeps an operation's handed-over result in its field when the operation succeeded; a failure
// leaves the previous text in place. Returns the operation's result.
inline int KeepOnSuccess(int result, ResultStorage& storage, HandedText& field, HandedText&& text) {
    if (result == status::ok) storage.Replace(field, std::move(text));
    return result;
}

}  // namespace vexo::jni
