// SHA-1 digests of data and files, triple-DES encryption and decryption, and their getters.
#include <jni.h>

#include "com_zelk_pkcs11_intf_jni_lib.h"

#include "jni/jni_marshal.hpp"
#include "jni/native_call.hpp"
#include "main/crypto/digest.hpp"
#include "main/crypto/sym_cipher.hpp"
#include "state/library_state.hpp"

using vexo::State;
using vexo::jni::ArgumentBuffer;
using vexo::jni::ArrayView;
using vexo::jni::HandOverToJava;
using vexo::jni::JavaArraySource;
using vexo::jni::Publish;
using vexo::jni::RunGetter;
using vexo::jni::RunOperation;

extern "C" {

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniHash(JNIEnv* env, jclass, jbyteArray data, jint length,
                                                                 jint) {
    return RunOperation(Publish::statusAndMessage, [&] {
        // The digest only reads its data: hash the array in place rather than copying it first.
        // It stays pinned for no longer than the one hash pass.
        const ArrayView view(env, data, length);
        return vexo::HashData(view.bytes(), static_cast<std::int64_t>(view.size()));
    });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniHashFile(JNIEnv* env, jclass, jbyteArray path, jint length,
                                                                     jint) {
    return RunOperation(Publish::statusAndMessage, [&] {
        const ArgumentBuffer pathText(env, path, length);
        return vexo::HashFile(pathText.text());
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetHashedData(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&] { return HandOverToJava(env, State().hashedData); });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniSymEncrypt(JNIEnv* env, jclass, jbyteArray key,
                                                                       jint keyLength, jbyteArray data,
                                                                       jint dataLength) {
    return RunOperation(Publish::statusAndMessage, [&] {
        const ArgumentBuffer keyBytes(env, key, keyLength);
        // Read piece by piece as the cipher goes: pinned through the whole cipher pass, the array
        // would hold off the collector for seconds.
        const JavaArraySource dataBytes(env, data, dataLength);
        return vexo::SymEncrypt(keyBytes.bytes(), keyBytes.size(), dataBytes, State().symEncryptedData);
    });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniSymDecrypt(JNIEnv* env, jclass, jbyteArray key,
                                                                       jint keyLength, jbyteArray text,
                                                                       jint textLength) {
    return RunOperation(Publish::statusAndMessage, [&] {
        const ArgumentBuffer keyBytes(env, key, keyLength);
        // The text is only read: in place, up to its first zero byte, and let go of once decoded,
        // so that it is pinned for the decoding pass only, not through the cipher's.
        ArrayView cipherText(env, text, textLength);
        return vexo::SymDecrypt(
            keyBytes.bytes(), keyBytes.size(),
            vexo::TextArgument(reinterpret_cast<const char*>(cipherText.bytes()), cipherText.size()),
            State().symDecryptedData, [&] { cipherText.Release(); });
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetSymEncryptedData(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&] { return HandOverToJava(env, State().symEncryptedData); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetSymDecryptedData(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&] { return HandOverToJava(env, State().symDecryptedData); });
}

}  // extern "C"
