// PKCS#7 signing of data or a file, and the getter of the signature text.
#include <jni.h>

#include <string>

#include "com_zelk_pkcs11_intf_jni_lib.h"

#include "jni/java_text_sink.hpp"
#include "jni/jni_marshal.hpp"
#include "jni/native_call.hpp"
#include "main/pkcs7/sign.hpp"
#include "main/token/current_signer.hpp"

using vexo::Library;
using vexo::Operation;
using vexo::jni::ArgumentBuffer;
using vexo::jni::JavaArraySource;
using vexo::jni::JavaTextSink;
using vexo::jni::KeepOnSuccess;
using vexo::jni::Publish;
using vexo::jni::RunGetter;
using vexo::jni::RunOperation;

extern "C" {

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniSignPKCS7(JNIEnv* env, jclass, jbyteArray data,
                                                                      jint length) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        const vexo::Signer signer = vexo::CurrentSigner(lib.cryptoReady, lib.token);
        // The text is written straight into the Java array its getter hands over.
        JavaTextSink text(env);
        int result;
        if (signer.signsInPlace) {
            // Read piece by piece, for the digest and again for the text: such a signer signs at
            // once, and nothing is pinned while the text's array is written.
            const JavaArraySource source(env, data, length);
            result = vexo::SignData(op, signer, source, false, text);
        } else {
            // A card may take a second: the data it signs is copied first, so that the signature
            // and the text are made of the same bytes.
            const ArgumentBuffer copy(env, data, length);
            result = vexo::SignData(op, signer, copy.bytes(), copy.size(), false, text);
        }
        return KeepOnSuccess(result, lib.results.storage, lib.results.pkcs7Data, text.Take());
    });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniSignPKCS7ByFile(JNIEnv* env, jclass, jbyteArray path,
                                                                            jint length) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        const ArgumentBuffer pathText(env, path, length);
        JavaTextSink text(env);
        const int result = vexo::SignFile(op, vexo::CurrentSigner(lib.cryptoReady, lib.token), pathText.text(), text);
        return KeepOnSuccess(result, lib.results.storage, lib.results.pkcs7Data, text.Take());
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetPKCS7Data(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>(
        [&](Library& lib) { return vexo::jni::HandOverToJava(env, lib.results.storage, lib.results.pkcs7Data); });
}

}  // extern "C"
