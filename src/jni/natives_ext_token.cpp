// Tokens and certificates: the driver module by name, the token listing and choice, the certificate
// listing and the selection by key.
#include <jni.h>

#include <string_view>
#include <vector>

#include "com_zelk_pkcs11_intf_jni_ext_Natives.h"

#include "jni/jni_marshal.hpp"
#include "jni/native_call.hpp"
#include "jni/record_lines.hpp"
#include "main/token/cert_choice.hpp"
#include "main/token/cert_listing.hpp"
#include "main/token/driver_module.hpp"
#include "main/token/token_listing.hpp"

using vexo::Library;
using vexo::Operation;
using vexo::jni::ArgumentBuffer;
using vexo::jni::Publish;
using vexo::jni::RecordLines;
using vexo::jni::RunOperation;
using vexo::jni::RunOperationGetter;
using vexo::jni::TextToJava;

namespace {

// Building a string_view from a null pointer is undefined, so a null text becomes an empty view
// instead. The view borrows the argument's characters and ends at their first zero byte; the
// buffer must outlive it, which is why callers keep the buffer as a named local.
std::string_view TextOf(const ArgumentBuffer& argument) {
    return argument.text() ? std::string_view(argument.text()) : std::string_view();
}

// Writes one record of eight fields for each token, so two tokens give two records. Fields are
// passed without names, which makes their order the format: swapping or inserting one shifts what
// a reader finds at each position.
RecordLines TokenLines(const std::vector<vexo::ListedToken>& tokens) {
    RecordLines lines;
    for (const vexo::ListedToken& token : tokens) {
        lines.Field(token.slotId).Field(token.label).Field(token.serial).Field(token.manufacturer);
        lines.Field(token.model).Field(token.loginRequired).Field(token.current).Field(token.initialized).EndRecord();
    }
    return lines;
}

// The same scheme as TokenLines with sixteen fields a record, from label to privateKeyFound. The
// order is again the format, so a change here has to be matched where the records are read.
RecordLines CertLines(const std::vector<vexo::ListedCert>& certs) {
    RecordLines lines;
    for (const vexo::ListedCert& cert : certs) {
        lines.Field(cert.label).Field(cert.idHex).Field(cert.readable).Field(cert.certText);
        lines.Field(cert.subject).Field(cert.issuer).Field(cert.serial).Field(cert.notBefore).Field(cert.notAfter);
        lines.Field(cert.keyType).Field(cert.keyUsage).Field(cert.signing).Field(cert.encryption);
        lines.Field(cert.sha1).Field(cert.sha256).Field(cert.privateKeyFound).EndRecord();
    }
    return lines;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_useDriverModule(JNIEnv* env, jclass, jbyteArray module,
                                                                                 jint moduleLength) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        const ArgumentBuffer name(env, module, moduleLength);
        // The name is passed as a view of the local buffer, with a missing text arriving as an
        // empty name.
        return vexo::UseDriverModule(op, TextOf(name), lib.token.settings, lib.results.sdaFields);
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_listTokens(JNIEnv* env, jclass) {
    // Runs as an operation although it returns an array, so status and message are published too.
    // A failure yields empty text, and the status is what marks it as a failure.
    return RunOperationGetter<jbyteArray>(Publish::statusAndMessage, [&](Library& lib, Operation& op, jbyteArray& out) {
        std::vector<vexo::ListedToken> tokens;
        const int result = vexo::ListDriverTokens(op, lib.token.card, tokens);
        // The temporary RecordLines lives until the end of this statement, so its text is still
        // there while TextToJava reads it. Keeping the chosen view in a variable first would leave
        // it dangling.
        out = TextToJava(env, result == vexo::status::ok ? TokenLines(tokens).text() : std::string_view());
        return result;
    });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_chooseToken(JNIEnv* env, jclass, jint by,
                                                                             jbyteArray wanted, jint wantedLength) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        const ArgumentBuffer text(env, wanted, wantedLength);
        // 1 means label and 2 means serial; every other number, such as 0 or 7, falls back to
        // matching either one. No value is rejected here, unlike in selectCertificate.
        const vexo::TokenKey key = by == 1   ? vexo::TokenKey::label
                                   : by == 2 ? vexo::TokenKey::serial
                                             : vexo::TokenKey::labelOrSerial;
        return vexo::ChooseToken(op, lib.token.card, lib.token.selection, key, TextOf(text));
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_listCertificates(JNIEnv* env, jclass) {
    return RunOperationGetter<jbyteArray>(Publish::statusAndMessage, [&](Library& lib, Operation& op, jbyteArray& out) {
        std::vector<vexo::ListedCert> certs;
        // The slot comes from lib.token.card, the same object that chooseToken works on, so no
        // slot is taken from Java.
        const int result = vexo::ListTokenCerts(op, lib.cryptoReady, lib.token.card.currentSlot, certs);
        out = TextToJava(env, result == vexo::status::ok ? CertLines(certs).text() : std::string_view());
        return result;
    });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_selectCertificate(JNIEnv* env, jclass, jint by,
                                                                                   jbyteArray wanted,
                                                                                   jint wantedLength) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        const ArgumentBuffer text(env, wanted, wantedLength);
        // The number is checked before it is cast to CertKey. The test relies on id and sha256
        // being the lowest and highest keys with no gaps between them; a key added outside that
        // range would be refused here. A refused number fails with noCert before any selection is
        // tried.
        if (by < static_cast<int>(vexo::CertKey::id) || by > static_cast<int>(vexo::CertKey::sha256))
            return op.Fail(vexo::status::noCert, "no such certificate key");
        return vexo::SelectCertificateBy(op, lib.cryptoReady, lib.token, static_cast<vexo::CertKey>(by), TextOf(text),
                                         lib.results.sdaFields);
    });
}

}  // extern "C"
