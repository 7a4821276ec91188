// Card detection: reader check, driver search and token selection.
#include <jni.h>

#include "main/token/card_detection.hpp"

extern "C" {

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetCardStatus(JNIEnv*, jclass) {
    return vexo::DetectCard();
}

}  // extern "C"
