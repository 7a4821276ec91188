package com.zelk.pkcs11.tool;

import com.zelk.pkcs11.api.DirectoryAttribute;
import com.zelk.pkcs11.api.Pkcs7;
import com.zelk.pkcs11.api.SignerResult;
import com.zelk.pkcs11.api.Times;
import com.zelk.pkcs11.api.Trust;
import com.zelk.pkcs11.api.Verification;
import com.zelk.pkcs11.api.VerificationProblem;
import com.zelk.pkcs11.api.VexoException;
import java.io.PrintStream;
import java.nio.file.Path;
import java.security.cert.X509Certificate;
import java.time.Instant;
import java.time.OffsetDateTime;
import java.time.format.DateTimeParseException;
import java.util.ArrayList;
import java.util.Base64;
import java.util.List;
import java.util.Optional;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.ITypeConverter;
import picocli.CommandLine.Option;
import picocli.CommandLine.Parameters;

@Command(name = "verify", mixinStandardHelpOptions = true, versionProvider = Vexo.Version.class,
        description = {"Verifies CMS / PKCS#7 signed data (DER or PEM), every signer, and judges each signer "
        + "as openssl cms -verify does: a chain through the certificates inside and --untrusted to the trusted "
        + "roots (--CAfile, or the Java runtime's), the smimesign purpose, and validity at the signed signing "
        + "time (else now, or --attime). --noverify checks the signatures only.",
        "Ends with 0 when every signature is valid and every signer trusted, and 7 when not."})
final class VerifyCommand implements Callable<Integer> {
    enum Format { TEXT, JSON }

    @Parameters(index = "0", paramLabel = "FILE", description = "The signed data, or - for standard input.")
    String input;

    @Option(names = {"-o", "--out"}, paramLabel = "FILE", description = "Write the signed content here once it is "
            + "accepted (- for standard output; the report then goes to standard error).")
    String out;

    @Option(names = "--content", paramLabel = "FILE",
            description = "The content of a detached signature (- for standard input).")
    String content;

    @Option(names = "--format", paramLabel = "FORMAT", defaultValue = "text",
            description = "text or json (default: ${DEFAULT-VALUE}).")
    Format format;

    @Option(names = "--CAfile", paramLabel = "FILE", description = "Trust the certificates in this file (PEM or "
            + "DER; may be given more than once) instead of the Java runtime's trusted roots.")
    List<String> caFiles;

    @Option(names = "--untrusted", paramLabel = "FILE", description = "Further intermediate certificates (PEM or "
            + "DER; may be given more than once) that chains may pass through, beside those inside the signature.")
    List<String> untrustedFiles;

    @Option(names = "--attime", paramLabel = "TIME", converter = TimeConverter.class,
            description = "Check validity at this time (ISO 8601, e.g. 2026-12-25T10:00:00Z) instead of the "
                    + "signing time or now.")
    Instant at;

    @Option(names = "--noverify", description = "Do not judge the signers: only the signatures are checked.")
    boolean noVerify;

    /** --attime's ISO 8601 time, with Z or an offset. */
    static final class TimeConverter implements ITypeConverter<Instant> {
        @Override
        public Instant convert(String value) {
            try {
                return OffsetDateTime.parse(value).toInstant();
            } catch (DateTimeParseException e) {
                throw new picocli.CommandLine.TypeConversionException(
                        "not an ISO 8601 time with its offset, e.g. 2026-12-25T10:00:00Z: " + value);
            }
        }
    }

    @Option(names = {"-q", "--quiet"}, description = "No progress line on the terminal for a large file.")
    boolean quiet;

    /** The same options for a quick start without picocli (QuickLine). */
    static QuickLine<VerifyCommand> quickLine() {
        return new QuickLine<>(() -> {
            VerifyCommand command = new VerifyCommand();
            command.format = Format.TEXT;
            return command;
        }).positionals(1, 1, (c, v) -> c.input = v)
                .option((c, v) -> c.out = v, "--out", "-o")
                .option((c, v) -> c.content = v, "--content")
                .option((c, v) -> c.format = QuickLine.constant(Format.class, v), "--format")
                .repeatable((c, v) -> {
                    if (c.caFiles == null) c.caFiles = new ArrayList<>();
                    c.caFiles.add(v);
                }, "--CAfile")
                .repeatable((c, v) -> {
                    if (c.untrustedFiles == null) c.untrustedFiles = new ArrayList<>();
                    c.untrustedFiles.add(v);
                }, "--untrusted")
                .option((c, v) -> c.at = OffsetDateTime.parse(v).toInstant(), "--attime")
                .flag(c -> c.noVerify = true, "--noverify")
                .flag(c -> c.quiet = true, "--quiet", "-q");
    }

    @Override
    public Integer call() throws Exception {
        if (Output.STANDARD.equals(input) && Output.STANDARD.equals(content)) {
            throw ToolFailure.usage("the signed data and the content cannot both come from stdin");
        }
        // Files, and a content written to a file, go through the library in blocks; standard
        // input and output in memory.
        boolean inBlocks = !Output.STANDARD.equals(input) && !Output.STANDARD.equals(content)
                && (out == null || Output.fileTarget(out)) && Output.startsAsSignedData(Output.readable(input));
        Path signedFile = inBlocks ? Output.readable(input) : null;
        Optional<Path> contentFile = inBlocks && content != null ? Optional.of(Output.readable(content))
                : Optional.empty();
        byte[] signed = inBlocks ? null : Output.readInput(input);
        byte[] detachedContent = inBlocks || content == null ? null : Output.readInput(content);
        Trust trust = trust();
        PrintStream report = Output.STANDARD.equals(out) ? System.err : System.out;
        Verification verified;
        try {
            if (inBlocks) {
                long size = Output.size(signedFile) + contentFile.map(Output::size).orElse(0L);
                Optional<Path> contentOut = Optional.ofNullable(out).map(Path::of);
                verified = Output.writingTo(out, () -> ProgressLine.around(quiet, size,
                        () -> Pkcs7.verify(signedFile, contentFile, trust, contentOut)));
            } else {
                verified = detachedContent == null ? Pkcs7.verify(signed, trust)
                        : Pkcs7.verifyDetached(signed, detachedContent, trust);
            }
        } catch (VexoException e) {
            if (format == Format.JSON) {
                report.println(new Json().put("valid", false).put("signatureValid", false)
                        .put("trusted", noVerify ? null : false).put("reason", e.getMessage())
                        .put("problem", "bad input").put("status", e.status()).put("message", e.libraryMessage())
                        .put("signers", List.of()));
            }
            throw e;
        }
        // The text report is for accepted signed data; a refusal's reason goes to standard error.
        if (format == Format.JSON) report.println(json(verified));
        if (!verified.accepted()) throw refusal(verified);
        if (format == Format.TEXT) text(verified, report);
        // In blocks, the library put the content in place once it was accepted.
        if (out != null && !inBlocks) Output.write(out, verified.content().orElse(new byte[0]));
        return ExitCode.SUCCESS;
    }

    private Trust trust() throws ToolFailure, VexoException {
        if (noVerify) return Trust.notChecked();
        Trust trust;
        if (caFiles == null) {
            trust = Trust.systemRoots();
        } else {
            List<X509Certificate> trusted = new ArrayList<>();
            for (String file : caFiles) trusted.addAll(CertificateFiles.certificates(file));
            trust = Trust.anchors(trusted);
        }
        if (untrustedFiles != null) {
            List<X509Certificate> untrusted = new ArrayList<>();
            for (String file : untrustedFiles) untrusted.addAll(CertificateFiles.certificates(file));
            trust = trust.withUntrusted(untrusted);
        }
        return at == null ? trust : trust.at(at);
    }

    /** The exit-7 failure; a trust problem of a matching signature says so, and how to proceed. */
    private ToolFailure refusal(Verification verified) {
        VerificationProblem problem = verified.problem().orElseThrow();
        String reason = verified.reason().orElse("");
        String message;
        if (problem.ofSignature()) {
            message = "the signed data does not verify (" + problem.words() + ": " + reason + ")";
        } else {
            message = "the signature matches, but " + reason
                    + (problem == VerificationProblem.UNTRUSTED
                            ? "; name the signer's root with --CAfile (and intermediates with --untrusted), or skip "
                                    + "this check with --noverify"
                            : "");
        }
        return new ToolFailure(ExitCode.SIGNATURE_INVALID, message);
    }

    private void text(Verification verified, PrintStream report) {
        report.println("signature: " + (verified.signatureValid() ? "valid" : "not valid"));
        verified.contentLength().ifPresent(n -> report.println("content: " + n + " bytes"));
        List<SignerResult> signers = verified.signers();
        for (int i = 0; i < signers.size(); i++) {
            SignerResult signer = signers.get(i);
            if (signers.size() > 1) report.println("signer " + (i + 1) + ":");
            String indent = signers.size() > 1 ? "  " : "";
            if (signers.size() > 1 || !signer.signatureValid()) {
                report.println(indent + "signature: " + (signer.signatureValid() ? "valid"
                        : "not valid (" + signer.reason().orElse("") + ")"));
            }
            if (signer.certificate().isPresent()) {
                X509Certificate cert = signer.certificate().get();
                report.println(indent + "subject: " + signer.subject());
                report.println(indent + "issuer: " + signer.issuer());
                report.println(indent + "serial: " + signer.serial());
                report.println(indent + "not before: " + Times.iso(cert.getNotBefore().toInstant()));
                report.println(indent + "not after: " + Times.iso(cert.getNotAfter().toInstant()));
            }
            signer.signingTime().ifPresent(t -> report.println(indent + "signing time: " + Times.iso(t)));
            for (DirectoryAttribute attribute : signer.directoryAttributes()) {
                report.println(indent + "attribute: " + attribute.type() + " = " + attribute.value());
            }
            report.println(indent + "trust: " + trustText(signer));
        }
    }

    private String trustText(SignerResult signer) {
        if (signer.trusted().isEmpty()) return "not checked (--noverify)";
        String at = signer.checkedAt().map(t -> " (validity checked at " + Times.iso(t) + ")").orElse("");
        if (signer.trusted().get()) return "trusted" + at;
        boolean trustProblem = signer.problem().isPresent() && !signer.problem().get().ofSignature();
        return "not trusted" + (trustProblem ? ": " + signer.reason().orElse("") : "") + at;
    }

    private Json json(Verification verified) {
        List<Json> signers = new ArrayList<>();
        for (SignerResult signer : verified.signers()) signers.add(signerJson(signer));
        Json json = new Json().put("valid", verified.accepted());
        verified.contentLength().ifPresent(n -> json.put("contentLength", n));
        if (!signers.isEmpty()) json.put("signer", signers.get(0));
        return json.put("signatureValid", verified.signatureValid()).put("trusted", verified.trusted().orElse(null))
                .put("trustChecked", !noVerify).put("reason", verified.reason().orElse(null))
                .put("problem", verified.problem().map(VerificationProblem::words).orElse(null))
                .put("detached", verified.detached()).put("signers", signers);
    }

    private static Json signerJson(SignerResult signer) {
        List<Json> attributes = new ArrayList<>();
        for (DirectoryAttribute a : signer.directoryAttributes()) {
            attributes.add(new Json().put("type", a.type()).put("value", a.value()));
        }
        Optional<X509Certificate> cert = signer.certificate();
        return new Json().put("subject", signer.subject()).put("issuer", signer.issuer())
                .put("serial", signer.serial())
                .put("notBefore", cert.map(c -> Times.iso(c.getNotBefore().toInstant())).orElse(null))
                .put("notAfter", cert.map(c -> Times.iso(c.getNotAfter().toInstant())).orElse(null))
                .put("directoryAttributes", attributes)
                .put("signatureValid", signer.signatureValid()).put("trusted", signer.trusted().orElse(null))
                .put("reason", signer.reason().orElse(null))
                .put("problem", signer.problem().map(VerificationProblem::words).orElse(null))
                .put("signingTime", signer.signingTime().map(Times::iso).orElse(null))
                .put("validityCheckedAt", signer.checkedAt().map(Times::iso).orElse(null))
                .put("certificate", cert.map(c -> {
                    try {
                        return Base64.getEncoder().encodeToString(c.getEncoded());
                    } catch (java.security.cert.CertificateEncodingException e) {
                        return null;
                    }
                }).orElse(null));
    }
}
