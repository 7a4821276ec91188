// Certificate selection and the getters of the selected certificate's texts.
#include <jni.h>

#include "com_zelk_pkcs11_intf_jni_lib.h"

#include "jni/jni_marshal.hpp"
#include "jni/native_call.hpp"
#include "main/token/cert_selection.hpp"

using vexo::Library;
using vexo::Operation;
using vexo::jni::Publish;
using vexo::jni::RunGetter;
using vexo::jni::RunOperation;
using vexo::jni::TextToJava;

extern "C" {

// Both JNI parameters stay unnamed because no Java object is touched: kind is a plain number, and
// the texts are fetched afterwards through the getters below.
JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniSelectCert(JNIEnv*, jclass, jint kind) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        // kind is passed on unchecked, so judging its range is left to SelectCertificate.
        // sdaFields is a separate argument because it lives in lib.results, outside lib.token;
        // jniSetTokenType hands over the same block.
        return vexo::SelectCertificate(op, lib.cryptoReady, lib.token, kind, lib.results.sdaFields);
    });
}

// certFinger is a member of selection itself, beside selectedCert and not inside it.
JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetCertFinger(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&](Library& lib) { return TextToJava(env, lib.token.selection.certFinger.view()); });
}

// The lambda gets the Library but no Operation, so a getter has no op through which to report a
// failure of its own.
JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetSelectedCertB64(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>(
        [&](Library& lib) { return TextToJava(env, lib.token.selection.selectedCert.certB64.view()); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetSelectedCertSerial(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>(
        [&](Library& lib) { return TextToJava(env, lib.token.selection.selectedCert.serial.view()); });
}

// The text leaves as bytes, not as a jstring, so the Java side chooses the character set.
JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetSelectedCertSubject(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>(
        [&](Library& lib) { return TextToJava(env, lib.token.selection.selectedCert.subject.view()); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetSelectedCertIssuer(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>(
        [&](Library& lib) { return TextToJava(env, lib.token.selection.selectedCert.issuer.view()); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetSelectedCertNotBefore(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>(
        [&](Library& lib) { return TextToJava(env, lib.token.selection.selectedCert.notBefore.view()); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetSelectedCertNotAfter(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>(
        [&](Library& lib) { return TextToJava(env, lib.token.selection.selectedCert.notAfter.view()); });
}

}  // extern "C"
