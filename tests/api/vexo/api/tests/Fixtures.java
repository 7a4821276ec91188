package vexo.api.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.KeyFactory;
import java.security.PrivateKey;
import java.security.cert.CertificateFactory;
import java.security.cert.X509Certificate;
import java.security.spec.PKCS8EncodedKeySpec;
import java.util.ArrayList;
import java.util.Base64;
import java.util.List;

/** The files the test set-up made, and the openssl command as a peer. */
final class Fixtures {
    private Fixtures() {}

    /** tests/fixtures/certs/make_cert_fixtures.sh's output. */
    static Path cert(String name) {
        return Path.of(System.getProperty("vexo.test.fixtures"), "certs", name);
    }

    /** tests/fixtures/make_soft_tokens.sh's output: modern.p12 (password "modern-pass") and its signer. */
    static Path softToken(String name) {
        return Path.of(System.getProperty("vexo.test.softtokens"), name);
    }

    /** tests/fixtures/make_softhsm_token.sh's output (token "VEXO Test Token", PIN 123456). */
    static Path softHsm(String name) {
        return Path.of(System.getProperty("vexo.test.softhsm"), name);
    }

    /** A folder of tests/fixtures/drivers, each with modules under the driver names. */
    static Path drivers(String name) {
        return Path.of(System.getProperty("vexo.test.drivers"), name);
    }

    static Path source(String name) {
        return Path.of(System.getProperty("vexo.test.source"), name);
    }

    static X509Certificate certificate(Path file) throws Exception {
        try (InputStream in = Files.newInputStream(file)) {
            return (X509Certificate) CertificateFactory.getInstance("X.509").generateCertificate(in);
        }
    }

    /** A PKCS#8 PEM private key as openssl writes it. */
    static PrivateKey rsaKey(Path file) throws Exception {
        String pem = Files.readString(file, StandardCharsets.US_ASCII);
        String body = pem.replaceAll("-----[A-Z ]+-----", "").replaceAll("\\s", "");
        return KeyFactory.getInstance("RSA").generatePrivate(new PKCS8EncodedKeySpec(Base64.getDecoder().decode(body)));
    }

    static byte[] pem(String label, byte[] der) {
        return ("-----BEGIN " + label + "-----\n" + Base64.getMimeEncoder(64, new byte[] {'\n'}).encodeToString(der)
                + "\n-----END " + label + "-----\n").getBytes(StandardCharsets.US_ASCII);
    }

    /** Runs openssl in dir; fails the test unless it ends with 0. */
    static void openssl(Path dir, String... args) throws Exception {
        List<String> command = new ArrayList<>(List.of("openssl"));
        command.addAll(List.of(args));
        Path log = Files.createTempFile(dir, "openssl", ".log");
        Process process = new ProcessBuilder(command).directory(dir.toFile()).redirectErrorStream(true)
                .redirectOutput(log.toFile()).start();
        assertEquals(0, process.waitFor(), () -> "openssl " + String.join(" ", args) + " failed: " + read(log));
    }

    /** The content of signed data, after openssl checked the signature; the signer goes to signerOut. */
    static byte[] opensslVerified(Path dir, Path signed, String form, Path signerOut) throws Exception {
        Path content = Files.createTempFile(dir, "content", ".bin");
        openssl(dir, "cms", "-verify", "-inform", form, "-binary", "-noverify", "-in", signed.toString(),
                "-signer", signerOut.toString(), "-out", content.toString());
        return Files.readAllBytes(content);
    }

    /** The content of enveloped data, opened by openssl with the recipient's key. */
    static byte[] opensslOpened(Path dir, Path enveloped, String form, Path cert, Path key) throws Exception {
        Path content = Files.createTempFile(dir, "opened", ".bin");
        openssl(dir, "cms", "-decrypt", "-inform", form, "-binary", "-in", enveloped.toString(), "-recip",
                cert.toString(), "-inkey", key.toString(), "-out", content.toString());
        return Files.readAllBytes(content);
    }

    static String read(Path file) {
        try {
            return Files.readString(file, StandardCharsets.UTF_8);
        } catch (IOException e) {
            return e.toString();
        }
    }
}
