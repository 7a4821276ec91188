// The signer-by-signer check of signed data and the getters of its report.
#include <jni.h>

#include <string>
#include <vector>

#include "com_zelk_pkcs11_intf_jni_ext_Natives.h"

#include "jni/jni_marshal.hpp"
#include "jni/native_call.hpp"
#include "main/pkcs7/signed_data_check.hpp"

using vexo::Library;
using vexo::Operation;
using vexo::SignedDataReport;
using vexo::SignerReport;
using vexo::jni::ArgumentBuffer;
using vexo::jni::ArrayView;
using vexo::jni::BytesToJava;
using vexo::jni::Publish;
using vexo::jni::RunGetter;
using vexo::jni::RunOperation;
using vexo::jni::TextToJava;

namespace {

// The signer at index of the last report, or none.
const SignerReport* SignerAt(const Library& lib, jint index) {
    const auto& signers = lib.results.signedDataReport.signers;
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // number. With two signers, 0 and 1 pass, while -1 and 2 give null.
    if (index < 0 || static_cast<std::size_t>(index) >= signers.size()) return nullptr;
    // The pointer leads into the stored report, which the next successful check replaces. Use it
    // only inside the getter call that asked for it and do not keep it.
    return &signers[static_cast<std::size_t>(index)];
}

// Replaces the stored report as a whole, and only on ok, so signers, certificates and content
// always come from one check. After a failure the getters still answer from the earlier report.
int KeepReport(int result, SignedDataReport&& report, Library& lib) {
    if (result == vexo::status::ok) lib.results.signedDataReport = std::move(report);
    return result;
}

// Shared body of the text getters: it finds the signer and lets field pick one string of it. An
// index without a signer gives empty text, which looks the same as an empty field, so callers
// should stay below jniGetSignerCount.
template <typename Field>
jbyteArray SignerText(JNIEnv* env, jint index, Field field) {
    return RunGetter<jbyteArray>([&](Library& lib) {
        const SignerReport* signer = SignerAt(lib, index);
        return TextToJava(env, signer ? std::string_view(field(*signer)) : std::string_view());
    });
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniCheckSignedData(JNIEnv* env, jclass,
                                                                                    jbyteArray signedData, jint length,
                                                                                    jbyteArray content,
                                                                                    jint contentLength) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        SignedDataReport report;
        // Declared outside the block so that it survives it: both arrays are released at the
        // closing brace, before the report is stored.
        int result;
        {
            // Both are only read: in place, for the one decoding and digest pass.
            const ArrayView der(env, signedData, length);
            const ArrayView given(env, content, contentLength);
            // Only borrows the bytes of given, so it must not be used after that view ends.
            const vexo::DetachedContent detached{given.bytes(), given.size()};
            // Whether content was supplied is decided by the pointer and not by the length: null
            // bytes pass a null pointer, meaning no separate content, while a non-null pointer is
            // passed on even with size 0.
            result = vexo::CheckSignedData(op, lib.cryptoReady, der.bytes(), der.size(),
                                           given.bytes() ? &detached : nullptr, report);
        }
        return KeepReport(result, std::move(report), lib);
    });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniCheckSignedDataWithContentFile(
    JNIEnv* env, jclass, jbyteArray signedData, jint length, jbyteArray path, jint pathLength) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        // The path is copied before the signed data is pinned, so the view below covers nothing
        // but the check itself.
        const ArgumentBuffer pathText(env, path, pathLength);
        SignedDataReport report;
        int result;
        {
            const ArrayView der(env, signedData, length);
            result = vexo::CheckSignedDataWithContentFile(op, lib.cryptoReady, der.bytes(), der.size(), pathText.text(),
                                                          report);
        }
        // Stored exactly as in jniCheckSignedData, so the getters work the same whichever native
        // made the report.
        return KeepReport(result, std::move(report), lib);
    });
}

// Gives the bound for the index of the signer getters: with a count of 3, the indexes 0 to 2 are
// valid.
JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniGetSignerCount(JNIEnv*, jclass) {
    return RunGetter<jint>(
        [&](Library& lib) { return static_cast<jint>(lib.results.signedDataReport.signers.size()); });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniGetSignerVerdict(JNIEnv*, jclass, jint index) {
    return RunGetter<jint>(
        [&](Library& lib) {
            // -1 means that there is no signer at this index. The same -1 is also passed to
            // RunGetter as its last argument, so the two should be changed together.
            const SignerReport* signer = SignerAt(lib, index);
            return signer ? static_cast<jint>(signer->verdict) : -1;
        },
        -1);
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniGetSignerReason(JNIEnv* env, jclass,
                                                                                          jint index) {
    // The lambda names a reference as its return type, because a plain lambda would return a copy
    // of the string. The other text getters below do the same.
    return SignerText(env, index, [](const SignerReport& s) -> const std::string& { return s.reason; });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniGetSignerSubject(JNIEnv* env, jclass,
                                                                                           jint index) {
    return SignerText(env, index, [](const SignerReport& s) -> const std::string& { return s.subject; });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniGetSignerIssuer(JNIEnv* env, jclass,
                                                                                          jint index) {
    return SignerText(env, index, [](const SignerReport& s) -> const std::string& { return s.issuer; });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniGetSignerSerial(JNIEnv* env, jclass,
                                                                                          jint index) {
    return SignerText(env, index, [](const SignerReport& s) -> const std::string& { return s.serial; });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniGetSignerSigningTime(JNIEnv* env, jclass,
                                                                                               jint index) {
    return SignerText(env, index, [](const SignerReport& s) -> const std::string& { return s.signingTime; });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniGetSignerAttributeCount(JNIEnv*, jclass,
                                                                                            jint index) {
    // 0 covers both a signer without attributes and an index without a signer.
    return RunGetter<jint>([&](Library& lib) {
        const SignerReport* signer = SignerAt(lib, index);
        return signer ? static_cast<jint>(signer->directoryAttributes.size()) : 0;
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniGetSignerAttribute(JNIEnv* env, jclass,
                                                                                             jint index, jint pair,
                                                                                             jboolean value) {
    return RunGetter<jbyteArray>([&](Library& lib) {
        const SignerReport* signer = SignerAt(lib, index);
        // The order of the tests matters: the signer must be known to exist before its attributes
        // are counted, and pair must be non-negative before the cast. With three attributes, pair
        // 2 passes and pair 3 gives empty text.
        const bool inRange = signer && pair >= 0 && static_cast<std::size_t>(pair) < signer->directoryAttributes.size();
        if (!inRange) return TextToJava(env, std::string_view());
        const auto& attribute = signer->directoryAttributes[static_cast<std::size_t>(pair)];
        // One native serves both halves of a pair: JNI_TRUE returns the second, any other value
        // the first.
        return TextToJava(env, value == JNI_TRUE ? attribute.second : attribute.first);
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniGetSignerCertificate(JNIEnv* env, jclass,
                                                                                               jint index) {
    return RunGetter<jbyteArray>([&](Library& lib) {
        const SignerReport* signer = SignerAt(lib, index);
        // The two arms differ in kind, so the expression yields a temporary vector: a copy of the
        // certificate, or an empty one for an unknown index. It lasts until BytesToJava has
        // returned.
        return BytesToJava(env, signer ? signer->certificate : std::vector<unsigned char>());
    });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniGetSignedDataCertificateCount(JNIEnv*, jclass) {
    // Counts the certificates of the whole report, which is a separate list from the signers, so
    // the two counts need not agree.
    return RunGetter<jint>(
        [&](Library& lib) { return static_cast<jint>(lib.results.signedDataReport.certificates.size()); });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniGetSignedDataCertificate(JNIEnv* env, jclass,
                                                                                                   jint index) {
    return RunGetter<jbyteArray>([&](Library& lib) {
        const auto& certificates = lib.results.signedDataReport.certificates;
        // The index runs over the report's own certificate list. Certificate 0 need not belong to
        // signer 0; jniGetSignerCertificate answers that question. Out of range gives an empty
        // array.
        const bool inRange = index >= 0 && static_cast<std::size_t>(index) < certificates.size();
        return BytesToJava(env, inRange ? certificates[static_cast<std::size_t>(index)] : std::vector<unsigned char>());
    });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniGetSignedDataDetached(JNIEnv*, jclass) {
    return RunGetter<jint>([&](Library& lib) { return lib.results.signedDataReport.detached ? 1 : 0; });
}

JNIEXPORT jbyteArray JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniGetCheckedContent(JNIEnv* env, jclass) {
    return RunGetter<jbyteArray>([&](Library& lib) {
        // The content is marked as plaintext for the hand-over, unlike the signature in
        // jniGetFormSignedData, which goes as ordinary.
        return vexo::jni::HandOverToJava(env, lib.results.signedDataReport.content, vexo::TextKind::plaintext);
    });
}

}  // extern "C"
