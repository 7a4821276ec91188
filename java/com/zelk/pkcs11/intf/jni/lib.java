package com.zelk.pkcs11.intf.jni;

/**
 * Java face of the native library VEXOPKCS11JNIV3.
 *
 * Every operation returns an int status (0 is success) and leaves its result in the library; the
 * getters hand results over as byte arrays of 8-bit text (base64, hexadecimal or fixed date and
 * name forms). jniGetErrorCode and jniGetErrorMsg report the last status and message. The natives
 * share one state; each runs whole under one process-wide lock, so calls from several threads never
 * corrupt it. An operation and the getters that read its results are still separate calls: another
 * thread's operation may replace the results in between, so a caller with several threads holds a
 * lock of its own across each operation and its getters.
 */
public class lib {
    static {
        System.loadLibrary("VEXOPKCS11JNIV3");
    }

    // Token type and driver probe; card detection, login and logout.
    public static native int jniSetTokenType(int tokenType);
    public static native int jniGetCardType();
    public static native int jniGetCardStatus();
    public static native int jniLogin(byte[] pin, int pinLength, byte[] path, int pathLength);
    public static native int jniLogout();

    // Certificate selection and the selected certificate's texts.
    public static native int jniSelectCert(int certKind);
    public static native byte[] jniGetCertFinger();
    public static native byte[] jniGetSelectedCertB64();
    public static native byte[] jniGetSelectedCertSerial();
    public static native byte[] jniGetSelectedCertSubject();
    public static native byte[] jniGetSelectedCertIssuer();
    public static native byte[] jniGetSelectedCertNotBefore();
    public static native byte[] jniGetSelectedCertNotAfter();

    // Subject directory attribute pairs.
    public static native byte[] jniGetDAVSDAField1Type();
    public static native byte[] jniGetZoRoruType();
    public static native byte[] jniGetDAVSDAField1Value();
    public static native byte[] jniGetDAVSDAField2Type();
    public static native byte[] jniGetZoRoruTailCitizenID();
    public static native byte[] jniGetDAVSDAField2Value();
    public static native byte[] jniGetCardPriSec();
    public static native byte[] jniGetDAVSDAField3Type();
    public static native byte[] jniGetZoRoruUniformOrganizationID();
    public static native byte[] jniGetDAVSDAField3Value();

    // PKCS#7 signing.
    public static native int jniSignPKCS7(byte[] data, int dataLength);
    public static native int jniSignPKCS7ByFile(byte[] path, int pathLength);
    public static native byte[] jniGetPKCS7Data();

    // GPKI card data.
    public static native byte[] jniGetGPKICardNo();
    public static native int jnireadGPKIUserData(byte[] first, int firstLength, byte[] second, int secondLength);
    public static native byte[] jnigetGPKIUserData();

    // PKCS#7 verification and the signer's texts.
    public static native int jniVerifyPKCS7(byte[] base64SignedData, int length);
    public static native byte[] jniGetVerifiedContent();
    public static native byte[] jniGetVerifiedCertB64();
    public static native byte[] jniGetVerifiedCertSerial();
    public static native byte[] jniGetVerifiedCertSubject();
    public static native byte[] jniGetVerifiedCertIssuer();
    public static native byte[] jniGetVerifiedCertNotBefore();
    public static native byte[] jniGetVerifiedCertNotAfter();

    // Enveloping for a recipient certificate.
    public static native int jniCertEncrypt(byte[] base64Cert, int certLength, byte[] data, int dataLength);
    public static native byte[] jniGetCertEncryptedData();

    // SHA-1 digest and triple DES.
    public static native int jniHash(byte[] data, int dataLength, int unused);
    public static native int jniHashFile(byte[] path, int pathLength, int unused);
    public static native byte[] jniGetHashedData();
    public static native int jniSymEncrypt(byte[] key, int keyLength, byte[] data, int dataLength);
    public static native int jniSymDecrypt(byte[] key, int keyLength, byte[] base64Text, int textLength);
    public static native byte[] jniGetSymEncryptedData();
    public static native byte[] jniGetSymDecryptedData();

    // Status and message of the last operation.
    public static native int jniGetErrorCode();
    public static native byte[] jniGetErrorMsg();
}
