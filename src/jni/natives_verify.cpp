// Verification of PKCS#7 signed data and the getters of what it yields.
#include <jni.h>

#include <optional>

#include "com_zelk_pkcs11_intf_jni_lib.h"

#include "jni/java_text_sink.hpp"
#include "jni/jni_marshal.hpp"
#include "jni/native_call.hpp"
#include "main/pkcs7/verified_signer.hpp"

using vexo::Library;
using vexo::Operation;
using vexo::jni::Publish;
using vexo::jni::RunGetter;
using vexo::jni::RunOperation;
using vexo::jni::TextToJava;

extern "C" {

// Only the status goes back to the caller. The content and the signer's certificate texts are left
// in lib.results, so the getters below are meant to be called after this.
JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniVerifyPKCS7(JNIEnv* env, jclass, jbyteArray text,
                                                                        jint length) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        // Starts empty, and whether it has been filled decides below if anything is stored.
        std::optional<vexo::VerifiedSigner> verified;
        // The content's text is written straight into the Java array its getter hands over.
        vexo::jni::JavaTextSink content(env);
        // The text (up to its first zero byte) is read piece by piece, neither pinned nor copied
        // whole, while the content's text is written.
        const vexo::jni::JavaArraySource signedText(env, text, length);
        const int result = vexo::VerifyAndReadSigner(op, lib.cryptoReady, lib.results.storage, lib.certs, signedText,
                                                     content, verified);
        // The test is on verified, not on result: without a signer this line leaves the kept
        // results alone and the content's array is not taken. Content and signer are handed over
        // in one call, so that the getters read both from the same message.
        if (verified) vexo::KeepVerifiedSigner(std::move(*verified), content.Take(), lib.results);
        // The status is returned as it came, whether or not a signer was kept.
        return result;
    });
}

// The content already sits in a Java array, so the holder itself is passed on, where the
// certificate getters give TextToJava a view to convert.
JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetVerifiedContent(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>(
        [&](Library& lib) { return vexo::jni::HandOverToJava(env, lib.results.storage, lib.results.verifiedContent); });
}

// The signer's texts are in lib.results, while the similarly named getters for the selected
// certificate read lib.token.selection. The two records are separate, and reading one says nothing
// about the other.
JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetVerifiedCertB64(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>(
        [&](Library& lib) { return TextToJava(env, lib.results.verifiedCert.certB64.view()); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetVerifiedCertSerial(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&](Library& lib) { return TextToJava(env, lib.results.verifiedCert.serial.view()); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetVerifiedCertSubject(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>(
        [&](Library& lib) { return TextToJava(env, lib.results.verifiedCert.subject.view()); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetVerifiedCertIssuer(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&](Library& lib) { return TextToJava(env, lib.results.verifiedCert.issuer.view()); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetVerifiedCertNotBefore(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>(
        [&](Library& lib) { return TextToJava(env, lib.results.verifiedCert.notBefore.view()); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetVerifiedCertNotAfter(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>(
        [&](Library& lib) { return TextToJava(env, lib.results.verifiedCert.notAfter.view()); });
}

}  // extern "C"
