package com.zelk.pkcs11.api;

import java.util.Locale;
import java.util.Objects;

/**
 * Names one certificate of a token for {@link HardwareToken#select(CertificateSelector)}: by its
 * object ID, its label, its serial or a fingerprint of its DER encoding. Hexadecimal values may be
 * in either case and have ':' between bytes.
 *
 * @param key what the value is
 * @param value the ID, label, serial or fingerprint
 */
public record CertificateSelector(Key key, String value) {
    /** What a selector names a certificate by; the codes are those of the library. */
    public enum Key {
        /** The object's CKA_ID, hexadecimal. */
        ID(1, "ID"),
        /** The object's label, exactly. */
        LABEL(2, "label"),
        /** The certificate's serial number, hexadecimal. */
        SERIAL(3, "serial"),
        /** The SHA-1 of the certificate's DER, hexadecimal. */
        SHA1(4, "SHA-1 fingerprint"),
        /** The SHA-256 of the certificate's DER, hexadecimal. */
        SHA256(5, "SHA-256 fingerprint");

        final int code;
        final String description;

        Key(int code, String description) {
            this.code = code;
            this.description = description;
        }
    }

    /**
     * Checks the value.
     *
     * @param key what the value is
     * @param value the value; hexadecimal for all keys but the label
     * @throws IllegalArgumentException an empty value, or a hexadecimal one with other characters
     */
    public CertificateSelector {
        Objects.requireNonNull(key, "key");
        Objects.requireNonNull(value, "value");
        if (value.isEmpty()) throw new IllegalArgumentException("an empty " + key.description);
        if (key != Key.LABEL && !value.replace(":", "").matches("[0-9A-Fa-f]+")) {
            throw new IllegalArgumentException("the " + key.description + " is not hexadecimal: " + value);
        }
    }

    /**
     * By object ID.
     *
     * @param hex the ID in hexadecimal, e.g. {@code 01}
     * @return the selector
     */
    public static CertificateSelector id(String hex) {
        return new CertificateSelector(Key.ID, hex);
    }

    /**
     * By label.
     *
     * @param label the object's label
     * @return the selector
     */
    public static CertificateSelector label(String label) {
        return new CertificateSelector(Key.LABEL, label);
    }

    /**
     * By certificate serial.
     *
     * @param hex the serial in hexadecimal (leading zeros do not count)
     * @return the selector
     */
    public static CertificateSelector serial(String hex) {
        return new CertificateSelector(Key.SERIAL, hex);
    }

    /**
     * By SHA-1 fingerprint.
     *
     * @param hex 40 hex digits
     * @return the selector
     */
    public static CertificateSelector sha1(String hex) {
        return new CertificateSelector(Key.SHA1, hex);
    }

    /**
     * By SHA-256 fingerprint.
     *
     * @param hex 64 hex digits
     * @return the selector
     */
    public static CertificateSelector sha256(String hex) {
        return new CertificateSelector(Key.SHA256, hex);
    }

    /**
     * By fingerprint, SHA-1 or SHA-256 by its length.
     *
     * @param hex 40 or 64 hex digits (':' between bytes allowed)
     * @return the selector
     * @throws IllegalArgumentException another length
     */
    public static CertificateSelector fingerprint(String hex) {
        int digits = hex.replace(":", "").length();
        if (digits == 40) return sha1(hex);
        if (digits == 64) return sha256(hex);
        throw new IllegalArgumentException("a fingerprint has 40 (SHA-1) or 64 (SHA-256) hex digits, not " + digits);
    }

    @Override
    public String toString() {
        return key.description + " " + (key == Key.LABEL ? "\"" + value + "\"" : value.toLowerCase(Locale.ROOT));
    }
}
