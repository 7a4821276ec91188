package com.zelk.pkcs11.api;

import com.zelk.pkcs11.intf.jni.ext.Natives;
import com.zelk.pkcs11.intf.jni.lib;
import java.io.ByteArrayInputStream;
import java.nio.file.Path;
import java.security.cert.CertificateEncodingException;
import java.security.cert.CertificateException;
import java.security.cert.CertificateFactory;
import java.security.cert.X509Certificate;
import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import java.util.Objects;
import java.util.Optional;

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
     * Verifies CMS / PKCS#7 signed data with its content inside, every signer, and judges each
     * signer by the trust given, as {@code openssl cms -verify} does (see {@link Trust}). RSA
     * PKCS#1 v1.5 and RSA-PSS signers are checked, with or without signed attributes; a form the
     * library cannot check is reported as such, and a detached signature as missing its content.
     * A refusal is a verdict in the result, not an exception.
     *
     * @param signedData the signed data, DER or PEM
     * @param trust how the signers are judged, or {@link Trust#notChecked()}
     * @return the verdict, per signer and as a whole
     * @throws BadInputException the input is empty, neither DER nor PEM, or not signed data
     * @throws VexoException any other failure the library reports
     */
    public static Verification verify(byte[] signedData, Trust trust) throws VexoException {
        return check(signedData, null, null, trust);
    }

    /**
     * Verifies detached signed data over the content given, as {@link #verify(byte[], Trust)} does.
     *
     * @param signedData the signed data, DER or PEM, without its content
     * @param content the content that was signed
     * @param trust how the signers are judged
     * @return the verdict; its content is the one given, once every signature is valid
     * @throws BadInputException the input is not signed data, or holds its own content
     * @throws VexoException any other failure the library reports
     */
    public static Verification verifyDetached(byte[] signedData, byte[] content, Trust trust) throws VexoException {
        return check(signedData, Objects.requireNonNull(content, "content"), null, trust);
    }

    /**
     * Verifies detached signed data over the content of a file, as {@link #verify(byte[], Trust)}
     * does. The verdict holds no content: it is the file's.
     *
     * @param signedData the signed data, DER or PEM, without its content
     * @param content the file that was signed
     * @param trust how the signers are judged
     * @return the verdict
     * @throws BadInputException the input is not signed data, or holds its own content, or the
     *     file cannot be read
     * @throws VexoException any other failure the library reports
     */
    public static Verification verifyDetached(byte[] signedData, Path content, Trust trust) throws VexoException {
        return check(signedData, null, Objects.requireNonNull(content, "content"), trust);
    }

    /** One signer as the library checked it. */
    private record CheckedSigner(int verdict, String reason, X509Certificate certificate, String subject,
            String issuer, String serial, List<DirectoryAttribute> attributes, Instant signingTime) {}

    /** What the library's check yields. */
    private record Checked(List<CheckedSigner> signers, List<X509Certificate> certificates, boolean detached,
            byte[] content) {}

    private static Verification check(byte[] signedData, byte[] content, Path contentFile, Trust trust)
            throws VexoException {
        Objects.requireNonNull(signedData, "signedData");
        Objects.requireNonNull(trust, "trust");
        byte[] der = Encoded.der(signedData, "the signed data", "PKCS7", "CMS", "PKCS #7 SIGNED DATA");
        byte[] path = contentFile == null ? null : Library.pathBytes(contentFile);
        Checked checked = Library.locked(() -> {
            Library.ensureCryptoReady();
            int status = path != null
                    ? Natives.jniCheckSignedDataWithContentFile(der, der.length, path, path.length)
                    : Natives.jniCheckSignedData(der, der.length, content, content == null ? 0 : content.length);
            if (status == 36879) {
                throw new BadInputException("the input is not CMS or PKCS#7 signed data", status, Library.message());
            }
            Library.check(status);
            return readCheck();
        });
        return judge(checked, content, trust);
    }

    /** The report of the check just made; under the lock. */
    private static Checked readCheck() throws VexoException {
        List<CheckedSigner> signers = new ArrayList<>();
        for (int i = 0, n = Natives.jniGetSignerCount(); i < n; i++) {
            byte[] cert = Natives.jniGetSignerCertificate(i);
            String time = Library.text(Natives.jniGetSignerSigningTime(i));
            List<DirectoryAttribute> attributes = new ArrayList<>();
            for (int pair = 0, pairs = Natives.jniGetSignerAttributeCount(i); pair < pairs; pair++) {
                attributes.add(new DirectoryAttribute(Library.text(Natives.jniGetSignerAttribute(i, pair, false)),
                        Library.text(Natives.jniGetSignerAttribute(i, pair, true))));
            }
            signers.add(new CheckedSigner(Natives.jniGetSignerVerdict(i), Library.text(Natives.jniGetSignerReason(i)),
                    cert.length == 0 ? null : certificate(cert), Library.text(Natives.jniGetSignerSubject(i)),
                    Library.text(Natives.jniGetSignerIssuer(i)), Library.text(Natives.jniGetSignerSerial(i)),
                    attributes, time.isEmpty() ? null : Instant.parse(time)));
        }
        List<X509Certificate> certificates = new ArrayList<>();
        for (int i = 0, n = Natives.jniGetSignedDataCertificateCount(); i < n; i++) {
            certificates.add(certificate(Natives.jniGetSignedDataCertificate(i)));
        }
        boolean detached = Natives.jniGetSignedDataDetached() == 1;
        return new Checked(signers, certificates, detached, detached ? null : Natives.jniGetCheckedContent());
    }

    private static X509Certificate certificate(byte[] der) throws VexoException {
        try {
            return (X509Certificate) CertificateFactory.getInstance("X.509")
                    .generateCertificate(new ByteArrayInputStream(der));
        } catch (CertificateException e) {
            throw new VexoException("a certificate inside the signed data cannot be read: " + e.getMessage(),
                    VexoException.NOT_CALLED, "");
        }
    }

    private static VerificationProblem signatureProblem(int verdict) {
        return switch (verdict) {
            case 0 -> null;
            case 2 -> VerificationProblem.UNSUPPORTED;
            case 3 -> VerificationProblem.CONTENT_MISSING;
            case 4 -> VerificationProblem.NO_CERTIFICATE;
            default -> VerificationProblem.BAD_SIGNATURE;
        };
    }

    private static Verification judge(Checked checked, byte[] givenContent, Trust trust) {
        Instant now = Instant.now().truncatedTo(java.time.temporal.ChronoUnit.SECONDS);
        List<SignerResult> signers = new ArrayList<>();
        for (CheckedSigner s : checked.signers()) {
            VerificationProblem problem = signatureProblem(s.verdict());
            String reason = problem == null ? null : s.reason();
            Optional<Boolean> trusted = Optional.empty();
            Optional<Instant> checkedAt = Optional.empty();
            if (trust.checked()) {
                Instant at = trust.time().orElse(s.signingTime() != null ? s.signingTime() : now);
                checkedAt = Optional.of(at);
                String when = trust.time().isPresent() ? "at " + Times.iso(at)
                        : s.signingTime() != null ? "at its signing time " + Times.iso(at) : "now";
                TrustCheck.Judgement judgement = s.certificate() == null ? null
                        : TrustCheck.judge(s.certificate(), checked.certificates(), trust, at, when);
                trusted = Optional.of(judgement != null && judgement.trusted());
                if (problem == null && judgement != null && !judgement.trusted()) {
                    problem = judgement.problem();
                    reason = judgement.reason();
                }
            }
            signers.add(new SignerResult(Optional.ofNullable(s.certificate()), s.subject(), s.issuer(), s.serial(),
                    s.attributes(), Optional.ofNullable(s.signingTime()), s.verdict() == 0, trusted, Optional.ofNullable(problem),
                    Optional.ofNullable(reason), checkedAt));
        }
        boolean signatureValid = !signers.isEmpty() && signers.stream().allMatch(SignerResult::signatureValid);
        Optional<Boolean> trusted = trust.checked()
                ? Optional.of(!signers.isEmpty() && signers.stream().allMatch(r -> r.trusted().orElse(false)))
                : Optional.empty();
        VerificationProblem problem = null;
        String reason = null;
        if (signers.isEmpty()) {
            problem = VerificationProblem.NO_SIGNER;
            reason = "the signed data has no signer";
        } else {
            // The signatures' problems come before the trust's.
            for (boolean ofSignature : new boolean[] {true, false}) {
                for (int i = 0; i < signers.size() && problem == null; i++) {
                    SignerResult r = signers.get(i);
                    if (r.problem().isPresent() && r.problem().get().ofSignature() == ofSignature) {
                        problem = r.problem().get();
                        reason = (signers.size() > 1 ? "signer " + (i + 1) + ": " : "") + r.reason().orElse("");
                    }
                }
            }
        }
        byte[] content = checked.detached() ? givenContent : checked.content();
        return new Verification(signatureValid, trusted, Optional.ofNullable(problem), Optional.ofNullable(reason),
                signers, signatureValid ? Optional.ofNullable(content) : Optional.empty(), checked.detached(),
                checked.certificates());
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
