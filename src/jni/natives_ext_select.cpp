// Certificate selection natives of the extension class.
#include <jni.h>

#include "com_zelk_pkcs11_intf_jni_ext_Natives.h"

#include "jni/native_call.hpp"

using vexo::Library;
using vexo::jni::RunGetter;

extern "C" {

JNIEXPORT jlong JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniGetSelectCardFailure(JNIEnv*, jclass) {
    return RunGetter<jlong>(
        [&](Library& lib) { return static_cast<jlong>(lib.token.selection.cardFailure & 0xFFFFFFFFUL); });
}

}  // extern "C"
