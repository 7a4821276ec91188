// Signing in the chosen forms (detached, CAdES-BES signed attributes, the token's chain), and the
// getter of the signed data.
#include <jni.h>

#include <vector>

#include "com_zelk_pkcs11_intf_jni_ext_Natives.h"

#include "jni/jni_marshal.hpp"
#include "jni/native_call.hpp"
#include "main/pkcs7/sign_form.hpp"
#include "main/token/current_signer.hpp"

using vexo::Library;
using vexo::Operation;
using vexo::jni::ArgumentBuffer;
using vexo::jni::ArrayView;
using vexo::jni::Publish;
using vexo::jni::RunGetter;
using vexo::jni::RunOperation;

namespace {

// Each flag counts as set only when it equals JNI_TRUE, so a jboolean with some other non-zero
// value reads as false. Both signing natives build their form here, which keeps the two reading
// the flags alike.
vexo::SignatureForm FormOf(jboolean detached, jboolean signedAttributes, jboolean includeChain) {
    vexo::SignatureForm form;
    form.detached = detached == JNI_TRUE;
    form.signedAttributes = signedAttributes == JNI_TRUE;
    form.includeChain = includeChain == JNI_TRUE;
    return form;
}

// Moves the signature into the shared results only when the result is ok. After a failure the
// field keeps what an earlier signing left there, so a caller has to look at the returned status
// before fetching. The result passes through unchanged, which lets both signing natives end with
// this call.
int KeepSignedData(int result, std::vector<unsigned char>&& der, Library& lib) {
    if (result == vexo::status::ok) lib.results.formSignedData = std::move(der);
    return result;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniSignInForm(JNIEnv* env, jclass, jbyteArray data,
                                                                               jint length, jboolean detached,
                                                                               jboolean signedAttributes,
                                                                               jboolean includeChain) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        const vexo::Signer signer = vexo::CurrentSigner(lib.cryptoReady, lib.token);
        const vexo::SignatureForm form = FormOf(detached, signedAttributes, includeChain);
        std::vector<unsigned char> der;
        int result;
        // The signer decides how the data is reached, and either branch fills the same der and
        // result. The view or the copy ends with its branch, so neither is still held when the
        // signature is stored below.
        if (signer.signsInPlace) {
            const ArrayView view(env, data, length);
            result = vexo::SignWithForm(op, signer, view.bytes(), view.size(), form, der);
        } else {
            // A card may take a second: the data is copied rather than kept pinned.
            const ArgumentBuffer copy(env, data, length);
            result = vexo::SignWithForm(op, signer, copy.bytes(), copy.size(), form, der);
        }
        return KeepSignedData(result, std::move(der), lib);
    });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniSignFileInForm(JNIEnv* env, jclass, jbyteArray path,
                                                                                   jint length, jboolean detached,
                                                                                   jboolean signedAttributes,
                                                                                   jboolean includeChain) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        // Only the path is copied from Java here. The file's content does not come through a Java
        // array, so the choice between pinning and copying made in jniSignInForm does not arise.
        const ArgumentBuffer pathText(env, path, length);
        std::vector<unsigned char> der;
        const int result = vexo::SignFileWithForm(op, vexo::CurrentSigner(lib.cryptoReady, lib.token), pathText.text(),
                                                  FormOf(detached, signedAttributes, includeChain), der);
        return KeepSignedData(result, std::move(der), lib);
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniGetFormSignedData(JNIEnv* env, jclass) {
    // Both signing natives store into formSignedData, so this returns the latest successful
    // signature whether it came from an array or from a file.
    return RunGetter<jbyteArray>([&](Library& lib) {
        return vexo::jni::HandOverToJava(env, lib.results.formSignedData, vexo::TextKind::ordinary);
    });
}

}  // extern "C"
