// PIN login and logout, on a hardware token or the PKCS#12 software token.
#include <jni.h>

#include "com_zelk_pkcs11_intf_jni_lib.h"

#include "jni/jni_marshal.hpp"
#include "jni/native_call.hpp"
#include "main/token/login.hpp"

using vexo::Library;
using vexo::Operation;
using vexo::jni::ArgumentBuffer;
using vexo::jni::Publish;
using vexo::jni::RunOperation;

extern "C" {

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniLogin(JNIEnv* env, jclass, jbyteArray pin, jint pinLength,
                                                                  jbyteArray path, jint pathLength) {
    // Both texts go to Login as they come, since the choice between a hardware token and a PKCS#12
    // file is not made here. The buffers live until the lambda ends, so the pointers stay valid
    // throughout the call.
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        const ArgumentBuffer pinText(env, pin, pinLength);
        const ArgumentBuffer pathText(env, path, pathLength);
        return vexo::Login(op, lib.cryptoReady, lib.token, pinText.text(), pathText.text());
    });
}

// Works on the same lib.token as jniLogin and needs nothing from Java.
JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniLogout(JNIEnv*, jclass) {
    return RunOperation(Publish::statusAndMessage,
                        [](Library& lib, Operation& op) { return vexo::Logout(op, lib.token); });
}

}  // extern "C"
