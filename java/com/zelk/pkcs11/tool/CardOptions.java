package com.zelk.pkcs11.tool;

import com.zelk.pkcs11.api.HardwareToken;
import com.zelk.pkcs11.api.TokenStatus;
import com.zelk.pkcs11.api.VexoException;
import java.nio.file.Path;
import java.util.function.Function;
import picocli.CommandLine.Option;

/** The options of every command that uses the card: which driver module, and which of its tokens. */
final class CardOptions {
    /** The variable that names the driver module when --module is not given. */
    static final String MODULE_VARIABLE = "VEXO_MODULE";

    @Option(names = "--module", paramLabel = "PATH",
            description = "The card's Cryptoki driver module (the vendor's .so or .dll) by its path. Default: the "
                    + "variable " + MODULE_VARIABLE + ", else the built-in names VEXOPKCS11V3.dll and "
                    + "VEXODaVARPKCS11V3.dll along the system loader's search path.")
    Path module;

    @Option(names = "--token", paramLabel = "LABEL",
            description = "The token to use, by its label or serial (see vexo list); default: the first one.")
    String token;

    /** These options for a command's quick start without picocli (QuickLine). */
    static <T> void addTo(QuickLine<T> line, Function<T, CardOptions> options) {
        line.option((c, v) -> options.apply(c).module = Path.of(v), "--module")
                .option((c, v) -> options.apply(c).token = v, "--token");
    }

    /** The module named by the option or the variable, or null for the built-in names. */
    Path module() {
        if (module != null) return module;
        String named = System.getenv(MODULE_VARIABLE);
        return named == null || named.isEmpty() ? null : Path.of(named);
    }

    /** Opens the card through the module and switches to the named token. */
    HardwareToken open() throws VexoException {
        Path named = module();
        HardwareToken card = named == null ? HardwareToken.open() : HardwareToken.open(named);
        try {
            if (token != null) card.useToken(token);
            return card;
        } catch (VexoException | RuntimeException e) {
            card.close();
            throw e;
        }
    }

    TokenStatus status() throws VexoException {
        Path named = module();
        return named == null ? HardwareToken.status() : HardwareToken.status(named);
    }
}
