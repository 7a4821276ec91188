#pragma once

// A small JNI environment that stands where the Java virtual machine stands, for calling the
// library's natives in a Windows process without a JVM. It offers only the JNI functions that
// byte-array natives use, over real byte arrays it owns, and checks the rules a JVM relies on:
// every array region taken is given back before the native returns, no other JNI function is
// called while a critical region is open, no region outside an array is touched, and argument
// arrays are not written. Any other JNI function ends the process with a message.

#include <jni.h>

#include <memory>
#include <string>
#include <vector>

namespace vexo::wintest {

class JniEnvironment {
public:
    JniEnvironment();
    ~JniEnvironment();
    JniEnvironment(const JniEnvironment&) = delete;
    JniEnvironment& operator=(const JniEnvironment&) = delete;

    JNIEnv* env() { return &env_; }

    // A Java byte array holding bytes, owned by the environment until Reset.
    jbyteArray NewArray(const std::string& bytes);
    static std::string Bytes(jbyteArray array);

    // Called around each native call: argument arrays are remembered before, and after it every
    // region must have been released and every argument array must be unchanged.
    void BeforeCall(const std::vector<jbyteArray>& arguments);
    void AfterCall(const std::string& native);

    // The rule breaks seen since the last call of TakeFaults.
    std::vector<std::string> TakeFaults();
    // Forgets every array but those held by global references (the local references of one call
    // sequence).
    void Reset();

private:
    JNINativeInterface_ table_{};
    JNIEnv env_{};
};

}  // namespace vexo::wintest
