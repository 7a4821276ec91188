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

    /**
     * The content's length in bytes when the last check was {@link #jniCheckSignedDataFile}: the
     * content inside, or the detached content file's (kept). The checks in memory set 0: their
     * content is the caller's or is handed over.
     *
     * @return the bytes of the content, 0 before any file check
     */
    public static native long jniGetCheckedContentLength();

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

    // Files in blocks: signing, verification and enveloping from file to file in constant memory,
    // whatever the size, with the progress of the running one.

    /**
     * Signs a file into a signature file with the current token, as {@link #jniSignInForm} signs
     * data, reading it in blocks: the same form gives the same bytes as {@link #jniSignInForm} over
     * the file's content, and the default form (attached, no signed attributes, no chain) those of
     * {@link com.zelk.pkcs11.intf.jni.lib#jniSignPKCS7} (SHA-256 named with its NULL parameters). The
     * default form reads the content once (each block digested and copied in turn); the other
     * attached forms read it twice (digested, then copied and digested again) and refuse a file
     * that changed in between. The signature file appears under its name
     * only when complete (written under a temporary name beside it, then renamed). Nothing is kept.
     *
     * @param in the content file's path, in the system's file name encoding
     * @param inLength the number of bytes of {@code in} that count
     * @param out the signature file's path
     * @param outLength the number of bytes of {@code out} that count
     * @param detached leave the content out of the signed data
     * @param signedAttributes sign the CAdES-BES attributes
     * @param includeChain include the token's other certificates
     * @param pem write PEM ("PKCS7", lines of 64 characters) rather than DER
     * @return 0; the refusals of {@code jniSignPKCS7} in its order; 8002 "No File Err!" for a
     *     missing or empty file; 36865 with the crypto library's or the token's text; 36944 when
     *     the file fails or changes part-way or the output cannot be written
     */
    public static native int jniSignFileToFile(byte[] in, int inLength, byte[] out, int outLength, boolean detached,
            boolean signedAttributes, boolean includeChain, boolean pem);

    /**
     * Checks the signed data in a file signer by signer, as {@link #jniCheckSignedData} does,
     * reading it once in blocks: DER, BER with indefinite lengths, or either as PEM. The report is
     * kept for the signer getters as after {@link #jniCheckSignedData}, without content:
     * {@link #jniGetCheckedContent()} then returns an empty array.
     *
     * @param signature the signature file's path
     * @param signatureLength the number of bytes of {@code signature} that count
     * @param content where the content inside goes (written under a temporary name, renamed once
     *     whole), or null to digest it only
     * @param contentLength the number of bytes of {@code content} that count
     * @param detached the detached content's file, or null
     * @param detachedLength the number of bytes of {@code detached} that count
     * @return the statuses of {@link #jniCheckSignedData}; 8002 "No File Err!" for a file that
     *     cannot be opened; 36879 also when its certificates and signers take more than 16 MiB;
     *     36944 when a file fails or changes part-way or the content cannot be written
     */
    public static native int jniCheckSignedDataFile(byte[] signature, int signatureLength, byte[] content,
            int contentLength, byte[] detached, int detachedLength);

    /**
     * Envelopes a file for the holder of a certificate into a file, in blocks, as
     * {@code lib.jniCertEncrypt} envelopes data: PKCS#7 enveloped data with des-ede3-cbc under a
     * fresh content key. The output appears under its name only when complete. Nothing is kept.
     *
     * @param certificate the recipient's certificate, DER
     * @param certificateLength the number of bytes of {@code certificate} that count
     * @param in the content file's path
     * @param inLength the number of bytes of {@code in} that count
     * @param out the enveloped data's path
     * @param outLength the number of bytes of {@code out} that count
     * @param pem write PEM ("PKCS7") rather than DER
     * @return 0; 36900 for no certificate; 32786 for one that cannot be read; 32787 when a step of
     *     the enveloping fails; 8002 "No File Err!" for an input that cannot be opened; 36944 when
     *     it fails or changes part-way or the output cannot be written
     */
    public static native int jniEnvelopeFileToFile(byte[] certificate, int certificateLength, byte[] in, int inLength,
            byte[] out, int outLength, boolean pem);

    /**
     * The bytes the running (or last) file-to-file operation has read. Read without waiting for the
     * operation, from any thread; sets no status.
     *
     * @return the bytes read so far
     */
    public static native long jniGetFileProgressDone();

    /**
     * The bytes the running (or last) file-to-file operation reads in all (an attached signature
     * with signed attributes or the chain reads its content twice). Read without waiting; sets no status.
     *
     * @return the bytes it reads in all, 0 before the operation knows
     */
    public static native long jniGetFileProgressTotal();
}
