// SHA-1 digests of data and files, triple-DES encryption and decryption, and their getters.
#include <jni.h>

#include "jni/jni_marshal.hpp"
#include "main/crypto/digest.hpp"
#include "main/crypto/sym_cipher.hpp"
#include "state/library_state.hpp"
#include "state/status_codes.hpp"
#include "util/whole_file.hpp"

using vexo::State;
using vexo::jni::ArgumentBuffer;
using vexo::jni::ArrayView;

extern "C" {

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniHash(JNIEnv* env, jclass, jbyteArray data,
                                                                 jint length, jint) {
    State().status = vexo::status::ok;
    int result;
    {
        // The digest only reads its data: hash the array in place rather than copying it first.
        const ArrayView view(env, data, length);
        result = vexo::HashData(view.bytes(), static_cast<std::int64_t>(view.size()));
    }
    return vexo::PublishOperationResult(result);
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniHashFile(JNIEnv* env, jclass, jbyteArray path,
                                                                     jint length, jint) {
    vexo::LibraryState& s = State();
    s.status = vexo::status::ok;
    const ArgumentBuffer pathText(env, path, length);
    const vexo::FileBytes file = vexo::LoadWholeFile(pathText.text());
    if (!file.data || file.size <= 0) {
        s.status = vexo::status::fileYieldsNoBytes;
        s.message.assign(vexo::msg::noFile);
        return s.status;
    }
    return vexo::PublishOperationResult(vexo::HashData(file.data.get(), file.size));
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetHashedData(JNIEnv* env, jclass) {
    return vexo::jni::HandOverToJava(env, State().hashedData);
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniSymEncrypt(JNIEnv* env, jclass, jbyteArray key,
                                                                       jint keyLength, jbyteArray data,
                                                                       jint dataLength) {
    State().status = vexo::status::ok;
    const ArgumentBuffer keyBytes(env, key, keyLength);
    const ArgumentBuffer dataBytes(env, data, dataLength);
    const int result = vexo::SymEncrypt(keyBytes.bytes(), keyBytes.size(), dataBytes.bytes(),
                                        static_cast<std::int64_t>(dataBytes.size()), State().symEncryptedData);
    return vexo::PublishOperationResult(result);
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniSymDecrypt(JNIEnv* env, jclass, jbyteArray key,
                                                                       jint keyLength, jbyteArray text,
                                                                       jint textLength) {
    State().status = vexo::status::ok;
    const ArgumentBuffer keyBytes(env, key, keyLength);
    const ArgumentBuffer cipherText(env, text, textLength);
    const int result = vexo::SymDecrypt(keyBytes.bytes(), keyBytes.size(), cipherText.text(),
                                        State().symDecryptedData);
    return vexo::PublishOperationResult(result);
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetSymEncryptedData(JNIEnv* env, jclass) {
    return vexo::jni::HandOverToJava(env, State().symEncryptedData);
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetSymDecryptedData(JNIEnv* env, jclass) {
    return vexo::jni::HandOverToJava(env, State().symDecryptedData);
}

}  // extern "C"
