package com.zelk.pkcs11.api;

import java.security.cert.X509Certificate;
import java.util.List;
import java.util.Optional;

/**
 * One certificate object on a token, as {@link HardwareToken#certificates()} lists it without a
 * login. The texts keep the library's forms, as {@link CertificateDetails} does.
 *
 * @param label the object's label
 * @param id the object's ID in lower-case hexadecimal (as pkcs11-tool shows it)
 * @param certificate the certificate; empty when the token's value cannot be read or parsed (then
 *     every text below is empty too)
 * @param subject the subject, as the selected certificate's text
 * @param issuer the issuer
 * @param serial the serial in upper-case hexadecimal
 * @param notBefore the start of validity, 14 digits (UTC plus eight hours)
 * @param notAfter the end of validity
 * @param keyType the public key's type: {@code RSA}, {@code EC}, ... (only RSA keys sign)
 * @param keyUsage the key usage bits by their RFC 5280 names, e.g. {@code digitalSignature}
 * @param fitsSigning the certificate passes the signing rule of {@link CertificateKind#SIGNING}
 * @param fitsEncryption the certificate passes the rule of {@link CertificateKind#ENCRYPTION}
 * @param sha1 the SHA-1 fingerprint of the DER, upper-case hexadecimal
 * @param sha256 the SHA-256 fingerprint of the DER, upper-case hexadecimal
 * @param privateKeyFound a private key with the same ID is visible on the token; cards that hide
 *     private objects (SoftHSM, most cards) show it only after the login
 */
public record TokenCertificate(String label, String id, Optional<X509Certificate> certificate, String subject,
        String issuer, String serial, String notBefore, String notAfter, String keyType, List<String> keyUsage,
        boolean fitsSigning, boolean fitsEncryption, String sha1, String sha256, boolean privateKeyFound) {
    /**
     * Makes the record; the key usage list is copied.
     *
     * @param label the object's label
     * @param id the ID in hexadecimal
     * @param certificate the certificate, if readable
     * @param subject the subject text
     * @param issuer the issuer text
     * @param serial the serial text
     * @param notBefore the start of validity
     * @param notAfter the end of validity
     * @param keyType the key type
     * @param keyUsage the key usage names
     * @param fitsSigning passes the signing rule
     * @param fitsEncryption passes the encryption rule
     * @param sha1 the SHA-1 fingerprint
     * @param sha256 the SHA-256 fingerprint
     * @param privateKeyFound a private key with the ID is visible
     */
    public TokenCertificate {
        keyUsage = List.copyOf(keyUsage);
    }

    /**
     * The selector that picks this certificate by its SHA-256 fingerprint (by its ID when it could
     * not be read).
     *
     * @return the selector
     */
    public CertificateSelector selector() {
        return sha256.isEmpty() ? CertificateSelector.id(id) : CertificateSelector.sha256(sha256);
    }
}
