package com.zelk.pkcs11.tool;

import com.zelk.pkcs11.api.CertificateDetails;
import com.zelk.pkcs11.api.Times;
import com.zelk.pkcs11.api.CertificateKind;
import com.zelk.pkcs11.api.DirectoryAttribute;
import com.zelk.pkcs11.api.SigningToken;
import java.io.PrintStream;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Option;

@Command(name = "cert", mixinStandardHelpOptions = true, versionProvider = Vexo.Version.class,
        description = "Selects the signing or the encryption certificate and prints its texts, "
        + "or writes the certificate to a file.")
final class CertCommand implements Callable<Integer> {
    @Mixin
    TokenOptions token;

    @Option(names = "--kind", paramLabel = "KIND", defaultValue = "signing",
            description = "signing or encryption (default: ${DEFAULT-VALUE}); a PKCS#12 file has one certificate.")
    CertificateKind kind;

    @Option(names = {"-o", "--out"}, paramLabel = "FILE", description = "Write the certificate here (- for standard "
            + "output) instead of printing its texts.")
    String out;

    @Option(names = "--outform", paramLabel = "FORM", defaultValue = "PEM",
            description = "PEM or DER (default: ${DEFAULT-VALUE}).")
    Output.Form form;

    @Override
    public Integer call() throws Exception {
        try (SigningToken opened = token.open()) {
            token.login(opened);
            CertificateDetails details = opened.selectCertificate(kind);
            if (out != null) {
                Output.write(out, Output.encode(form, "CERTIFICATE", details.certificate().getEncoded()));
            } else {
                print(details, System.out);
            }
            opened.logout();
        }
        return ExitCode.SUCCESS;
    }

    static void print(CertificateDetails details, PrintStream out) {
        out.println("subject: " + details.subject());
        out.println("issuer: " + details.issuer());
        out.println("serial: " + details.serial());
        out.println("not before: " + Times.iso(details.validFrom()));
        out.println("not after: " + Times.iso(details.validUntil()));
        details.fingerprint().ifPresent(f -> out.println("fingerprint: " + f));
        for (DirectoryAttribute attribute : details.directoryAttributes()) {
            out.println("attribute: " + attribute.type() + " = " + attribute.value());
        }
    }
}
