// Card detection: reader check, driver search and token selection.
#include <jni.h>

#include "com_zelk_pkcs11_intf_jni_lib.h"

#include "jni/native_call.hpp"
#include "main/token/card_detection.hpp"

using vexo::Library;
using vexo::Operation;
using vexo::jni::Publish;
using vexo::jni::RunOperation;

extern "C" {

// The answer is a card status, not a status code: Java's status stays as it was.
JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetCardStatus(JNIEnv*, jclass) {
    return RunOperation(Publish::messageOnly, [](Library& lib, Operation& op) {
        return static_cast<int>(
            vexo::DetectCard(op, lib.token.settings, lib.cryptoReady, lib.token.card, lib.token.selection));
    });
}

}  // extern "C"
