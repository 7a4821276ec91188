package com.zelk.pkcs11.api;

import com.zelk.pkcs11.intf.jni.lib;
import java.io.ByteArrayInputStream;
import java.security.cert.CertificateEncodingException;
import java.security.cert.CertificateException;
import java.security.cert.CertificateFactory;
import java.security.cert.X509Certificate;
import java.util.Objects;

/** PKCS#7 verification and enveloping; neither needs a token. */
public final class Pkcs7 {
    private Pkcs7() {}

    /**
     * Verifies PKCS#7 signed data with one signer and the content inside. The signature is checked
     * against the signer certificate carried inside; that certificate's chain and validity are not
     * checked, so deciding whether to trust the signer is the caller's part.
     *
     * @param signedData the signed data, DER or PEM ({@code PKCS7}, {@code CMS} or
     *     {@code PKCS #7 SIGNED DATA} lines); input starting with a DER SEQUENCE byte (0x30) is DER
     * @return the content and the signer
     * @throws VerificationFailedException the signature does not verify, or the input is not
     *     signed data with exactly one signer and its content
     * @throws BadInputException the input is empty or neither DER nor PEM, or the signer
     *     certificate cannot be read (status 36880)
     * @throws VexoException any other failure the library reports
     */
    public static VerifiedData verify(byte[] signedData) throws VexoException {
        Objects.requireNonNull(signedData, "signedData");
        byte[] text = Library.base64(Encoded.der(signedData, "the signed data", "PKCS7", "CMS", "PKCS #7 SIGNED DATA"));
        return Library.locked(() -> {
            Library.ensureCryptoReady();
            Library.check(lib.jniVerifyPKCS7(text, text.length));
            byte[] content = Library.fromBase64(lib.jniGetVerifiedContent());
            return new VerifiedData(content, CertificateDetails.verified());
        });
    }

    /**
     * Envelopes data for the holder of a certificate: PKCS#7 enveloped data, the content
     * encrypted with triple DES under a fresh key that the certificate's public key encrypts.
     *
     * @param recipientCertificate the recipient's certificate, DER or PEM
     * @param data the data
     * @return the enveloped data, DER
     * @throws BadInputException the certificate cannot be read, or its key cannot encrypt the
     *     content key (for example an EC key)
     * @throws VexoException any other failure the library reports
     */
    public static byte[] envelope(byte[] recipientCertificate, byte[] data) throws VexoException {
        Objects.requireNonNull(recipientCertificate, "recipientCertificate");
        byte[] der = Encoded.der(recipientCertificate, "the recipient certificate", "CERTIFICATE", "X509 CERTIFICATE");
        try {
            CertificateFactory.getInstance("X.509").generateCertificate(new ByteArrayInputStream(der));
        } catch (CertificateException e) {
            throw new BadInputException("the recipient certificate cannot be read: " + e.getMessage(),
                    VexoException.NOT_CALLED, "");
        }
        return envelopeDer(der, data);
    }

    /**
     * Envelopes data for the holder of a certificate, as {@link #envelope(byte[], byte[])} does.
     *
     * @param recipient the recipient's certificate
     * @param data the data
     * @return the enveloped data, DER
     * @throws BadInputException the certificate's key cannot encrypt the content key
     * @throws VexoException any other failure the library reports
     */
    public static byte[] envelope(X509Certificate recipient, byte[] data) throws VexoException {
        Objects.requireNonNull(recipient, "recipient");
        try {
            return envelopeDer(recipient.getEncoded(), data);
        } catch (CertificateEncodingException e) {
            throw new BadInputException("the recipient certificate cannot be encoded: " + e.getMessage(),
                    VexoException.NOT_CALLED, "");
        }
    }

    private static byte[] envelopeDer(byte[] certificateDer, byte[] data) throws VexoException {
        Objects.requireNonNull(data, "data");
        byte[] certificate = Library.base64(certificateDer);
        return Library.locked(() -> {
            Library.check(lib.jniCertEncrypt(certificate, certificate.length, data, data.length));
            return Library.fromBase64(lib.jniGetCertEncryptedData());
        });
    }
}
