// Getters of the three subject directory attribute pairs, under all their exported names.
#include <jni.h>

#include "com_zelk_pkcs11_intf_jni_lib.h"

#include "jni/jni_marshal.hpp"
#include "jni/native_call.hpp"

namespace {

// Shared body of all the getters below. The pair is numbered from 1, and value picks the value
// when true and the type when false: SdaText(env, 2, true) is the value of pair 2.
jbyteArray SdaText(JNIEnv* env, int pair, bool value) {
    return vexo::jni::RunGetter<jbyteArray>([&](vexo::Library& lib) {
        // The raw pointer is fetched anew on each call and is not kept, because the fields may be
        // replaced or absent. When there are none the answer is empty text, not a Java null.
        vexo::SdaFields* fields = lib.results.sdaFields.get();
        if (!fields) return vexo::jni::TextToJava(env, "");
        return vexo::jni::TextToJava(env, (value ? fields->value(pair) : fields->type(pair)).view());
    });
}

}  // namespace

extern "C" {

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetDAVSDAField1Type(JNIEnv* env, jclass) {
    return SdaText(env, 1, false);
}
// Despite its name this returns the value of pair 1, the same text as jniGetDAVSDAField1Value.
JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetZoRoruType(JNIEnv* env, jclass) {
    return SdaText(env, 1, true);
}
JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetDAVSDAField1Value(JNIEnv* env, jclass) {
    return SdaText(env, 1, true);
}
JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetDAVSDAField2Type(JNIEnv* env, jclass) {
    return SdaText(env, 2, false);
}
// This name, jniGetDAVSDAField2Value and jniGetCardPriSec all return the value of pair 2, so a
// change to one should be made to the others.
JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetZoRoruTailCitizenID(JNIEnv* env, jclass) {
    return SdaText(env, 2, true);
}
JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetDAVSDAField2Value(JNIEnv* env, jclass) {
    return SdaText(env, 2, true);
}
JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetCardPriSec(JNIEnv* env, jclass) {
    return SdaText(env, 2, true);
}
JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetDAVSDAField3Type(JNIEnv* env, jclass) {
    return SdaText(env, 3, false);
}
// Another name for the value of pair 3, as in jniGetDAVSDAField3Value.
JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetZoRoruUniformOrganizationID(JNIEnv* env, jclass) {
    return SdaText(env, 3, true);
}
JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniGetDAVSDAField3Value(JNIEnv* env, jclass) {
    return SdaText(env, 3, true);
}

}  // extern "C"
