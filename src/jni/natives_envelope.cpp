// Enveloping data for a recipient certificate, and the getter of the result.
#include <jni.h>

#include "com_zelk_pkcs11_intf_jni_lib.h"

#include "jni/jni_marshal.hpp"
#include "jni/native_call.hpp"
#include "main/pkcs7/envelope.hpp"
#include "state/library_state.hpp"

using vexo::State;
using vexo::jni::ArgumentBuffer;
using vexo::jni::JavaArraySource;
using vexo::jni::Publish;
using vexo::jni::RunGetter;
using vexo::jni::RunOperation;

extern "C" {

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniCertEncrypt(JNIEnv* env, jclass, jbyteArray cert,
                                                                        jint certLength, jbyteArray data,
                                                                        jint dataLength) {
    return RunOperation(Publish::statusAndMessage, [&] {
        const ArgumentBuffer certText(env, cert, certLength);
        // Read piece by piece as the cipher goes: pinned through the whole cipher pass, the array
        // would hold off the collector for seconds.
        const JavaArraySource dataBytes(env, data, dataLength);
        return vexo::CertEncrypt(certText.text(), dataBytes, State().certEncryptedData);
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetCertEncryptedData(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&] { return vexo::jni::HandOverToJava(env, State().certEncryptedData); });
}

}  // extern "C"
