package vexo.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.cert.CertificateFactory;
import java.security.cert.X509Certificate;
import java.util.Base64;

/** The certificate fixtures made by tests/fixtures/certs/make_cert_fixtures.sh, and the openssl command. */
final class CertFixtures {
    private CertFixtures() {}

    static Path path(String name) {
        return Path.of(System.getProperty("vexo.test.fixtures"), "certs", name);
    }

    static byte[] bytes(String name) throws IOException {
        return Files.readAllBytes(path(name));
    }

    /** Base64 of a PEM certificate's DER encoding, as the 8-bit text the library takes. */
    static byte[] certText(String name) throws Exception {
        try (InputStream in = Files.newInputStream(path(name))) {
            X509Certificate cert = (X509Certificate) CertificateFactory.getInstance("X.509").generateCertificate(in);
            return Base64.getEncoder().encode(cert.getEncoded());
        }
    }

    /** Base64 of a DER fixture file. */
    static byte[] fileText(String name) throws IOException {
        return Base64.getEncoder().encode(bytes(name));
    }

    static String text(byte[] bytes) {
        return new String(bytes, StandardCharsets.UTF_8);
    }

    /** Runs the openssl command (no shell) in dir and fails the test unless it succeeds. */
    static void openssl(Path dir, String... args) throws Exception {
        String[] command = new String[args.length + 1];
        command[0] = "openssl";
        System.arraycopy(args, 0, command, 1, args.length);
        Path log = dir.resolve("openssl.log");
        Process process = new ProcessBuilder(command).directory(dir.toFile()).redirectErrorStream(true)
                .redirectOutput(log.toFile()).start();
        assertEquals(0, process.waitFor(), () -> "openssl failed: " + readLog(log));
    }

    private static String readLog(Path log) {
        try {
            return Files.readString(log);
        } catch (IOException e) {
            return e.toString();
        }
    }
}
