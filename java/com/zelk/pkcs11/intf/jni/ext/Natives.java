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

    // Verification: signed data checked signer by signer, its certificates handed out.

    /**
     * Checks CMS / PKCS#7 signed data signer by signer: each signer's RSA (PKCS#1 v1.5 or PSS)
     * signature against the certificate inside that it names, over the content directly or over
     * its signed attributes, whose message digest must match the content and whose content type,
     * when present, the content's. The signers' chains, validity and purposes are not judged; the
     * certificates inside are kept for the caller's chain building. The report is kept (read with
     * the {@code jniGetSigner...} and {@code jniGetSignedData...} getters) until the next check;
     * a failed check leaves the last report in place.
     *
     * @param signedData the signed data, DER
     * @param length the number of bytes of {@code signedData} that count
     * @param content the detached content, or null when the content is inside (a detached
     *     signature then gets the verdict "content missing" for every signer)
     * @param contentLength the number of bytes of {@code content} that count
     * @return 0 when the signed data was read and every signer checked, whatever the verdicts;
     *     36898 "No init crypto!!"; 36900 "no signed data" or "the signed data holds its own
     *     content: give no other"; 36879 "not CMS or PKCS#7 signed data"
     */
    public static native int jniCheckSignedData(byte[] signedData, int length, byte[] content, int contentLength);

    /**
     * Checks detached signed data as {@link #jniCheckSignedData} does, with the content read from a
     * file (which may be empty).
     *
     * @param signedData the signed data, DER
     * @param length the number of bytes of {@code signedData} that count
     * @param path the content file's path, in the system's file name encoding
     * @param pathLength the number of bytes of {@code path} that count
     * @return the statuses of {@link #jniCheckSignedData}, and 8002 "No File Err!" for a file that
     *     cannot be read
     */
    public static native int jniCheckSignedDataWithContentFile(byte[] signedData, int length, byte[] path,
            int pathLength);

    /**
     * The number of signers of the last check (kept).
     *
     * @return the number of signers, 0 before any check
     */
    public static native int jniGetSignerCount();

    /**
     * A signer's verdict (kept).
     *
     * @param index the signer, from 0, in the order of the signed data
     * @return 0 valid, 1 bad signature, 2 unsupported algorithm or form, 3 content missing (detached
     *     signature without content), 4 the signer's certificate is not inside; -1 for no such signer
     */
    public static native int jniGetSignerVerdict(int index);

    /**
     * A signer's verdict in words, e.g. "unsupported signature algorithm ecdsa-with-SHA256" (kept).
     *
     * @param index the signer, from 0
     * @return the reason as UTF-8 text; empty for a valid signer or no such signer
     */
    public static native byte[] jniGetSignerReason(int index);

    /**
     * A signer's certificate (kept).
     *
     * @param index the signer, from 0
     * @return its DER encoding; empty when it is not inside the signed data, or for no such signer
     */
    public static native byte[] jniGetSignerCertificate(int index);

    /**
     * A signer's subject text, in the form of the library's certificate texts (kept).
     *
     * @param index the signer, from 0
     * @return the text, e.g. {@code C=KR,O=Vexo Test,CN=Test Signer}; empty without a certificate
     */
    public static native byte[] jniGetSignerSubject(int index);

    /**
     * A signer's issuer text (kept).
     *
     * @param index the signer, from 0
     * @return the text; empty without a certificate
     */
    public static native byte[] jniGetSignerIssuer(int index);

    /**
     * A signer's certificate serial in upper-case hexadecimal (kept).
     *
     * @param index the signer, from 0
     * @return the text; empty without a certificate
     */
    public static native byte[] jniGetSignerSerial(int index);

    /**
     * The number of subject directory attribute pairs of a signer's certificate (kept).
     *
     * @param index the signer, from 0
     * @return 0 to 3; 0 without a certificate or for no such signer
     */
    public static native int jniGetSignerAttributeCount(int index);

    /**
     * One subject directory attribute of a signer's certificate, in the form of the library's
     * attribute texts (kept).
     *
     * @param index the signer, from 0
     * @param pair the pair, from 0, in the certificate's order
     * @param value true for the value, false for the type
     * @return the text; empty for no such pair
     */
    public static native byte[] jniGetSignerAttribute(int index, int pair, boolean value);

    /**
     * A signer's signed signing time (kept).
     *
     * @param index the signer, from 0
     * @return ISO 8601 in UTC, {@code 2026-12-25T10:00:00Z}; empty when the signer signed none
     */
    public static native byte[] jniGetSignerSigningTime(int index);

    /**
     * The number of certificates inside the signed data of the last check (kept).
     *
     * @return the number of certificates
     */
    public static native int jniGetSignedDataCertificateCount();

    /**
     * A certificate inside the signed data of the last check, signers' and others alike (kept).
     *
     * @param index the certificate, from 0, in the order of the signed data
     * @return its DER encoding; empty for no such certificate
     */
    public static native byte[] jniGetSignedDataCertificate(int index);

    /**
     * Whether the signed data of the last check is detached (kept).
     *
     * @return 1 when its content is not inside, 0 when it is (or before any check)
     */
    public static native int jniGetSignedDataDetached();

    /**
     * The content inside the signed data of the last check, handed over once: a second call
     * returns an empty array. Detached signed data gives none.
     *
     * @return the content bytes
     */
    public static native byte[] jniGetCheckedContent();

    // Signing forms: detached, with the CAdES-BES signed attributes, with the token's chain.

    /**
     * Signs data with the current token, as {@link com.zelk.pkcs11.intf.jni.lib#jniSignPKCS7} does
     * (the same calling order, refusals and key on the card), in a chosen form of CMS signed data:
     * one signer, SHA-256, the signer certificate inside. The result is handed over by
     * {@link #jniGetFormSignedData()}.
     *
     * @param data the content
     * @param length the number of bytes of {@code data} that count
     * @param detached leave the content out of the signed data
     * @param signedAttributes sign the CAdES-BES attributes (content type, message digest, signing
     *     time, ESS signing-certificate-v2) rather than the content's digest alone
     * @param includeChain include the token's other certificates (a PKCS#12 file's chain; a card
     *     adds none)
     * @return 0; the refusals of {@code jniSignPKCS7} (36898, 36900, 32769, 32877, 32879, 36930);
     *     36865 with the crypto library's or the token's error text when a step of the signature fails
     */
    public static native int jniSignInForm(byte[] data, int length, boolean detached, boolean signedAttributes,
            boolean includeChain);

    /**
     * Signs the whole content of a file, as {@link #jniSignInForm} signs data.
     *
     * @param path the file's path, in the system's file name encoding
     * @param length the number of bytes of {@code path} that count
     * @param detached leave the content out of the signed data
     * @param signedAttributes sign the CAdES-BES attributes
     * @param includeChain include the token's other certificates
     * @return the statuses of {@link #jniSignInForm}; 8002 "No File Err!" for a missing or empty
     *     file, 36930 "File too large Err!" before it is read
     */
    public static native int jniSignFileInForm(byte[] path, int length, boolean detached, boolean signedAttributes,
            boolean includeChain);

    /**
     * The signed data of the last successful {@link #jniSignInForm} or {@link #jniSignFileInForm},
     * handed over once: a second call returns an empty array.
     *
     * @return the DER of the signed data
     */
    public static native byte[] jniGetFormSignedData();
}
