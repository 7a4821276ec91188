// PKCS#7 signing of data or a file, and the getter of the signature text.
#include <jni.h>

#include <string>

#include "com_zelk_pkcs11_intf_jni_lib.h"

#include "jni/jni_marshal.hpp"
#include "jni/native_call.hpp"
#include "main/pkcs7/sign.hpp"
#include "main/token/current_signer.hpp"

using vexo::Library;
using vexo::Operation;
using vexo::jni::ArgumentBuffer;
using vexo::jni::ArrayView;
using vexo::jni::KeepOnSuccess;
using vexo::jni::Publish;
using vexo::jni::RunGetter;
using vexo::jni::RunOperation;

extern "C" {

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniSignPKCS7(JNIEnv* env, jclass, jbyteArray data,
                                                                      jint length) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        const vexo::Signer signer = vexo::CurrentSigner(lib.cryptoReady, lib.token);
        std::string text;
        int result;
        if (signer.signsInPlace) {
            // Pinned for one pass over the data (its digest and text): such a signer signs at once.
            const ArrayView view(env, data, length);
            result = vexo::SignData(op, signer, lib.results.storage, view.bytes(), view.size(), false, text);
        } else {
            const ArgumentBuffer copy(env, data, length);
            result = vexo::SignData(op, signer, lib.results.storage, copy.bytes(), copy.size(), false, text);
        }
        return KeepOnSuccess(result, lib.results.storage, lib.results.pkcs7Data, std::move(text),
                             vexo::TextKind::ordinary);
    });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniSignPKCS7ByFile(JNIEnv* env, jclass, jbyteArray path,
                                                                            jint length) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        const ArgumentBuffer pathText(env, path, length);
        std::string text;
        const int result = vexo::SignFile(op, vexo::CurrentSigner(lib.cryptoReady, lib.token), lib.results.storage,
                                          pathText.text(), text);
        return KeepOnSuccess(result, lib.results.storage, lib.results.pkcs7Data, std::move(text),
                             vexo::TextKind::ordinary);
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetPKCS7Data(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&](Library& lib) {
        return vexo::jni::HandOverToJava(env, lib.results.storage, lib.results.pkcs7Data, vexo::TextKind::ordinary);
    });
}

}  // extern "C"
