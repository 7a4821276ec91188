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
import java.util.OptionalLong;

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

    /**
     * Verifies the signed data in a file, as {@link #verify(byte[], Trust)} and
     * {@link #verifyDetached(byte[], byte[], Trust)} do, reading the files once in blocks: memory
     * stays small whatever their size. The signed data may be DER, BER with indefinite lengths (as
     * other tools write it), or either as PEM. The verdict is the one the in-memory forms give, but
     * holds no content: the content is the file's, or is written to {@code contentOut}.
     *
     * @param signature the signed data's file
     * @param detachedContent the content's file for detached signed data; empty when the content
     *     is inside
     * @param trust how the signers are judged, or {@link Trust#notChecked()}
     * @param contentOut where the content goes once the signed data is accepted (every signature
     *     valid and every signer trusted, or the trust not checked): the content inside, or a copy
     *     of the detached content's file; it appears there only then, whole, replacing an earlier
     *     file; empty to check it only
     * @return the verdict, per signer and as a whole, without content
     * @throws BadInputException a file is missing or unreadable, or the input is not signed data,
     *     or it holds its own content when a detached content is given
     * @throws VexoException a file failed or changed part-way, or the content cannot be written
     *     (status 36944), or any other failure the library reports
     */
    public static Verification verify(Path signature, Optional<Path> detachedContent, Trust trust,
            Optional<Path> contentOut) throws VexoException {
        Objects.requireNonNull(signature, "signature");
        Objects.requireNonNull(detachedContent, "detachedContent");
        Objects.requireNonNull(trust, "trust");
        Objects.requireNonNull(contentOut, "contentOut");
        byte[] signaturePath = Library.pathBytes(signature);
        byte[] detachedPath = detachedContent.isPresent() ? Library.pathBytes(detachedContent.get()) : null;
        Optional<Path> written = contentOut.map(OutputFiles::temporaryBeside);
        byte[] writtenPath = written.isPresent() ? Library.pathBytes(written.get()) : null;
        try {
            Checked checked = Library.locked(() -> {
                Library.ensureCryptoReady();
                int status = Natives.jniCheckSignedDataFile(signaturePath, signaturePath.length, writtenPath,
                        writtenPath == null ? 0 : writtenPath.length, detachedPath,
                        detachedPath == null ? 0 : detachedPath.length);
                checkStatus(status);
                return readCheck();
            });
            Verification verified = judge(checked, null, true, trust);
            if (written.isPresent() && verified.accepted()) {
                // Detached, the content is the file given; the library wrote none.
                if (detachedContent.isPresent()) OutputFiles.copy(detachedContent.get(), written.get());
                OutputFiles.moveInPlace(written.get(), contentOut.get());
            }
            return verified;
        } finally {
            if (written.isPresent()) OutputFiles.deleteQuietly(written.get());
        }
    }

    /** One signer as the library checked it. */
    private record CheckedSigner(int verdict, String reason, X509Certificate certificate, String subject,
            String issuer, String serial, List<DirectoryAttribute> attributes, Instant signingTime) {}

    /** What the library's check yields. */
    private record Checked(List<CheckedSigner> signers, List<X509Certificate> certificates, boolean detached,
            byte[] content, long fileContentLength) {}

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
            checkStatus(status);
            return readCheck();
        });
        return judge(checked, content, false, trust);
    }

    /** A check's status: input that is not signed data is bad input, not a verdict. */
    private static void checkStatus(int status) throws VexoException {
        if (status == 36879) {
            throw new BadInputException("the input is not CMS or PKCS#7 signed data", status, Library.message());
        }
        Library.check(status);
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
        return new Checked(signers, certificates, detached, detached ? null : Natives.jniGetCheckedContent(),
                Natives.jniGetCheckedContentLength());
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

    private static Verification judge(Checked checked, byte[] givenContent, boolean fromFile, Trust trust) {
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
        byte[] content = fromFile ? null : checked.detached() ? givenContent : checked.content();
        OptionalLong contentLength = !signatureValid ? OptionalLong.empty()
                : fromFile ? OptionalLong.of(checked.fileContentLength())
                : content != null ? OptionalLong.of(content.length) : OptionalLong.empty();
        return new Verification(signatureValid, trusted, Optional.ofNullable(problem), Optional.ofNullable(reason),
                signers, signatureValid ? Optional.ofNullable(content) : Optional.empty(), checked.detached(),
                checked.certificates(), contentLength);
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
        return envelopeDer(readableCertificate(recipientCertificate), data);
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

    /**
     * Envelopes a file for the holder of a certificate into a file, as
     * {@link #envelope(X509Certificate, byte[])} envelopes data, reading it in blocks: memory stays
     * small whatever its size. The output appears under its name only once complete.
     *
     * @param in the file to envelope
     * @param out where the enveloped data goes; an earlier file there is replaced
     * @param recipient the recipient's certificate
     * @param encoding DER or PEM
     * @throws BadInputException the file is missing or unreadable, or the certificate's key cannot
     *     encrypt the content key
     * @throws VexoException the file failed or changed part-way, or the output cannot be written
     *     (status 36944), or any other failure the library reports
     */
    public static void envelope(Path in, Path out, X509Certificate recipient, Encoding encoding)
            throws VexoException {
        Objects.requireNonNull(recipient, "recipient");
        try {
            envelopeFile(in, out, recipient.getEncoded(), encoding);
        } catch (CertificateEncodingException e) {
            throw new BadInputException("the recipient certificate cannot be encoded: " + e.getMessage(),
                    VexoException.NOT_CALLED, "");
        }
    }

    /**
     * Envelopes a file into a file, as {@link #envelope(Path, Path, X509Certificate, Encoding)}
     * does, for a certificate given as DER or PEM.
     *
     * @param in the file to envelope
     * @param out where the enveloped data goes
     * @param recipientCertificate the recipient's certificate, DER or PEM
     * @param encoding DER or PEM
     * @throws BadInputException the file or the certificate cannot be read, or the certificate's
     *     key cannot encrypt the content key
     * @throws VexoException the file failed or changed part-way, or the output cannot be written
     *     (status 36944), or any other failure the library reports
     */
    public static void envelope(Path in, Path out, byte[] recipientCertificate, Encoding encoding)
            throws VexoException {
        Objects.requireNonNull(recipientCertificate, "recipientCertificate");
        envelopeFile(in, out, readableCertificate(recipientCertificate), encoding);
    }

    private static void envelopeFile(Path in, Path out, byte[] certificateDer, Encoding encoding)
            throws VexoException {
        Objects.requireNonNull(in, "in");
        Objects.requireNonNull(out, "out");
        Objects.requireNonNull(encoding, "encoding");
        byte[] inPath = Library.pathBytes(in);
        byte[] outPath = Library.pathBytes(out);
        Library.locked(() -> {
            Library.check(Natives.jniEnvelopeFileToFile(certificateDer, certificateDer.length, inPath, inPath.length,
                    outPath, outPath.length, encoding.pem()));
            return null;
        });
    }

    /** The DER of a certificate given as DER or PEM, once it reads as a certificate. */
    private static byte[] readableCertificate(byte[] recipientCertificate) throws BadInputException {
        byte[] der = Encoded.der(recipientCertificate, "the recipient certificate", "CERTIFICATE", "X509 CERTIFICATE");
        try {
            CertificateFactory.getInstance("X.509").generateCertificate(new ByteArrayInputStream(der));
        } catch (CertificateException e) {
            throw new BadInputException("the recipient certificate cannot be read: " + e.getMessage(),
                    VexoException.NOT_CALLED, "");
        }
        return der;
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
