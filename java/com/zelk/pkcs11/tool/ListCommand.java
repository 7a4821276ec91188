package com.zelk.pkcs11.tool;

import com.zelk.pkcs11.api.HardwareToken;
import com.zelk.pkcs11.api.TokenCertificate;
import com.zelk.pkcs11.api.TokenInfo;
import com.zelk.pkcs11.api.VexoException;
import java.io.PrintStream;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Option;

@Command(name = "list", mixinStandardHelpOptions = true, versionProvider = Vexo.Version.class,
        description = {"Lists the driver's tokens and the certificates on each, without a PIN.",
            "Private keys are shown as found only where the card shows them without a login. Ends with 0, "
                    + "or 1 when the certificates of a token cannot be read (the others are still listed)."})
final class ListCommand implements Callable<Integer> {
    enum Format { TEXT, JSON }

    @Mixin
    CardOptions card;

    @Option(names = "--format", paramLabel = "FORMAT", defaultValue = "text",
            description = "text or json (default: ${DEFAULT-VALUE}).")
    Format format;

    @Override
    public Integer call() throws Exception {
        List<Json> tokens = new ArrayList<>();
        boolean allRead = true;
        try (HardwareToken opened = card.open()) {
            List<TokenInfo> listed = opened.tokens();
            for (TokenInfo info : listed) {
                // --token limits the listing to that token.
                if (card.token != null && !info.current()) continue;
                Json token = tokenJson(info);
                if (!info.initialized()) {
                    tokens.add(token);
                    continue;
                }
                try {
                    opened.useToken(info.serial().isEmpty() ? info.label() : info.serial());
                    List<Json> certificates = new ArrayList<>();
                    for (TokenCertificate certificate : opened.certificates()) certificates.add(certJson(certificate));
                    token.put("certificates", certificates);
                } catch (VexoException e) {
                    allRead = false;
                    token.put("error", e.getMessage());
                }
                tokens.add(token);
            }
        }
        PrintStream out = System.out;
        if (format == Format.JSON) {
            out.println(new Json().put("tokens", tokens));
        } else {
            for (Json token : tokens) printText(token, out);
        }
        return allRead ? ExitCode.SUCCESS : ExitCode.OTHER_FAILURE;
    }

    private static Json tokenJson(TokenInfo info) {
        return new Json().put("slot", info.slotId()).put("label", info.label()).put("serial", info.serial())
                .put("manufacturer", info.manufacturer()).put("model", info.model())
                .put("loginRequired", info.loginRequired()).put("initialized", info.initialized());
    }

    private static Json certJson(TokenCertificate c) {
        Json json = new Json().put("label", c.label()).put("id", c.id()).put("readable", c.certificate().isPresent());
        if (c.certificate().isPresent()) {
            json.put("subject", c.subject()).put("issuer", c.issuer()).put("serial", c.serial())
                    .put("notBefore", c.notBefore()).put("notAfter", c.notAfter()).put("keyType", c.keyType())
                    .put("keyUsage", c.keyUsage()).put("sha256", c.sha256());
        }
        return json.put("privateKey", c.privateKeyFound());
    }

    @SuppressWarnings("unchecked")
    private static void printText(Json token, PrintStream out) {
        out.println("token: " + token.get("label") + " (serial " + token.get("serial") + ", slot " + token.get("slot")
                + ", " + token.get("manufacturer") + " " + token.get("model") + ", login "
                + ((Boolean) token.get("loginRequired") ? "required" : "not required") + ")");
        if (!(Boolean) token.get("initialized")) {
            out.println("  not initialized");
            return;
        }
        if (token.get("error") != null) {
            out.println("  certificates cannot be read: " + token.get("error"));
            return;
        }
        List<Json> certificates = (List<Json>) token.get("certificates");
        if (certificates.isEmpty()) out.println("  no certificates");
        for (Json c : certificates) {
            out.println("  certificate: " + c.get("label") + " (id " + c.get("id") + ")");
            if (!(Boolean) c.get("readable")) {
                out.println("    (its value cannot be read)");
            } else {
                out.println("    subject: " + c.get("subject"));
                out.println("    issuer: " + c.get("issuer"));
                out.println("    serial: " + c.get("serial"));
                out.println("    valid: " + c.get("notBefore") + " to " + c.get("notAfter"));
                out.println("    key: " + c.get("keyType") + ", usage " + String.join(",", (List<String>) c.get("keyUsage")));
                out.println("    sha256: " + c.get("sha256"));
            }
            out.println("    private key: " + ((Boolean) c.get("privateKey") ? "found" : "not seen (may need the login)"));
        }
    }
}
