// Token type, card type, and the status and message of the last operation.
#include <jni.h>

#include "jni/jni_marshal.hpp"
#include "main/token/driver_list.hpp"
#include "state/library_state.hpp"

using vexo::State;

extern "C" {

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniSetTokenType(JNIEnv*, jclass, jint tokenType) {
    return vexo::SetTokenType(tokenType, vexo::kBuiltInDriverList);
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetCardType(JNIEnv*, jclass) {
    return State().cardType;
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetErrorCode(JNIEnv*, jclass) {
    return State().status;
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetErrorMsg(JNIEnv* env, jclass) {
    return vexo::jni::TextToJava(env, State().message.view());
}

}  // extern "C"
