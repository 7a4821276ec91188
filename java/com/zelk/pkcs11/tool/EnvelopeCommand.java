package com.zelk.pkcs11.tool;

import com.zelk.pkcs11.api.Pkcs7;
import java.nio.file.Path;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Option;
import picocli.CommandLine.Parameters;

@Command(name = "envelope", mixinStandardHelpOptions = true, versionProvider = Vexo.Version.class,
        description = "Encrypts a file (or standard input) for the holder of a certificate as "
        + "PKCS#7 enveloped data (triple DES, a fresh key for each message).")
final class EnvelopeCommand implements Callable<Integer> {
    @Option(names = {"-r", "--recipient"}, required = true, paramLabel = "CERT",
            description = "The recipient's certificate, PEM or DER.")
    String recipient;

    @Parameters(index = "0", paramLabel = "FILE", description = "The data, or - for standard input.")
    String input;

    @Option(names = {"-o", "--out"}, paramLabel = "FILE",
            description = "Where the enveloped data goes (default: FILE.p7m; standard output for standard input).")
    String out;

    @Option(names = "--outform", paramLabel = "FORM", defaultValue = "DER",
            description = "DER or PEM (default: ${DEFAULT-VALUE}).")
    Output.Form form;

    @Option(names = {"-q", "--quiet"}, description = "No progress line on the terminal for a large file.")
    boolean quiet;

    /** The same options for a quick start without picocli (QuickLine). */
    static QuickLine<EnvelopeCommand> quickLine() {
        return new QuickLine<>(() -> {
            EnvelopeCommand command = new EnvelopeCommand();
            command.form = Output.Form.DER;
            return command;
        }).positionals(1, 1, (c, v) -> c.input = v)
                .option((c, v) -> c.recipient = v, "--recipient", "-r")
                .required("--recipient")
                .option((c, v) -> c.out = v, "--out", "-o")
                .option((c, v) -> c.form = QuickLine.constant(Output.Form.class, v), "--outform")
                .flag(c -> c.quiet = true, "--quiet", "-q");
    }

    @Override
    public Integer call() throws Exception {
        byte[] certificate = Output.readInput(recipient);
        String target = Output.target(out, input, ".p7m");
        if (!input.equals(Output.STANDARD) && Output.fileTarget(target)) {
            // A file into a file goes through the library in blocks.
            Path in = Output.readable(input);
            Output.writingTo(target, () -> ProgressLine.around(quiet, Output.size(in), () -> {
                Pkcs7.envelope(in, Path.of(target), certificate, Output.encoding(form));
                return null;
            }));
            return ExitCode.SUCCESS;
        }
        byte[] data = Output.readInput(input);
        Output.write(target, Output.encode(form, "PKCS7", Pkcs7.envelope(certificate, data)));
        return ExitCode.SUCCESS;
    }
}
