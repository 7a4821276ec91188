// GPKI card data: the card number, and the user data read through the card library.
#include <jni.h>

#include "com_zelk_pkcs11_intf_jni_lib.h"

#include "jni/jni_marshal.hpp"
#include "jni/native_call.hpp"
#include "main/gpki/gpki_card_number.hpp"
#include "main/gpki/gpki_user_data.hpp"

using vexo::Library;
using vexo::Operation;
using vexo::jni::ArgumentBuffer;
using vexo::jni::Publish;
using vexo::jni::RunGetter;
using vexo::jni::RunOperation;
using vexo::jni::RunOperationGetter;
using vexo::jni::TextToJava;

extern "C" {

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetGPKICardNo(JNIEnv* env, jclass) {
    return RunOperationGetter<jbyteArray>(Publish::statusAndMessage,
                                          [&](Library& lib, Operation& op, jbyteArray& array) {
                                              vexo::GpkiCardNumber number;
                                              const int result = vexo::GetPKICardNo(op, lib.token.card, number);
                                              array = TextToJava(env, number.view());
                                              return result;
                                          });
}

// On a card of type 1 status and message take the card library's result and an empty text; on
// any other card the read does not run and both stay as they were.
JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jnireadGPKIUserData(JNIEnv* env, jclass, jbyteArray first,
                                                                             jint firstLength, jbyteArray second,
                                                                             jint secondLength) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        const ArgumentBuffer firstText(env, first, firstLength);
        const ArgumentBuffer secondText(env, second, secondLength);
        return vexo::ReadGPKIUserData(op, lib.token.card.cardType, firstText.text(), secondText.text(),
                                      lib.results.gpkiUserData);
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jnigetGPKIUserData(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&](Library& lib) {
        return TextToJava(env, vexo::GPKIUserDataText(lib.token.card.cardType, lib.results.gpkiUserData));
    });
}

}  // extern "C"
