// Enveloping data for a recipient certificate, and the getter of the result.
#include <jni.h>

#include "jni/jni_marshal.hpp"
#include "main/pkcs7/envelope.hpp"
#include "state/library_state.hpp"
#include "state/status_codes.hpp"

using vexo::State;
using vexo::jni::ArgumentBuffer;

extern "C" {

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniCertEncrypt(JNIEnv* env, jclass, jbyteArray cert,
                                                                        jint certLength, jbyteArray data,
                                                                        jint dataLength) {
    State().status = vexo::status::ok;
    const ArgumentBuffer certText(env, cert, certLength);
    const ArgumentBuffer dataBytes(env, data, dataLength);
    const int result = vexo::CertEncrypt(certText.text(), dataBytes.bytes(), dataBytes.size(),
                                         State().certEncryptedData);
    return vexo::PublishOperationResult(result);
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetCertEncryptedData(JNIEnv* env, jclass) {
    return vexo::jni::HandOverToJava(env, State().certEncryptedData);
}

}  // extern "C"
