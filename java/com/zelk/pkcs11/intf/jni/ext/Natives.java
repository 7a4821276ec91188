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
        // java.library.path first, as System.loadLibrary; else the build the jar carries for this platform.
        com.zelk.pkcs11.intf.jni.loading.NativeLibraryLoader.load();
    }

    private Natives() {}

    // Tokens and certificates: listing, choosing the token, selecting a certificate by key, naming
    // the driver module.

    /**
     * {@code lib.jniSetTokenType(2)} with one driver module instead of the built-in list: a path
     * (or a name the system loader looks up). Card detection ({@code lib.jniGetCardStatus()}) then
     * tries this module only. Its card type is that of its file name: 2 or 1 for the built-in names,
     * 3 for any other.
     *
     * @param module the module's path, in the system's file name encoding
     * @param moduleLength the number of bytes of {@code module} to use
     * @return 0 when the module loads; 8001 "No PATH Pkcs11 driver!" when it does not, or when the
     *     name is empty, holds a ',' or is longer than 255 bytes (then nothing is recorded)
     */
    public static native int useDriverModule(byte[] module, int moduleLength);

    /**
     * The tokens in the slots card detection listed: one line per token (slots without a token
     * left out), each line the fields below separated by a tab; a tab, line end or backslash inside
     * a field is written {@code \t}, {@code \n}, {@code \r} or {@code \\}. Fields: slot ID
     * (decimal), label, serial, manufacturer, model, login required ({@code 1}/{@code 0}), the
     * token the library works with ({@code 1}/{@code 0}), initialised ({@code 1}/{@code 0}). Handed over, nothing is kept.
     *
     * @return the lines as UTF-8 text (empty on failure); the status is 0, or 36898 "no slot!!"
     *     before detection or after a logout
     */
    public static native byte[] listTokens();

    /**
     * Makes another token of the loaded driver the library's token, in place of the one detection
     * chose (the first listed); the certificate selection is emptied, as by detection. Call it after
     * {@code lib.jniGetCardStatus()} and before the login.
     *
     * @param by 1 the label, 2 the serial, 3 the label, else the serial
     * @param wanted the label or serial, exactly as listed
     * @param wantedLength the number of bytes of {@code wanted} to use
     * @return 0; 36869 with a message naming what was looked for and the tokens there are; 36898
     *     "no slot!!" before detection
     */
    public static native int chooseToken(int by, byte[] wanted, int wantedLength);

    /**
     * The certificates of the library's token, read from it without a login: one line per
     * certificate object, fields separated by a tab and escaped as in {@link #listTokens()}. Fields:
     * label, ID (lower-case hex), readable ({@code 1}/{@code 0}: a value that cannot be read or
     * parsed leaves the rest empty), base64 DER, subject, issuer, serial (upper-case hex), not
     * before, not after (the forms of {@code lib.jniGetSelectedCert*}), key type ({@code RSA},
     * {@code EC}, ...), key usage (RFC 5280 bit names, comma-separated), fits signing
     * ({@code 1}/{@code 0}, the rule of {@code lib.jniSelectCert(1)}), fits encryption, SHA-1 and
     * SHA-256 fingerprint (upper-case hex of the DER's digest), private key with the same ID
     * visible ({@code 1}/{@code 0}; cards that hide private objects show their keys only after the
     * login). Handed over, nothing is kept.
     *
     * @return the lines as UTF-8 text (empty on failure); the status is 0; 36898 "No init
     *     crypto!!" or "no slot!!" before detection; 36899 with the token layer's reason when the
     *     token's objects cannot be listed or read (nothing is listed then)
     */
    public static native byte[] listCertificates();

    /**
     * {@code lib.jniSelectCert} by a key instead of a kind: selects the one certificate of the
     * library's token with that key and its RSA private key (needs the login on cards that hide
     * private objects). Afterwards the selected-certificate getters of {@code lib} and the signing
     * natives work on it exactly as after {@code jniSelectCert}; their texts are kept.
     *
     * @param by 1 ID, 2 label, 3 certificate serial, 4 SHA-1 fingerprint, 5 SHA-256 fingerprint
     * @param wanted the key: hex for all but the label (either case, ':' between bytes allowed),
     *     the label exactly
     * @param wantedLength the number of bytes of {@code wanted} to use
     * @return 0; 32769 with "no certificate with ID 01 on token "X"" (or more than one of them);
     *     32770 when the certificate's key is not RSA or its private key is not visible; 36899
     *     when the certificates cannot be listed; 36898 before detection or on a software token
     */
    public static native int selectCertificate(int by, byte[] wanted, int wantedLength);
}
