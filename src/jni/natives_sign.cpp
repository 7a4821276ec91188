// PKCS#7 signing of data or a file, and the getter of the signature text.
#include <jni.h>

#include "com_zelk_pkcs11_intf_jni_lib.h"

#include "jni/jni_marshal.hpp"
#include "jni/native_call.hpp"
#include "main/pkcs7/sign.hpp"
#include "state/library_state.hpp"

using vexo::State;
using vexo::jni::ArgumentBuffer;
using vexo::jni::ArrayView;
using vexo::jni::Publish;
using vexo::jni::RunGetter;
using vexo::jni::RunOperation;

extern "C" {

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniSignPKCS7(JNIEnv* env, jclass, jbyteArray data,
                                                                      jint length) {
    return RunOperation(Publish::statusAndMessage, [&] {
        if (vexo::SignsDataInPlace()) {
            // Pinned for one pass over the data (its digest and text): the software token signs at once.
            const ArrayView view(env, data, length);
            return vexo::SignData(view.bytes(), view.size());
        }
        const ArgumentBuffer copy(env, data, length);
        return vexo::SignData(copy.bytes(), copy.size());
    });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniSignPKCS7ByFile(JNIEnv* env, jclass, jbyteArray path,
                                                                            jint length) {
    return RunOperation(Publish::statusAndMessage, [&] {
        const ArgumentBuffer pathText(env, path, length);
        return vexo::SignFile(pathText.text());
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetPKCS7Data(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&] { return vexo::jni::HandOverToJava(env, State().pkcs7Data); });
}

}  // extern "C"
