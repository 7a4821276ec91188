// SHA-1 digests of data and files, triple-DES encryption and decryption, and their getters.
#include <jni.h>

#include <string>

#include "com_zelk_pkcs11_intf_jni_lib.h"

#include "jni/java_text_sink.hpp"
#include "jni/jni_marshal.hpp"
#include "jni/native_call.hpp"
#include "main/crypto/digest.hpp"
#include "main/crypto/sym_cipher.hpp"

using vexo::Library;
using vexo::Operation;
using vexo::jni::ArgumentBuffer;
using vexo::jni::ArrayView;
using vexo::jni::HandOverToJava;
using vexo::jni::JavaArraySource;
using vexo::jni::JavaTextSink;
using vexo::jni::KeepOnSuccess;
using vexo::jni::Publish;
using vexo::jni::RunGetter;
using vexo::jni::RunOperation;

extern "C" {

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniHash(JNIEnv* env, jclass, jbyteArray data, jint length,
                                                                 jint) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        std::string digest;
        int result;
        {
            // The digest only reads its data: hash the array in place rather than copying it
            // first. It stays pinned for no longer than the one hash pass.
            const ArrayView view(env, data, length);
            result = vexo::HashData(op, view.bytes(), static_cast<std::int64_t>(view.size()), digest);
        }
        return KeepOnSuccess(result, lib.results.storage, lib.results.hashedData, vexo::HandedText(std::move(digest)));
    });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniHashFile(JNIEnv* env, jclass, jbyteArray path, jint length,
                                                                     jint) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        const ArgumentBuffer pathText(env, path, length);
        std::string digest;
        const int result = vexo::HashFile(op, pathText.text(), digest);
        return KeepOnSuccess(result, lib.results.storage, lib.results.hashedData, vexo::HandedText(std::move(digest)));
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetHashedData(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>(
        [&](Library& lib) { return HandOverToJava(env, lib.results.storage, lib.results.hashedData); });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniSymEncrypt(JNIEnv* env, jclass, jbyteArray key,
                                                                       jint keyLength, jbyteArray data,
                                                                       jint dataLength) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        const ArgumentBuffer keyBytes(env, key, keyLength);
        // Read piece by piece as the cipher goes: pinned through the whole cipher pass, the array
        // would hold off the collector for seconds.
        const JavaArraySource dataBytes(env, data, dataLength);
        JavaTextSink text(env);
        const int result = vexo::SymEncrypt(op, lib.cryptoReady, keyBytes.bytes(), keyBytes.size(), dataBytes, text);
        return KeepOnSuccess(result, lib.results.storage, lib.results.symEncryptedData, text.Take());
    });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniSymDecrypt(JNIEnv* env, jclass, jbyteArray key,
                                                                       jint keyLength, jbyteArray text,
                                                                       jint textLength) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        const ArgumentBuffer keyBytes(env, key, keyLength);
        // Read piece by piece, twice (checked, then deciphered), up to its first zero byte: never
        // pinned, so the plaintext can be written into its Java array between the pieces.
        const JavaArraySource cipherText(env, text, textLength);
        JavaTextSink plainText(env);
        const int result =
            vexo::SymDecrypt(op, lib.cryptoReady, keyBytes.bytes(), keyBytes.size(), cipherText, plainText);
        return KeepOnSuccess(result, lib.results.storage, lib.results.symDecryptedData, plainText.Take());
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetSymEncryptedData(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>(
        [&](Library& lib) { return HandOverToJava(env, lib.results.storage, lib.results.symEncryptedData); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetSymDecryptedData(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>(
        [&](Library& lib) { return HandOverToJava(env, lib.results.storage, lib.results.symDecryptedData); });
}

}  // extern "C"
