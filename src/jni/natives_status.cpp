// Token type, card type, and the status and message of the last operation.
#include <jni.h>

#include "com_zelk_pkcs11_intf_jni_lib.h"

#include "jni/jni_marshal.hpp"
#include "jni/native_call.hpp"
#include "main/token/driver_list.hpp"

using vexo::Library;
using vexo::Operation;
using vexo::jni::Publish;
using vexo::jni::RunGetter;
using vexo::jni::RunOperation;

extern "C" {

// A success leaves the message of an earlier failed probe in place.
JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniSetTokenType(JNIEnv*, jclass, jint tokenType) {
    return RunOperation(Publish::statusOnly, [&](Library& lib, Operation& op) {
        return vexo::SetTokenType(op, tokenType, vexo::kBuiltInDriverList, lib.token.settings, lib.results.sdaFields);
    });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetCardType(JNIEnv*, jclass) {
    return RunGetter<jint>([](Library& lib) { return static_cast<jint>(lib.token.card.cardType); });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetErrorCode(JNIEnv*, jclass) {
    return RunGetter<jint>([](Library& lib) { return static_cast<jint>(lib.report.status); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetErrorMsg(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&](Library& lib) { return vexo::jni::TextToJava(env, lib.report.message.view()); });
}

}  // extern "C"
