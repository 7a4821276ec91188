package com.zelk.pkcs11.tool;

import com.zelk.pkcs11.api.CertificateDetails;
import com.zelk.pkcs11.api.DirectoryAttribute;
import com.zelk.pkcs11.api.Pkcs7;
import com.zelk.pkcs11.api.VerificationFailedException;
import com.zelk.pkcs11.api.VerifiedData;
import java.io.PrintStream;
import java.security.cert.X509Certificate;
import java.util.ArrayList;
import java.util.Base64;
import java.util.List;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Option;
import picocli.CommandLine.Parameters;

@Command(name = "verify", mixinStandardHelpOptions = true, versionProvider = Vexo.Version.class,
        description = {"Verifies PKCS#7 signed data (DER or PEM) with the content inside, against "
        + "the signer certificate it carries, and that certificate against the trusted roots (--CAfile, or the "
        + "Java runtime's; --noverify skips this).",
        "Ends with 0 when the signature is valid and its signer trusted, and 7 when not."})
final class VerifyCommand implements Callable<Integer> {
    enum Format { TEXT, JSON }

    @Parameters(index = "0", paramLabel = "FILE", description = "The signed data, or - for standard input.")
    String input;

    @Option(names = {"-o", "--out"}, paramLabel = "FILE", description = "Write the signed content here (- for "
            + "standard output; the report then goes to standard error).")
    String out;

    @Option(names = "--format", paramLabel = "FORMAT", defaultValue = "text",
            description = "text or json (default: ${DEFAULT-VALUE}).")
    Format format;

    @Option(names = "--CAfile", paramLabel = "FILE", description = "Trust the certificates in this file (PEM or "
            + "DER; may be given more than once) instead of the Java runtime's trusted roots.")
    List<String> caFiles;

    @Option(names = "--noverify", description = "Do not check that the signer's certificate leads to a trusted "
            + "certificate: only the signature is checked.")
    boolean noVerify;

    @Override
    public Integer call() throws Exception {
        byte[] signed = Output.readInput(input);
        List<X509Certificate> trusted = noVerify ? List.of() : trusted();
        PrintStream report = Output.STANDARD.equals(out) ? System.err : System.out;
        VerifiedData verified;
        try {
            verified = Pkcs7.verify(signed);
            if (!noVerify) SignerTrust.check(verified.signer().certificate(), trusted);
        } catch (VerificationFailedException e) {
            if (format == Format.JSON) {
                report.println(new Json().put("valid", false).put("status", e.status())
                        .put("message", e.libraryMessage()));
            }
            throw e;
        } catch (ToolFailure e) {
            if (format == Format.JSON) report.println(new Json().put("valid", false).put("message", e.getMessage()));
            throw e;
        }
        if (out != null) Output.write(out, verified.content());
        CertificateDetails signer = verified.signer();
        if (format == Format.JSON) {
            List<Json> attributes = new ArrayList<>();
            for (DirectoryAttribute a : signer.directoryAttributes()) {
                attributes.add(new Json().put("type", a.type()).put("value", a.value()));
            }
            report.println(new Json().put("valid", true).put("contentLength", verified.content().length)
                    .put("signer", new Json().put("subject", signer.subject()).put("issuer", signer.issuer())
                            .put("serial", signer.serial()).put("notBefore", signer.notBefore())
                            .put("notAfter", signer.notAfter()).put("directoryAttributes", attributes)
                            .put("certificate",
                                    Base64.getEncoder().encodeToString(signer.certificate().getEncoded()))));
        } else {
            report.println("signature: valid");
            report.println("content: " + verified.content().length + " bytes");
            CertCommand.print(signer, report);
        }
        return ExitCode.SUCCESS;
    }

    /** The certificates of the --CAfile files, else the Java runtime's trusted roots. */
    private List<X509Certificate> trusted() throws ToolFailure {
        if (caFiles == null) return SignerTrust.systemRoots();
        List<X509Certificate> trusted = new ArrayList<>();
        for (String file : caFiles) trusted.addAll(SignerTrust.certificates(file));
        return trusted;
    }
}
