package com.zelk.pkcs11.api;

import com.zelk.pkcs11.intf.jni.lib;
import java.io.ByteArrayInputStream;
import java.security.cert.CertificateException;
import java.security.cert.CertificateFactory;
import java.security.cert.X509Certificate;
import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import java.util.Optional;
import java.util.function.Supplier;

/**
 * A certificate as the library read it: the {@link X509Certificate} beside the library's own texts
 * of it. The texts keep the library's forms: names as comma-separated {@code key=value} entries,
 * the serial in upper-case hexadecimal, validity times as 14 digits ({@code yyyyMMddHHmmss}, UTC
 * plus eight hours).
 */
public final class CertificateDetails {
    private final X509Certificate certificate;
    private final String subject;
    private final String issuer;
    private final String serial;
    private final String notBefore;
    private final String notAfter;
    private final String fingerprint;
    private final List<DirectoryAttribute> directoryAttributes;

    private CertificateDetails(X509Certificate certificate, String subject, String issuer, String serial,
            String notBefore, String notAfter, String fingerprint, List<DirectoryAttribute> directoryAttributes) {
        this.certificate = certificate;
        this.subject = subject;
        this.issuer = issuer;
        this.serial = serial;
        this.notBefore = notBefore;
        this.notAfter = notAfter;
        this.fingerprint = fingerprint;
        this.directoryAttributes = List.copyOf(directoryAttributes);
    }

    /** The selected certificate's texts, read right after a successful selection, under the lock. */
    static CertificateDetails selected() throws VexoException {
        return new CertificateDetails(parse(lib.jniGetSelectedCertB64()), Library.text(lib.jniGetSelectedCertSubject()),
                Library.text(lib.jniGetSelectedCertIssuer()), Library.text(lib.jniGetSelectedCertSerial()),
                Library.text(lib.jniGetSelectedCertNotBefore()), Library.text(lib.jniGetSelectedCertNotAfter()),
                Library.text(lib.jniGetCertFinger()), directoryAttributesNow());
    }

    /** The verified signer's texts, read right after a successful verification, under the lock. */
    static CertificateDetails verified() throws VexoException {
        return new CertificateDetails(parse(lib.jniGetVerifiedCertB64()), Library.text(lib.jniGetVerifiedCertSubject()),
                Library.text(lib.jniGetVerifiedCertIssuer()), Library.text(lib.jniGetVerifiedCertSerial()),
                Library.text(lib.jniGetVerifiedCertNotBefore()), Library.text(lib.jniGetVerifiedCertNotAfter()),
                null, directoryAttributesNow());
    }

    private static List<DirectoryAttribute> directoryAttributesNow() {
        List<Supplier<byte[]>> getters = List.of(lib::jniGetDAVSDAField1Type, lib::jniGetDAVSDAField1Value,
                lib::jniGetDAVSDAField2Type, lib::jniGetDAVSDAField2Value,
                lib::jniGetDAVSDAField3Type, lib::jniGetDAVSDAField3Value);
        List<DirectoryAttribute> pairs = new ArrayList<>();
        for (int i = 0; i < getters.size(); i += 2) {
            String type = Library.text(getters.get(i).get());
            String value = Library.text(getters.get(i + 1).get());
            if (!type.isEmpty()) pairs.add(new DirectoryAttribute(type, value));
        }
        return pairs;
    }

    static X509Certificate parse(byte[] base64Text) throws VexoException {
        try {
            return (X509Certificate) CertificateFactory.getInstance("X.509")
                    .generateCertificate(new ByteArrayInputStream(Library.fromBase64(base64Text)));
        } catch (CertificateException | IllegalArgumentException e) {
            throw new VexoException("the library's certificate text cannot be read: " + e.getMessage(),
                    VexoException.NOT_CALLED, "");
        }
    }

    /**
     * The certificate itself.
     *
     * @return the certificate
     */
    public X509Certificate certificate() {
        return certificate;
    }

    /**
     * The subject name text, e.g. {@code C=KR,O=Vexo Test,CN=Test Signer}.
     *
     * @return the subject text
     */
    public String subject() {
        return subject;
    }

    /**
     * The issuer name text.
     *
     * @return the issuer text
     */
    public String issuer() {
        return issuer;
    }

    /**
     * The serial number text in upper-case hexadecimal.
     *
     * @return the serial text
     */
    public String serial() {
        return serial;
    }

    /**
     * The start of validity as the library writes it.
     *
     * @return 14 digits, {@code yyyyMMddHHmmss} (UTC plus eight hours)
     */
    public String notBefore() {
        return notBefore;
    }

    /**
     * The end of validity as the library writes it.
     *
     * @return 14 digits, {@code yyyyMMddHHmmss} (UTC plus eight hours)
     */
    public String notAfter() {
        return notAfter;
    }

    /**
     * The start of validity, as the certificate has it.
     *
     * @return the instant, equal to {@code certificate().getNotBefore()}
     */
    public Instant validFrom() {
        return certificate.getNotBefore().toInstant();
    }

    /**
     * The end of validity, as the certificate has it.
     *
     * @return the instant, equal to {@code certificate().getNotAfter()}
     */
    public Instant validUntil() {
        return certificate.getNotAfter().toInstant();
    }

    /**
     * The library's fingerprint text of a selected certificate.
     *
     * @return the fingerprint, or empty for a verified signer (the library makes none for it)
     */
    public Optional<String> fingerprint() {
        return Optional.ofNullable(fingerprint);
    }

    /**
     * The subject directory attributes the library read, at most three.
     *
     * @return the (type, value) pairs, in the certificate's order; empty when it has none
     */
    public List<DirectoryAttribute> directoryAttributes() {
        return directoryAttributes;
    }

    /**
     * A short description: the subject and the serial.
     *
     * @return the description
     */
    @Override
    public String toString() {
        return "CertificateDetails[subject=" + subject + ", serial=" + serial + "]";
    }
}
