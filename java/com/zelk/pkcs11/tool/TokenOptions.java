package com.zelk.pkcs11.tool;

import com.zelk.pkcs11.api.SigningToken;
import com.zelk.pkcs11.api.SoftwareToken;
import com.zelk.pkcs11.api.VexoException;
import java.nio.file.Path;
import java.util.function.Function;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Option;

/** The token options of the commands that sign or select: the card by default, or a PKCS#12 file. */
final class TokenOptions {
    @Mixin
    CardOptions card;

    @Option(names = "--p12", paramLabel = "FILE",
            description = "Use this PKCS#12 file as the token instead of the card.")
    Path p12;

    @Option(names = "--pin-source", paramLabel = "SOURCE", converter = PinSource.Converter.class,
            description = "Where the PIN (or the PKCS#12 password) comes from: " + PinSource.FORMS
                    + " (first line). Without it the PIN is asked for on the terminal, without echo.")
    PinSource pinSource;

    /** These options, and the card's, for a command's quick start without picocli (QuickLine). */
    static <T> void addTo(QuickLine<T> line, Function<T, TokenOptions> options) {
        CardOptions.addTo(line, c -> options.apply(c).card);
        line.option((c, v) -> options.apply(c).p12 = Path.of(v), "--p12")
                .option((c, v) -> options.apply(c).pinSource = PinSource.parse(v), "--pin-source");
    }

    boolean pinFromStdin() {
        return pinSource != null && pinSource.kind == PinSource.Kind.STDIN;
    }

    /** Opens the card, or checks that the PKCS#12 file can be read before its password is asked for. */
    SigningToken open() throws VexoException, ToolFailure {
        if (p12 == null) return card.open();
        return new SoftwareToken(Output.readable(p12.toString()));
    }

    /** The card is the token (no --p12). */
    boolean isCard() {
        return p12 == null;
    }

    /** Reads the PIN and logs in; the PIN is zeroed by the login. */
    void login(SigningToken token) throws VexoException, ToolFailure {
        String prompt = p12 == null ? "PIN for the token: " : "Password for " + p12 + ": ";
        token.login(PinSource.read(pinSource, prompt));
    }
}
