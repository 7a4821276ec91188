// File-to-file signing, verification and enveloping in blocks, and the progress of the running one.
#include <jni.h>

#include "com_zelk_pkcs11_intf_jni_ext_Natives.h"

#include "jni/file_progress.hpp"
#include "jni/jni_marshal.hpp"
#include "jni/native_call.hpp"
#include "main/pkcs7/envelope_stream.hpp"
#include "main/pkcs7/sign_stream.hpp"
#include "main/pkcs7/signed_data_stream.hpp"
#include "main/token/current_signer.hpp"

using vexo::FileForm;
using vexo::Library;
using vexo::Operation;
using vexo::jni::ArgumentBuffer;
using vexo::jni::FileProgress;
using vexo::jni::Publish;
using vexo::jni::RunOperation;

namespace {

// Only JNI_TRUE selects PEM; any other value gives DER. The signing and enveloping natives use it
// for their output, while the checking native takes no such flag.
FileForm FormOf(jboolean pem) {
    return pem == JNI_TRUE ? FileForm::pem : FileForm::der;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniSignFileToFile(
    JNIEnv* env, jclass, jbyteArray in, jint inLength, jbyteArray out, jint outLength, jboolean detached,
    jboolean signedAttributes, jboolean includeChain, jboolean pem) {
    // The signature goes to the file named by out and nothing is put in lib.results, so the status
    // is all that the caller gets back and no getter follows.
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        const ArgumentBuffer inPath(env, in, inLength);
        const ArgumentBuffer outPath(env, out, outLength);
        // FormOf in this file maps the pem flag alone, so the three signature flags are set one by
        // one, again with only JNI_TRUE counting as set.
        vexo::SignatureForm form;
        form.detached = detached == JNI_TRUE;
        form.signedAttributes = signedAttributes == JNI_TRUE;
        form.includeChain = includeChain == JNI_TRUE;
        // FileProgress() gives the counters that the two progress natives below load, which is how
        // another thread can follow this call while it is still running.
        return vexo::SignFileToFile(op, vexo::CurrentSigner(lib.cryptoReady, lib.token), inPath.text(), outPath.text(),
                                    form, FormOf(pem), FileProgress());
    });
}

// Takes three paths and no arrays of content. The report lands in the same signedDataReport field
// that the in-memory checks fill, so the signer getters serve this native as well.
JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniCheckSignedDataFile(
    JNIEnv* env, jclass, jbyteArray signature, jint signatureLength, jbyteArray content, jint contentLength,
    jbyteArray detached, jint detachedLength) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        const ArgumentBuffer signaturePath(env, signature, signatureLength);
        const ArgumentBuffer contentPath(env, content, contentLength);
        const ArgumentBuffer detachedPath(env, detached, detachedLength);
        vexo::SignedDataReport report;
        const int result = vexo::CheckSignedDataFile(op, lib.cryptoReady, signaturePath.text(), contentPath.text(),
                                                     detachedPath.text(), FileProgress(), report);
        // A result other than ok leaves the previous report in place. The getters would then still
        // describe the earlier check, so the status has to be read first.
        if (result == vexo::status::ok) lib.results.signedDataReport = std::move(report);
        return result;
    });
}

JNIEXPORT jint JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniEnvelopeFileToFile(
    JNIEnv* env, jclass, jbyteArray certificate, jint certificateLength, jbyteArray in, jint inLength, jbyteArray out,
    jint outLength, jboolean pem) {
    return RunOperation(Publish::statusAndMessage, [&](Library& lib, Operation& op) {
        // The certificate is passed on as bytes with a size, so zero bytes inside it do not cut it
        // short; the two paths go as zero-terminated text.
        const ArgumentBuffer cert(env, certificate, certificateLength);
        const ArgumentBuffer inPath(env, in, inLength);
        const ArgumentBuffer outPath(env, out, outLength);
        return vexo::EnvelopeFileToFile(op, lib.certs, cert.bytes(), cert.size(), inPath.text(), outPath.text(),
                                        FormOf(pem), FileProgress());
    });
}

// Read without the natives' lock, which the running operation holds.
JNIEXPORT jlong JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniGetFileProgressDone(JNIEnv*, jclass) {
    // A relaxed load is atomic but orders nothing around it, so this number says nothing about
    // whether other results of the operation are ready.
    return static_cast<jlong>(FileProgress().done.load(std::memory_order_relaxed));
}

// Also read without the lock. Done and total come from two separate calls, so the pair may belong
// to different moments, or even to two operations if a new one started in between.
JNIEXPORT jlong JNICALL Java_com_zelk_pkcs11_intf_jni_ext_Natives_jniGetFileProgressTotal(JNIEnv*, jclass) {
    return static_cast<jlong>(FileProgress().total.load(std::memory_order_relaxed));
}

}  // extern "C"
