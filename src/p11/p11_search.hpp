#pragma once

#include <memory>

#include "p11/p11_errors.hpp"
#include "p11/p11_records.hpp"

namespace vexo {

// One object search on the session of a token's slot, for the objects of one class. The search
// is finished (C_FindObjectsFinal) when the holder goes.
class ObjectSearch {
public:
    // Opens the slot's session when it has none. Failures are queued under function. alsoMatching,
    // when given, is one more attribute the objects must carry with that value.
    ObjectSearch(PKCS11_TOKEN* token, CK_OBJECT_CLASS objectClass, P11Function function,
                 const CK_ATTRIBUTE* alsoMatching = nullptr);
    ~ObjectSearch();
    ObjectSearch(const ObjectSearch&) = delete;
    ObjectSearch& operator=(const ObjectSearch&) = delete;

    // CKR_OK when the search started, else why it did not (then next must not be called).
    CK_RV startResult() const { return startResult_; }
    CK_SESSION_HANDLE session() const { return session_; }
    // The next object: found tells whether there was one (none when there is none left or
    // kMaxObjects were found).
    CK_RV next(CK_OBJECT_HANDLE* object, bool* found);

    // The most objects one search yields: far more than any card holds, and an end for a driver
    // that never stops finding objects.
    static constexpr unsigned int kMaxObjects = 4096;

private:
    PKCS11_TOKEN* token_;
    unsigned int found_ = 0;
    std::shared_ptr<const CK_FUNCTION_LIST> functions_;
    CK_SESSION_HANDLE session_ = 0;
    P11Function function_;
    CK_RV startResult_ = CKR_GENERAL_ERROR;
};

}  // namespace vexo
