// Verification of PKCS#7 signed data and the getters of what it yields.
#include <jni.h>

#include "com_zelk_pkcs11_intf_jni_lib.h"

#include "jni/jni_marshal.hpp"
#include "jni/native_call.hpp"
#include "main/pkcs7/verified_signer.hpp"
#include "state/library_state.hpp"

using vexo::State;
using vexo::jni::ArrayView;
using vexo::jni::Publish;
using vexo::jni::RunGetter;
using vexo::jni::RunOperation;
using vexo::jni::TextToJava;

extern "C" {

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniVerifyPKCS7(JNIEnv* env, jclass, jbyteArray text,
                                                                        jint length) {
    return RunOperation(Publish::statusAndMessage, [&] {
        // Verification only reads the text: it is read in place, up to its first zero byte, and
        // pinned for no more than its decoding and digest pass.
        const ArrayView signedText(env, text, length);
        return vexo::VerifyAndReadSigner(
            vexo::TextArgument(reinterpret_cast<const char*>(signedText.bytes()), signedText.size()));
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetVerifiedContent(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&] { return vexo::jni::HandOverToJava(env, State().verifiedContent); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetVerifiedCertB64(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&] { return TextToJava(env, State().verifiedCert.certB64.view()); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetVerifiedCertSerial(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&] { return TextToJava(env, State().verifiedCert.serial.view()); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetVerifiedCertSubject(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&] { return TextToJava(env, State().verifiedCert.subject.view()); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetVerifiedCertIssuer(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&] { return TextToJava(env, State().verifiedCert.issuer.view()); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetVerifiedCertNotBefore(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&] { return TextToJava(env, State().verifiedCert.notBefore.view()); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetVerifiedCertNotAfter(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&] { return TextToJava(env, State().verifiedCert.notAfter.view()); });
}

}  // extern "C"
