package com.zelk.pkcs11.api;

import com.zelk.pkcs11.intf.jni.lib;
import java.util.Objects;

/**
 * The library's triple DES: DES-EDE3 in CBC mode with PKCS#5 padding, keyed with the first 24 bytes
 * of the key (a shorter key is completed with zero bytes) and the library's fixed IV
 * {@code 1234567890ABCDEF} for every call, which is not carried in the ciphertext. The same as
 * {@code openssl enc -des-ede3-cbc -K KEY -iv 1234567890ABCDEF}. A fixed IV makes equal plaintexts
 * give equal ciphertexts: it serves data exchanged with peers that use this form, not new designs.
 */
public final class TripleDes {
    private TripleDes() {}

    /**
     * Encrypts.
     *
     * @param key the key bytes (the first 24 count)
     * @param data the plaintext, not empty
     * @return the ciphertext
     * @throws BadInputException empty data or key
     * @throws VexoException the library refused (status 36875)
     */
    public static byte[] encrypt(byte[] key, byte[] data) throws VexoException {
        Objects.requireNonNull(key, "key");
        Objects.requireNonNull(data, "data");
        return Library.locked(() -> {
            Library.ensureCryptoReady();
            Library.check(lib.jniSymEncrypt(key, key.length, data, data.length));
            return Library.fromBase64(lib.jniGetSymEncryptedData());
        });
    }

    /**
     * Decrypts.
     *
     * @param key the key bytes (the first 24 count)
     * @param cipherText the ciphertext, not empty
     * @return the plaintext
     * @throws BadInputException empty ciphertext or key
     * @throws VexoException the ciphertext does not decrypt with this key (status 36876)
     */
    public static byte[] decrypt(byte[] key, byte[] cipherText) throws VexoException {
        Objects.requireNonNull(key, "key");
        Objects.requireNonNull(cipherText, "cipherText");
        return Library.locked(() -> {
            Library.ensureCryptoReady();
            byte[] text = Library.base64(cipherText);
            Library.check(lib.jniSymDecrypt(key, key.length, text, text.length));
            return Library.fromBase64(lib.jniGetSymDecryptedData());
        });
    }
}
