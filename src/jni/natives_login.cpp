// PIN login and logout, on a hardware token or the PKCS#12 software token.
#include <jni.h>

#include <cstring>
#include <memory>

#include "jni/jni_marshal.hpp"
#include "main/token/driver_session.hpp"
#include "main/token/soft_token.hpp"
#include "main/token/token_login.hpp"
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
        // A path too long for the field is not cut into another file's name: the field stays
        // empty, which no file answers to.
        if (pathText.text() && std::strlen(pathText.text()) < s.softTokenPath.capacity)
            s.softTokenPath.assign(pathText.text());
        return vexo::PublishOperationResult(
            vexo::SoftTokenLogin(pathText.text() ? s.softTokenPath.c_str() : nullptr, pinText.text()));
    }
    // The login drops the token's key list, which a selection refers to.
    s.selected = std::make_unique<vexo::SelectedCert>();
    return vexo::PublishOperationResult(vexo::TokenLogin(pinText.text()));
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_lib_jniLogout(JNIEnv*, jclass) {
    State().status = vexo::status::ok;
    if (State().tokenType == 1) {
        vexo::SoftTokenReset();
        return vexo::PublishOperationResult(vexo::status::ok);
    }
    const int result = vexo::TokenLogout();
    vexo::UnloadDriver();  // whatever the logout answered
    return vexo::PublishOperationResult(result);
}

}  // extern "C"
