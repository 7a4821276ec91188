// Enveloping data for a recipient certificate, and the getter of the result.
#include <jni.h>

#include <string>

#include "com_zelk_pkcs11_intf_jni_lib.h"

#include "jni/java_text_sink.hpp"
#include "jni/jni_marshal.hpp"
#include "jni/native_call.hpp"
#include "main/pkcs7/envelope.hpp"

using vexo::Library;
using vexo::Operation;
using vexo::jni::ArgumentBuffer;
using vexo::jni::JavaArraySource;
using vexo::jni::KeepOnSuccess;
using vexo::jni::Publish;
using vexo::jni::RunGetter;
using vexo::jni::RunOperation;

extern "C" {

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniCertEncrypt(JNIEnv* env, jclass, jbyteArray cert,
                                                                        jint certLength, jbyteArray data,
                                                                        jint dataLength) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        const ArgumentBuffer certText(env, cert, certLength);
        // Read piece by piece as the cipher goes: pinned through the whole cipher pass, the array
        // would hold off the collector for seconds.
        const JavaArraySource dataBytes(env, data, dataLength);
        vexo::jni::JavaTextSink enveloped(env);
        const int result = vexo::CertEncrypt(op, lib.certs, certText.text(), dataBytes, enveloped);
        return KeepOnSuccess(result, lib.results.storage, lib.results.certEncryptedData, enveloped.Take());
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetCertEncryptedData(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&](Library& lib) {
        return vexo::jni::HandOverToJava(env, lib.results.storage, lib.results.certEncryptedData);
    });
}

}  // extern "C"
