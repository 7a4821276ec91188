package com.zelk.pkcs11.intf.jni;

/**
 * Java face of the native library VEXOPKCS11JNIV3.
 *
 * <p>Every operation returns an int status (0 is success) and leaves its result in the library; the
 * getters hand results over as byte arrays of 8-bit text (base64, upper-case hexadecimal, or fixed
 * date and name forms). {@link #jniGetErrorCode()} and {@link #jniGetErrorMsg()} report the status
 * and message of the last operation; each native below says when it sets them.
 *
 * <p>Two kinds of results: <em>kept</em> texts stay in the library and their getter returns them as
 * often as it is called; <em>handed-over</em> texts ({@link #jniGetPKCS7Data()},
 * {@link #jniGetVerifiedContent()}, {@link #jniGetCertEncryptedData()}, {@link #jniGetHashedData()},
 * {@link #jniGetSymEncryptedData()}, {@link #jniGetSymDecryptedData()}) are released by their getter,
 * so a second call returns an empty array. A getter never returns null: an empty or absent result
 * gives an empty array.
 *
 * <p>Arguments: each byte array is passed with a length n; the library copies its first n bytes (a
 * negative n counts as 0, one beyond the array as the array's length, a null array as absent). Data
 * arguments and keys are used whole, zero bytes included (a triple-DES key is its first 24 bytes);
 * text arguments (PINs, paths, base64 texts) end at their first zero byte.
 *
 * <p>Besides the codes each native lists, every operation may answer 36928 "not enough memory!!"
 * or 36929 "internal error!!"; the library's state stays consistent and the next call works.
 *
 * <p>Threads: every native runs under one process-wide lock, but an operation and the getters that
 * read its results are separate calls, so a caller that shares the class between threads holds its
 * own lock across both (the API in {@code com.zelk.pkcs11.api} does).
 *
 * <p>The native library is loaded from {@code java.library.path} when it is there, else from the
 * build the jar carries for the running platform.
 */
public class lib {
    static {
        // java.library.path first, as System.loadLibrary; else the build the jar carries for this platform.
        com.zelk.pkcs11.intf.jni.loading.NativeLibraryLoader.load();
    }

    // Token type and driver probe; card detection, login and logout.
    /**
     * Declares the token type, installs the built-in driver list
     * ({@code VEXOPKCS11V3.dll,VEXODaVARPKCS11V3.dll}), empties the subject directory attribute texts
     * and probes every driver module of the list (loaded and at once unloaded again).
     *
     * <p>Sets the status; the message only on failure.
     *
     * @param tokenType 1 for the PKCS#12 software token, any other value for a hardware token
     * @return 0 when every driver module loads; 8001 with "No %s Pkcs11 driver!" naming the first
     *     module that does not (the later ones are not probed). The token type is set either way.
     */
    public static native int jniSetTokenType(int tokenType);
    /**
     * The card type found by the last successful card detection.
     * Changes neither status nor message.
     *
     * @return 2 for the first driver ({@code VEXOPKCS11V3.dll}), 1 for the second
     *     ({@code VEXODaVARPKCS11V3.dll}, DaVAR cards), 0 before any detection
     */
    public static native int jniGetCardType();
    /**
     * Detects the card: checks through PC/SC that a reader is attached, tries the
     * driver modules in order, keeps the first that shows a token, and selects the token with the
     * first label. Any certificate selection is emptied. Does nothing for the software token.
     *
     * <p>Never changes the status; the message only when no token is found.
     *
     * @return 0 when a token was found and selected (the driver stays loaded until
     *     {@link #jniLogout()}); 1 when no driver shows a token (message "No Token!"); 2 when no
     *     reader is attached, or the token type is 1
     */
    public static native int jniGetCardStatus();
    /**
     * Logs in. Hardware token: a user login with the PIN on the token that card detection
     * selected; it empties any certificate selection, and a second login logs out and in again.
     * Software token: reads the PKCS#12 file at the path with the PIN as its password and keeps its
     * key and certificate.
     *
     * <p>Clears the message first, then sets status and message.
     *
     * @param pin the PIN or password (text)
     * @param pinLength the number of bytes of {@code pin} to use
     * @param path the PKCS#12 file's path (text; software token only, at most 1023 bytes)
     * @param pathLength the number of bytes of {@code path} to use
     * @return 0; hardware token: 36897 "PINCode Error!!" (wrong PIN), 36896 "PINCode Lock!!" (locked
     *     PIN), 36898 "no slot!!" (no card detected since the last logout), 36900 "no para login pwd!!",
     *     36870 with the token layer's text for any other failure; software token: 32868 "PKCS12 File
     *     Error!" or "PKCS12 File Path Error!" (no path, file not opened, not a regular file, not
     *     read whole, path too long), 32869 "PKCS12 PWD is NULL Error!", 32870 "PKCS12 Parse Error!"
     *     (also a file whose key derivations would hold the login for more than about ten
     *     seconds, refused before any is done), 32871 "PKCS12 PINCode Error!" (wrong
     *     password; no key or certificate is kept afterwards). Any software-token login loads the
     *     crypto library's tables, which verification and triple DES need.
     */
    public static native int jniLogin(byte[] pin, int pinLength, byte[] path, int pathLength);
    /**
     * Logs out. Hardware token: logs out and unloads the driver, so the next login needs a
     * new {@link #jniGetCardStatus()}. Software token: forgets the key and the certificate.
     *
     * <p>Sets status and message.
     *
     * @return 0; hardware token: 36898 "no slot!!" (no card detected), 36871 with the token layer's
     *     text when the token refuses (the driver is unloaded all the same)
     */
    public static native int jniLogout();

    // Certificate selection and the selected certificate's texts.
    /**
     * Selects a certificate and keeps its texts. Hardware token: among the token's
     * certificates that have their private key on the token (seen after login) and whose key usage
     * fits the kind, the one whose validity starts latest. Software token: the PKCS#12 file's
     * certificate, whatever the kind.
     *
     * <p>Sets status and message. The selected-certificate getters keep their earlier texts after a
     * failure.
     *
     * @param certKind 1 for the signing certificate, 2 for the encryption certificate
     * @return 0; 32769 "No Cert!!" (none of that kind with its key), 32770 "No privateKey or No
     *     login!!" or "No privateKey!!", 36898 "No init crypto!!" or "no slot!!", 36899 "SelectCert
     *     enumerate_certs Error!!", 32877 "No PKCS12 Cert!", 36880 "input base64X509 data error!!" or
     *     "openssl d2i_X509 error!!" (the certificate cannot be read)
     */
    public static native int jniSelectCert(int certKind);
    /**
     * The selected certificate's fingerprint: the base64 SHA-1 digest of its DER
     * encoding (28 characters), a kept text of the last successful {@link #jniSelectCert(int)}.
     * Changes neither status nor message.
     *
     * @return the fingerprint text, or an empty array
     */
    public static native byte[] jniGetCertFinger();
    /**
     * The selected certificate's DER encoding in base64, a kept text of the last successful
     * {@link #jniSelectCert(int)}. Changes neither status nor message.
     *
     * @return the base64 text, or an empty array
     */
    public static native byte[] jniGetSelectedCertB64();
    /**
     * The selected certificate's serial number in upper-case hexadecimal, a kept text of the last successful
     * {@link #jniSelectCert(int)}. Changes neither status nor message.
     *
     * @return the serial text (a leading 00 where the first byte is 0x80 or more), or an empty array
     */
    public static native byte[] jniGetSelectedCertSerial();
    /**
     * The selected certificate's subject name, a kept text of the last successful
     * {@link #jniSelectCert(int)}. Changes neither status nor message.
     *
     * @return comma-separated {@code key=value} entries (e.g. {@code C=KR,O=Org,CN=Name}), or an empty array
     */
    public static native byte[] jniGetSelectedCertSubject();
    /**
     * The selected certificate's issuer name, a kept text of the last successful
     * {@link #jniSelectCert(int)}. Changes neither status nor message.
     *
     * @return comma-separated {@code key=value} entries, or an empty array
     */
    public static native byte[] jniGetSelectedCertIssuer();
    /**
     * The selected certificate's start of validity, a kept text of the last successful
     * {@link #jniSelectCert(int)}. Changes neither status nor message.
     *
     * @return 14 digits {@code yyyyMMddHHmmss}, UTC plus eight hours, or an empty array
     */
    public static native byte[] jniGetSelectedCertNotBefore();
    /**
     * The selected certificate's end of validity, a kept text of the last successful
     * {@link #jniSelectCert(int)}. Changes neither status nor message.
     *
     * @return 14 digits {@code yyyyMMddHHmmss}, UTC plus eight hours, or an empty array
     */
    public static native byte[] jniGetSelectedCertNotAfter();

    // Subject directory attribute pairs.
    /**
     * The type of subject directory attribute pair 1 of the certificate read last
     * (selected or verified). A kept text; changes neither status nor message.
     *
     * @return the type as a dotted object identifier, or an empty array
     */
    public static native byte[] jniGetDAVSDAField1Type();
    /**
     * The value of subject directory attribute pair 1 of the certificate read last
     * (selected or verified); the same as {@link #jniGetDAVSDAField1Value()}.
     * A kept text; changes neither status nor message.
     *
     * @return the value text, or an empty array
     */
    public static native byte[] jniGetZoRoruType();
    /**
     * The value of subject directory attribute pair 1 of the certificate read last
     * (selected or verified); the same as {@link #jniGetZoRoruType()}.
     * A kept text; changes neither status nor message.
     *
     * @return the value text, or an empty array
     */
    public static native byte[] jniGetDAVSDAField1Value();
    /**
     * The type of subject directory attribute pair 2 of the certificate read last
     * (selected or verified). A kept text; changes neither status nor message.
     *
     * @return the type as a dotted object identifier, or an empty array
     */
    public static native byte[] jniGetDAVSDAField2Type();
    /**
     * The value of subject directory attribute pair 2 of the certificate read last
     * (selected or verified); the same as {@link #jniGetDAVSDAField2Value()} and {@link #jniGetCardPriSec()}.
     * A kept text; changes neither status nor message.
     *
     * @return the value text, or an empty array
     */
    public static native byte[] jniGetZoRoruTailCitizenID();
    /**
     * The value of subject directory attribute pair 2 of the certificate read last
     * (selected or verified); the same as {@link #jniGetZoRoruTailCitizenID()}.
     * A kept text; changes neither status nor message.
     *
     * @return the value text, or an empty array
     */
    public static native byte[] jniGetDAVSDAField2Value();
    /**
     * The value of subject directory attribute pair 2 of the certificate read last
     * (selected or verified); the same as {@link #jniGetZoRoruTailCitizenID()}.
     * A kept text; changes neither status nor message.
     *
     * @return the value text, or an empty array
     */
    public static native byte[] jniGetCardPriSec();
    /**
     * The type of subject directory attribute pair 3 of the certificate read last
     * (selected or verified). A kept text; changes neither status nor message.
     *
     * @return the type as a dotted object identifier, or an empty array
     */
    public static native byte[] jniGetDAVSDAField3Type();
    /**
     * The value of subject directory attribute pair 3 of the certificate read last
     * (selected or verified); the same as {@link #jniGetDAVSDAField3Value()}.
     * A kept text; changes neither status nor message.
     *
     * @return the value text, or an empty array
     */
    public static native byte[] jniGetZoRoruUniformOrganizationID();
    /**
     * The value of subject directory attribute pair 3 of the certificate read last
     * (selected or verified); the same as {@link #jniGetZoRoruUniformOrganizationID()}.
     * A kept text; changes neither status nor message.
     *
     * @return the value text, or an empty array
     */
    public static native byte[] jniGetDAVSDAField3Value();

    // PKCS#7 signing.
    /**
     * Signs data as PKCS#7 signed data: one signer, SHA-256, the signer certificate
     * inside, the content attached, no signed attributes. Software token: with the PKCS#12 file's key;
     * hardware token: with the selected certificate's key on the card. The result is handed over by
     * {@link #jniGetPKCS7Data()}.
     *
     * <p>Sets status and message.
     *
     * @param data the content (used whole, zero bytes included)
     * @param dataLength the number of bytes of {@code data} to sign
     * @return 0; 36900 "no signdata!!" or "no signdataSize!!" (no data), 32769 "No Cert or No
     *     PriveateKey!!" (hardware token without a selection, or after a new login), 36898 "No init
     *     crypto!!" or "no slot!!", 32877 "no pkcs12Cert_NoCert!!", 32879 "no pkcs12Cert_NoKey!!",
     *     36865 with the failing step's message, 36930 "signdata too large!!"
     */
    public static native int jniSignPKCS7(byte[] data, int dataLength);
    /**
     * Signs a file's whole content, as {@link #jniSignPKCS7(byte[], int)} does.
     *
     * <p>Sets status and message.
     *
     * @param path the file's path (text)
     * @param pathLength the number of bytes of {@code path} to use
     * @return 0; 8002 "No File Err!" (missing, unreadable or empty file, anything but a regular file
     *     such as a folder, device or FIFO, or a file that a read fails in or that shrinks or grows
     *     while it is read: no signature over part of a file); 36930 "File too large Err!"; otherwise
     *     the codes of {@link #jniSignPKCS7(byte[], int)}
     */
    public static native int jniSignPKCS7ByFile(byte[] path, int pathLength);
    /**
     * The last signature, handed over once: the second call returns an empty array.
     * Changes neither status nor message.
     *
     * @return the base64 text of the signed data's DER encoding, without line breaks, or an empty array
     */
    public static native byte[] jniGetPKCS7Data();

    // GPKI card data.
    /**
     * Reads the GPKI card number of the detected card from the token's information.
     * Sets status and message to those of the read.
     *
     * @return the card number text (the token's 16 serial characters); an empty array with status 0
     *     on a card of type 2, which has no number; an empty array with status 36915 "GetPKICardNo no
     *     slot!!" or "GetPKICardNo C_GetTokenInfo Error!!" when it cannot be read
     */
    public static native byte[] jniGetGPKICardNo();
    /**
     * Reads the GPKI user data through the card library {@code ICCDFCDLL.dll}, on a
     * card of type 1 only. Sets status and message (to the card library's result) on a type-1 card;
     * on any other card changes nothing.
     *
     * @param first the first text the card library is given
     * @param firstLength the number of bytes of {@code first} to use
     * @param second the second text the card library is given
     * @param secondLength the number of bytes of {@code second} to use
     * @return the card library's result; 0 on a card that is not of type 1
     */
    public static native int jnireadGPKIUserData(byte[] first, int firstLength, byte[] second, int secondLength);
    /**
     * The GPKI user data of the last read, as text. A kept result; changes
     * neither status nor message.
     *
     * @return the user data, or an empty array
     */
    public static native byte[] jnigetGPKIUserData();

    // PKCS#7 verification and the signer's texts.
    /**
     * Verifies PKCS#7 signed data with one signer and the content inside, against the
     * signer certificate it carries (the certificate's chain is not checked), and keeps the content
     * and the signer's texts. Needs the crypto library's tables (a driver load or a software-token
     * login, even a failed one, loads them).
     *
     * <p>Sets status and message. The signer getters keep their earlier texts after a failure.
     *
     * @param base64SignedData the base64 text of the signed data's DER encoding (line breaks allowed)
     * @param length the number of bytes of {@code base64SignedData} to use
     * @return 0; 36898 "No init crypto!!"; 36900 "input base64p7signdata error!!" (no text, or under
     *     2 characters); 36879 "openssl d2i_PKCS7 error!!" (not PKCS#7), "openssl
     *     PKCS7_get_signer_info error!!" (not signed data), "openssl sk_PKCS7_SIGNER_INFO_num error!!"
     *     (not exactly one signer), "openssl PKCS7_dataDecode error!!", "verify error!!" (the signature
     *     does not verify, or the content or the signer certificate is missing); 36880 "openssl d2i_X509
     *     error!!" (the signer certificate cannot be read back)
     */
    public static native int jniVerifyPKCS7(byte[] base64SignedData, int length);
    /**
     * The content of the last verified signed data, handed over once: the second
     * call returns an empty array. Changes neither status nor message.
     *
     * @return the base64 text of the content, or an empty array
     */
    public static native byte[] jniGetVerifiedContent();
    /**
     * The signer certificate's DER encoding in base64, a kept text of the last successful
     * {@link #jniVerifyPKCS7(byte[], int)}. Changes neither status nor message.
     *
     * @return the base64 text, or an empty array
     */
    public static native byte[] jniGetVerifiedCertB64();
    /**
     * The signer certificate's serial number in upper-case hexadecimal, a kept text of the last successful
     * {@link #jniVerifyPKCS7(byte[], int)}. Changes neither status nor message.
     *
     * @return the serial text (without the leading 00 rule of the selected certificate), or an empty array
     */
    public static native byte[] jniGetVerifiedCertSerial();
    /**
     * The signer certificate's subject name, a kept text of the last successful
     * {@link #jniVerifyPKCS7(byte[], int)}. Changes neither status nor message.
     *
     * @return comma-separated {@code key=value} entries, or an empty array
     */
    public static native byte[] jniGetVerifiedCertSubject();
    /**
     * The signer certificate's issuer name, a kept text of the last successful
     * {@link #jniVerifyPKCS7(byte[], int)}. Changes neither status nor message.
     *
     * @return comma-separated {@code key=value} entries, or an empty array
     */
    public static native byte[] jniGetVerifiedCertIssuer();
    /**
     * The signer certificate's start of validity, a kept text of the last successful
     * {@link #jniVerifyPKCS7(byte[], int)}. Changes neither status nor message.
     *
     * @return 14 digits {@code yyyyMMddHHmmss}, UTC plus eight hours, or an empty array
     */
    public static native byte[] jniGetVerifiedCertNotBefore();
    /**
     * The signer certificate's end of validity, a kept text of the last successful
     * {@link #jniVerifyPKCS7(byte[], int)}. Changes neither status nor message.
     *
     * @return 14 digits {@code yyyyMMddHHmmss}, UTC plus eight hours, or an empty array
     */
    public static native byte[] jniGetVerifiedCertNotAfter();

    // Enveloping for a recipient certificate.
    /**
     * Envelopes data for the holder of a certificate: PKCS#7 enveloped data, the content
     * encrypted with triple DES (CBC) under a fresh key and IV, the key encrypted with the
     * certificate's public key. Needs no token and no initialisation. The result is handed over by
     * {@link #jniGetCertEncryptedData()}.
     *
     * <p>Sets status and message.
     *
     * @param base64Cert the base64 text of the recipient certificate's DER encoding
     * @param certLength the number of bytes of {@code base64Cert} to use
     * @param data the data (used whole, zero bytes included; may be empty)
     * @param dataLength the number of bytes of {@code data} to envelope
     * @return 0; 36900 "input para error!!" (no certificate text); 32786 "openssl d2i_X509 error!!"
     *     or "openssl PKCS7_new error!!"; 36930 "encryptdata too large!!" (data of about 1.5 GiB or
     *     more, whose result could not fit one Java array, refused before it is read); 32787 with the
     *     failing step's message when the enveloping cannot be completed (for example a recipient key
     *     that cannot encrypt the content key)
     */
    public static native int jniCertEncrypt(byte[] base64Cert, int certLength, byte[] data, int dataLength);
    /**
     * The last enveloped data, handed over once: the second call returns an
     * empty array. Changes neither status nor message.
     *
     * @return the base64 text of the enveloped data's DER encoding, without line breaks, or an empty array
     */
    public static native byte[] jniGetCertEncryptedData();

    // SHA-1 digest and triple DES.
    /**
     * The SHA-1 digest of data, handed over by {@link #jniGetHashedData()}.
     *
     * <p>Sets status and message.
     *
     * @param data the data (used whole, zero bytes included)
     * @param dataLength the number of bytes of {@code data} to digest
     * @param unused accepted and without effect: the digest is always SHA-1
     * @return 0; 36900 "no hash data!!" or "no hash data Size!!" (no data, or length 0)
     */
    public static native int jniHash(byte[] data, int dataLength, int unused);
    /**
     * The SHA-1 digest of a file's whole content, handed over by
     * {@link #jniGetHashedData()}.
     *
     * <p>Sets status and message.
     *
     * @param path the file's path (text)
     * @param pathLength the number of bytes of {@code path} to use
     * @param unused accepted and without effect
     * @return 0; 8002 "No File Err!" (missing, unreadable or empty file, anything but a regular
     *     file such as a folder, device or FIFO, or a file that a read fails in or that shrinks or
     *     grows while it is read)
     */
    public static native int jniHashFile(byte[] path, int pathLength, int unused);
    /**
     * The last digest, handed over once: the second call returns an empty array.
     * Changes neither status nor message.
     *
     * @return the 28-character base64 text of the 20 digest bytes, or an empty array
     */
    public static native byte[] jniGetHashedData();
    /**
     * Triple-DES (EDE, CBC, PKCS#5 padding) encryption under the caller's key with the
     * library's fixed IV; equal data under an equal key gives equal ciphertext. Needs the crypto
     * library's tables. The result is handed over by {@link #jniGetSymEncryptedData()}.
     *
     * <p>Sets status and message.
     *
     * @param key the key: its first 24 bytes (a shorter key is completed with zero bytes)
     * @param keyLength the number of bytes of {@code key} to use
     * @param data the data (used whole, zero bytes included)
     * @param dataLength the number of bytes of {@code data} to encrypt
     * @return 0; 36898 "No init crypto!!"; 36900 "no encrypt data!!"; 36930 "encryptdata too large!!"
     *     (data of about 1.5 GiB or more, whose ciphertext text could not fit one Java array, refused
     *     before it is read); 36875 with the failing step's message
     */
    public static native int jniSymEncrypt(byte[] key, int keyLength, byte[] data, int dataLength);
    /**
     * Triple-DES decryption of a base64 ciphertext made by
     * {@link #jniSymEncrypt(byte[], int, byte[], int)} with the same key. The plaintext, as base64, is
     * handed over by {@link #jniGetSymDecryptedData()}.
     *
     * <p>Sets status and message.
     *
     * @param key the key: its first 24 bytes (a shorter key is completed with zero bytes)
     * @param keyLength the number of bytes of {@code key} to use
     * @param base64Text the base64 ciphertext (text)
     * @param textLength the number of bytes of {@code base64Text} to use
     * @return 0; 36898 "No init crypto!!"; 36900 "no decrypt data!!" or "input base64 decrypt data
     *     error!!" (the text is not base64); 36930 "decryptdata too large!!" (a plaintext whose text
     *     could not fit one Java array); 36876 with the failing step's message (a wrong key or
     *     damaged data: "openssl EVP_DecryptFinal_ex error!!")
     */
    public static native int jniSymDecrypt(byte[] key, int keyLength, byte[] base64Text, int textLength);
    /**
     * The last ciphertext, handed over once: the second call returns an empty
     * array. Changes neither status nor message.
     *
     * @return the base64 text of the ciphertext, or an empty array
     */
    public static native byte[] jniGetSymEncryptedData();
    /**
     * The last plaintext, handed over once: the second call returns an empty
     * array. Changes neither status nor message.
     *
     * @return the base64 text of the plaintext, or an empty array
     */
    public static native byte[] jniGetSymDecryptedData();

    // Status and message of the last operation.
    /**
     * The status of the last operation, as each native above says it sets it.
     *
     * @return the status, 0 before any operation
     */
    public static native int jniGetErrorCode();
    /**
     * The message of the last operation, as each native above says it sets it; empty
     * after a success of a native that sets it. A kept text.
     *
     * @return the message, or an empty array
     */
    public static native byte[] jniGetErrorMsg();
}
