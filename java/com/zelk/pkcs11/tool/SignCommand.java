package com.zelk.pkcs11.tool;

import com.zelk.pkcs11.api.CertificateKind;
import com.zelk.pkcs11.api.CertificateSelector;
import com.zelk.pkcs11.api.HardwareToken;
import com.zelk.pkcs11.api.SignatureForm;
import com.zelk.pkcs11.api.SigningToken;
import java.nio.file.Path;
import java.util.Optional;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Option;
import picocli.CommandLine.Parameters;

@Command(name = "sign", mixinStandardHelpOptions = true, versionProvider = Vexo.Version.class,
        description = "Signs a file (or standard input) as PKCS#7 signed data with the content inside: "
        + "one signer, SHA-256, the signer certificate included; --detached, --attributes and --chain choose "
        + "other forms.")
final class SignCommand implements Callable<Integer> {
    @Mixin
    TokenOptions token;

    @Parameters(index = "0", paramLabel = "FILE", description = "The file to sign, or - for standard input.")
    String input;

    @Option(names = {"-o", "--out"}, paramLabel = "FILE",
            description = "Where the signature goes (default: FILE.p7s; standard output for standard input).")
    String out;

    @Option(names = "--outform", paramLabel = "FORM", defaultValue = "DER",
            description = "DER or PEM (default: ${DEFAULT-VALUE}).")
    Output.Form form;

    @Option(names = "--kind", paramLabel = "KIND", defaultValue = "signing",
            description = "The card's certificate to sign with: signing or encryption (default: ${DEFAULT-VALUE}).")
    CertificateKind kind;

    @Mixin
    CertChoice choice;

    @Option(names = "--detached", description = "Leave the content out of the signature "
            + "(verify it with --content).")
    boolean detached;

    @Option(names = "--attributes", description = "Sign the CAdES-BES attributes: content type, message digest, "
            + "signing time and the signing certificate (ESS signing-certificate-v2).")
    boolean attributes;

    @Option(names = "--chain", description = "Include the PKCS#12 file's other certificates (its chain).")
    boolean chain;

    @Option(names = {"-q", "--quiet"}, description = "No progress line on the terminal for a large file.")
    boolean quiet;

    /** The same options for a quick start without picocli (QuickLine). */
    static QuickLine<SignCommand> quickLine() {
        QuickLine<SignCommand> line = new QuickLine<>(() -> {
            SignCommand command = new SignCommand();
            command.token = new TokenOptions();
            command.token.card = new CardOptions();
            command.choice = new CertChoice();
            command.form = Output.Form.DER;
            command.kind = CertificateKind.SIGNING;
            return command;
        });
        TokenOptions.addTo(line, c -> c.token);
        CertChoice.addTo(line, c -> c.choice);
        return line.positionals(1, 1, (c, v) -> c.input = v)
                .option((c, v) -> c.out = v, "--out", "-o")
                .option((c, v) -> c.form = QuickLine.constant(Output.Form.class, v), "--outform")
                .option((c, v) -> c.kind = QuickLine.constant(CertificateKind.class, v), "--kind")
                .flag(c -> c.detached = true, "--detached")
                .flag(c -> c.attributes = true, "--attributes")
                .flag(c -> c.chain = true, "--chain")
                .flag(c -> c.quiet = true, "--quiet", "-q");
    }

    @Override
    public Integer call() throws Exception {
        boolean fromStdin = input.equals(Output.STANDARD);
        if (fromStdin && token.pinFromStdin()) {
            throw ToolFailure.usage("the data and the PIN cannot both come from stdin");
        }
        Optional<CertificateSelector> selector = choice.selector();
        if (selector.isPresent() && !token.isCard()) {
            throw ToolFailure.usage("--id, --label and --fingerprint choose a certificate of the card, not of --p12");
        }
        byte[] data = fromStdin ? Output.readInput(input) : null;
        if (!fromStdin) Output.readable(input);
        String target = Output.target(out, input, ".p7s");
        // A file into a file goes through the library in blocks; standard input and output in memory.
        boolean inBlocks = !fromStdin && Output.fileTarget(target);
        byte[] signature = null;
        try (SigningToken opened = token.open()) {
            token.login(opened);
            // The card may hold several certificates; a PKCS#12 file signs with its own.
            if (selector.isPresent()) {
                ((HardwareToken) opened).select(selector.get());
            } else if (opened.selectsByKind()) {
                opened.selectCertificate(kind);
            }
            SignatureForm form = new SignatureForm(detached, attributes, chain);
            if (inBlocks) {
                Path in = Path.of(input);
                Output.writingTo(target, () -> ProgressLine.around(quiet, Output.size(in), () -> {
                    opened.signFile(in, Path.of(target), form, Output.encoding(this.form));
                    return null;
                }));
            } else {
                signature = fromStdin ? opened.sign(data, form) : opened.signFile(Path.of(input), form);
            }
            opened.logout();
        }
        if (!inBlocks) Output.write(target, Output.encode(form, "PKCS7", signature));
        return ExitCode.SUCCESS;
    }
}
