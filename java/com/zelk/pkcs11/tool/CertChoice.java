package com.zelk.pkcs11.tool;

import com.zelk.pkcs11.api.CertificateKind;
import com.zelk.pkcs11.api.CertificateSelector;
import com.zelk.pkcs11.api.TokenCertificate;
import java.util.Comparator;
import java.util.List;
import java.util.Optional;
import java.util.function.Function;
import picocli.CommandLine.ArgGroup;
import picocli.CommandLine.Option;

/** Which certificate of the card: by kind (the default), or by ID, label or fingerprint. */
final class CertChoice {
    static final class Key {
        @Option(names = "--id", paramLabel = "HEX", description = "The certificate with this object ID (hex).")
        String id;

        @Option(names = "--label", paramLabel = "TEXT", description = "The certificate with this label.")
        String label;

        @Option(names = "--fingerprint", paramLabel = "HEX",
                description = "The certificate with this SHA-1 or SHA-256 fingerprint (hex, ':' allowed).")
        String fingerprint;
    }

    @ArgGroup(exclusive = true, multiplicity = "0..1")
    Key key;

    /** These options for a command's quick start without picocli (QuickLine): at most one of them. */
    static <T> void addTo(QuickLine<T> line, Function<T, CertChoice> choice) {
        line.option((c, v) -> keyOf(choice.apply(c)).id = v, "--id")
                .option((c, v) -> keyOf(choice.apply(c)).label = v, "--label")
                .option((c, v) -> keyOf(choice.apply(c)).fingerprint = v, "--fingerprint")
                .exclusive("--id", "--label", "--fingerprint");
    }

    private static Key keyOf(CertChoice choice) {
        if (choice.key == null) choice.key = new Key();
        return choice.key;
    }

    /** The selector of --id, --label or --fingerprint; empty when the kind chooses. */
    Optional<CertificateSelector> selector() throws ToolFailure {
        if (key == null) return Optional.empty();
        try {
            if (key.id != null) return Optional.of(CertificateSelector.id(key.id));
            if (key.label != null) return Optional.of(CertificateSelector.label(key.label));
            return Optional.of(CertificateSelector.fingerprint(key.fingerprint));
        } catch (IllegalArgumentException e) {
            throw ToolFailure.usage(e.getMessage());
        }
    }

    /**
     * The listed certificate this choice names, without a login: the one the selector matches, or
     * of the kind, those with a visible private key first, the one whose validity starts latest.
     */
    static Optional<TokenCertificate> pick(List<TokenCertificate> listed, Optional<CertificateSelector> selector,
            CertificateKind kind) {
        if (selector.isPresent()) {
            CertificateSelector wanted = selector.get();
            return listed.stream().filter(c -> matches(c, wanted)).findFirst();
        }
        List<TokenCertificate> fitting = listed.stream()
                .filter(c -> kind == CertificateKind.SIGNING ? c.fitsSigning() : c.fitsEncryption()).toList();
        List<TokenCertificate> withKey = fitting.stream().filter(TokenCertificate::privateKeyFound).toList();
        return (withKey.isEmpty() ? fitting : withKey).stream()
                .max(Comparator.comparing(TokenCertificate::notBefore));
    }

    private static boolean matches(TokenCertificate certificate, CertificateSelector wanted) {
        String hex = wanted.value().replace(":", "");
        return switch (wanted.key()) {
            case ID -> certificate.id().equalsIgnoreCase(hex);
            case LABEL -> certificate.label().equals(wanted.value());
            case SERIAL -> certificate.serial().replaceFirst("^0+", "").equalsIgnoreCase(hex.replaceFirst("^0+", ""));
            case SHA1 -> certificate.sha1().equalsIgnoreCase(hex);
            case SHA256 -> certificate.sha256().equalsIgnoreCase(hex);
        };
    }
}
