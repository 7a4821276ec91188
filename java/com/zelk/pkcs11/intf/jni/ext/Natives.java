package com.zelk.pkcs11.intf.jni.ext;

/**
 * Natives of VEXOPKCS11JNIV3 beyond those of {@link com.zelk.pkcs11.intf.jni.lib}, for the API in
 * {@code com.zelk.pkcs11.api} and the {@code vexo} tool.
 *
 * <p>They share the library's one state and run under the same process-wide lock as the natives of
 * {@code lib}; an operation here reports its status and message as an operation of {@code lib} does,
 * so {@link com.zelk.pkcs11.intf.jni.lib#jniGetErrorCode()} and
 * {@link com.zelk.pkcs11.intf.jni.lib#jniGetErrorMsg()} read them. Arguments are passed as in
 * {@code lib}: a byte array with its length.
 */
public final class Natives {
    static {
        System.loadLibrary("VEXOPKCS11JNIV3");
    }

    private Natives() {}

    // Certificate selection: the card's own failure, told apart from a card without a certificate.

    /**
     * The Cryptoki return value ({@code CKR_...}) with which the card or its driver failed during
     * the last {@link com.zelk.pkcs11.intf.jni.lib#jniSelectCert(int)} on a hardware token: the
     * first such answer while the token's certificates and keys were listed and read, for example
     * {@code 0x32} ({@code CKR_DEVICE_REMOVED}) or {@code 0x30} ({@code CKR_DEVICE_ERROR}). 0 when
     * the card answered every call, when the last selection was on the software token, and before
     * any selection.
     *
     * <p>The selection keeps its own status: a card that fails part-way through its certificates
     * still gives 32769 "No Cert!!" when nothing suitable was read (or 36899 when the certificates
     * could not be listed at all); this value tells that failure from a card that holds no
     * certificate of the kind. Answers about one object only (an attribute that is sensitive, not
     * of that object, or too large) are no card failure.
     *
     * <p>A kept value: it may be read any number of times until the next selection. It sets no
     * status or message ({@code jniGetErrorCode} and {@code jniGetErrorMsg} keep those of the last
     * operation).
     *
     * @return the card's failure as an unsigned 32-bit value, or 0
     */
    public static native long jniGetSelectCardFailure();
}
