// PIN login and logout, on a hardware token or the PKCS#12 software token.
#include <jni.h>

#include <cstring>
#include <memory>

#include "jni/jni_marshal.hpp"
#include "main/card_detection.hpp"
#include "main/soft_token.hpp"
#include "main/token_login.hpp"
#include "state/library_state.hpp"
#include "state/status_codes.hpp"

using vexo::State;
using vexo::jni::ArgumentBuffer;

extern "C" {

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniLogin(JNIEnv* env, jclass, jbyteArray pin, jint pinLength,
                                                                  jbyteArray path, jint pathLength) {
    vexo::LibraryState& s = State();
    s.status = vexo::status::ok;
    s.message.clear();
    const ArgumentBuffer pinText(env, pin, pinLength);
    if (s.tokenType == 1) {
        const ArgumentBuffer pathText(env, path, pathLength);
        s.softTokenPath.clear();
        // A path that does not fit the field is refused rather than cut into another file's name.
        const bool fits = pathText.text() && std::strlen(pathText.text()) < s.softTokenPath.capacity;
        if (fits) s.softTokenPath.assign(pathText.text());
        s.status = vexo::SoftTokenLogin(pathText.text() ? (fits ? s.softTokenPath.c_str() : "") : nullptr,
                                        pinText.text());
    } else {
        // The login drops the token's key list, which a selection refers to.
        s.selected = std::make_unique<vexo::SelectedCert>();
        s.status = vexo::TokenLogin(pinText.text());
    }
    s.message.assign(s.opMessage.view());
    return s.status;
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniLogout(JNIEnv*, jclass) {
    vexo::LibraryState& s = State();
    s.status = vexo::status::ok;
    if (s.tokenType == 1) {
        vexo::SoftTokenReset();
        s.status = vexo::status::ok;
    } else {
        s.status = vexo::TokenLogout();
        vexo::UnloadDriver();
    }
    s.message.assign(s.opMessage.view());
    return s.status;
}

}  // extern "C"
