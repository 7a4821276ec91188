package com.zelk.pkcs11.tool;

import com.zelk.pkcs11.api.CertificateDetails;
import com.zelk.pkcs11.api.Times;
import com.zelk.pkcs11.api.CertificateKind;
import com.zelk.pkcs11.api.CertificateSelector;
import com.zelk.pkcs11.api.DirectoryAttribute;
import com.zelk.pkcs11.api.HardwareToken;
import com.zelk.pkcs11.api.NoCertificateException;
import com.zelk.pkcs11.api.SigningToken;
import com.zelk.pkcs11.api.TokenCertificate;
import com.zelk.pkcs11.api.TokenInfo;
import com.zelk.pkcs11.api.VexoException;
import java.io.PrintStream;
import java.security.MessageDigest;
import java.security.cert.X509Certificate;
import java.util.Base64;
import java.util.List;
import java.util.Optional;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Option;

@Command(name = "cert", mixinStandardHelpOptions = true, versionProvider = Vexo.Version.class,
        description = {"Prints the texts of the card's signing or encryption certificate (or the one chosen by "
        + "--id, --label or --fingerprint), or writes the certificate to a file.", "A card's certificates are "
        + "public: without --pin-source no PIN is asked for, and the certificate is chosen among those the card "
        + "shows. With --pin-source it is selected after the login, as sign selects it, and its subject directory "
        + "attributes are shown too. A PKCS#12 file needs its password."})
final class CertCommand implements Callable<Integer> {
    @Mixin
    TokenOptions token;

    @Option(names = "--kind", paramLabel = "KIND", defaultValue = "signing",
            description = "signing or encryption (default: ${DEFAULT-VALUE}); a PKCS#12 file has one certificate.")
    CertificateKind kind;

    @Mixin
    CertChoice choice;

    @Option(names = {"-o", "--out"}, paramLabel = "FILE", description = "Write the certificate here (- for standard "
            + "output) instead of printing its texts.")
    String out;

    @Option(names = "--outform", paramLabel = "FORM", defaultValue = "PEM",
            description = "PEM or DER (default: ${DEFAULT-VALUE}).")
    Output.Form form;

    @Override
    public Integer call() throws Exception {
        Optional<CertificateSelector> selector = choice.selector();
        if (selector.isPresent() && !token.isCard()) {
            throw ToolFailure.usage("--id, --label and --fingerprint choose a certificate of the card, not of --p12");
        }
        if (token.isCard() && token.pinSource == null) return showWithoutLogin(selector);
        try (SigningToken opened = token.open()) {
            token.login(opened);
            CertificateDetails details = selector.isPresent() ? ((HardwareToken) opened).select(selector.get())
                    : opened.selectCertificate(kind);
            if (out != null) {
                Output.write(out, Output.encode(form, "CERTIFICATE", details.certificate().getEncoded()));
            } else {
                print(details, System.out);
            }
            opened.logout();
        }
        return ExitCode.SUCCESS;
    }

    private int showWithoutLogin(Optional<CertificateSelector> selector) throws Exception {
        try (HardwareToken card = token.card.open()) {
            List<TokenCertificate> listed = card.certificates();
            String tokenLabel = card.tokens().stream().filter(TokenInfo::current).map(TokenInfo::label).findFirst()
                    .orElse("");
            TokenCertificate chosen = CertChoice.pick(listed, selector, kind).orElseThrow(() -> new NoCertificateException(
                    "no certificate " + selector.map(s -> "with " + s).orElse("of the kind " + kind) + " on token \""
                            + tokenLabel + "\"", VexoException.NOT_CALLED, ""));
            X509Certificate certificate = chosen.certificate().orElseThrow(() -> new NoCertificateException(
                    "the certificate " + chosen.label() + " cannot be read from the token", VexoException.NOT_CALLED,
                    ""));
            if (out != null) {
                Output.write(out, Output.encode(form, "CERTIFICATE", certificate.getEncoded()));
            } else {
                PrintStream stdout = System.out;
                stdout.println("label: " + chosen.label());
                stdout.println("id: " + chosen.id());
                stdout.println("subject: " + chosen.subject());
                stdout.println("issuer: " + chosen.issuer());
                stdout.println("serial: " + chosen.serial());
                stdout.println("not before: " + chosen.notBefore());
                stdout.println("not after: " + chosen.notAfter());
                stdout.println("fingerprint: " + Base64.getEncoder().encodeToString(
                        MessageDigest.getInstance("SHA-1").digest(certificate.getEncoded())));
                stdout.println("sha256: " + chosen.sha256());
                stdout.println("key: " + chosen.keyType());
            }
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
