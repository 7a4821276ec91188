package vexo.api.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.zelk.pkcs11.api.CertificateSelector;
import com.zelk.pkcs11.api.HardwareToken;
import com.zelk.pkcs11.api.NoCertificateException;
import com.zelk.pkcs11.api.NoDriverException;
import com.zelk.pkcs11.api.NoTokenException;
import com.zelk.pkcs11.api.TokenCertificate;
import com.zelk.pkcs11.api.TokenInfo;
import com.zelk.pkcs11.api.VexoException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.HexFormat;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Two SoftHSM tokens at once (tests/fixtures/make_two_tokens.sh: "VEXO Card A" written with
 * pkcs11-tool, "VEXO Card B" with p11tool), their driver module named by its path, pcscd showing the
 * virtual reader: the listing against pkcs11-tool and openssl, choosing the token and the
 * certificate, signing checked by openssl, and the fault module's unreadable objects.
 */
class TokenChoiceTest {
    static final Path SOFTHSM = Path.of(System.getenv("VEXO_TEST_SOFTHSM_MODULE"));
    static final Path OPENSC = Path.of(System.getenv("VEXO_TEST_OPENSC_MODULE"));
    static final Path TOKENS = Path.of(System.getenv("VEXO_TEST_TWO_TOKENS"));
    static final Path FAKE = Path.of(System.getProperty("vexo.test.fixtures"), "libfake_cryptoki.so");

    @TempDir
    Path temp;

    static String run(String... command) throws Exception {
        Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
        String out = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, process.waitFor(), () -> String.join(" ", command) + ": " + out);
        return out;
    }

    /** pkcs11-tool -O's certificate objects of a token: label -> ID, without a login. */
    static Map<String, String> pkcs11ToolCertificates(String token) throws Exception {
        String out = run("pkcs11-tool", "--module", SOFTHSM.toString(), "--token-label", token, "-O", "--type", "cert");
        Map<String, String> found = new LinkedHashMap<>();
        Matcher m = Pattern.compile("label:\\s+(.*?)\\n.*?ID:\\s+(\\w+)", Pattern.DOTALL).matcher(out);
        while (m.find()) found.put(m.group(1).trim(), m.group(2));
        return found;
    }

    static String opensslField(Path der, String option) throws Exception {
        return run("openssl", "x509", "-inform", "DER", "-in", der.toString(), "-noout", option).trim();
    }

    /**
     * The serial as a token listing shows it: the bytes of its DER integer, so one whose first byte
     * has the top bit set keeps the 00 before it that openssl's text leaves out.
     */
    static String tokenSerialText(Path der) throws Exception {
        String hex = opensslField(der, "-serial").replace("serial=", "");
        if (hex.length() % 2 == 1) hex = "0" + hex;
        return Integer.parseInt(hex.substring(0, 2), 16) >= 0x80 ? "00" + hex : hex;
    }

    Tool.Run tool() {
        Tool.Run run = new Tool.Run(temp).env("SOFTHSM2_CONF", TOKENS.resolve("softhsm2.conf").toString());
        String socket = System.getenv("PCSCLITE_CSOCK_NAME");
        if (socket != null) run.env("PCSCLITE_CSOCK_NAME", socket);
        return run;
    }

    @Test
    void theListingShowsBothTokensAndEveryCertificateAsPkcs11ToolAndOpensslDo() throws Exception {
        String slots = run("pkcs11-tool", "--module", SOFTHSM.toString(), "-L");
        Map<String, String> serials = new LinkedHashMap<>();
        Matcher m = Pattern.compile("token label\\s+:\\s+(.*?)\\n.*?serial num\\s+:\\s+(\\w+)", Pattern.DOTALL)
                .matcher(slots);
        while (m.find()) serials.put(m.group(1).trim(), m.group(2));
        assertEquals(2, serials.size(), slots);

        try (HardwareToken card = HardwareToken.open(SOFTHSM)) {
            List<TokenInfo> tokens = card.tokens().stream().filter(TokenInfo::initialized).toList();
            assertEquals(new ArrayList<>(serials.keySet()), tokens.stream().map(TokenInfo::label).toList());
            assertTrue(tokens.get(0).current(), "the first token is the default");
            for (TokenInfo token : tokens) {
                assertEquals(serials.get(token.label()), token.serial());
                assertEquals("SoftHSM project", token.manufacturer());
                assertEquals("SoftHSM v2", token.model());
                assertTrue(token.loginRequired());

                card.useToken(token.label());
                List<TokenCertificate> listed = card.certificates();
                Map<String, String> expected = pkcs11ToolCertificates(token.label());
                Map<String, String> shown = new LinkedHashMap<>();
                for (TokenCertificate c : listed) shown.put(c.label(), c.id());
                assertEquals(expected.keySet(), shown.keySet());
                assertEquals(expected, shown);
                for (TokenCertificate c : listed) {
                    Path der = TOKENS.resolve(c.label().toLowerCase().replace(' ', '-') + "-cert.der");
                    byte[] bytes = Files.readAllBytes(der);
                    assertArrayEquals(bytes, c.certificate().orElseThrow().getEncoded());
                    assertEquals(tokenSerialText(der), c.serial());
                    assertEquals(opensslField(der, "-fingerprint").replace("SHA1 Fingerprint=", "").replace(":", ""),
                            c.sha1());
                    assertEquals(HexFormat.of().withUpperCase().formatHex(
                            MessageDigest.getInstance("SHA-256").digest(bytes)), c.sha256());
                    assertEquals(opensslField(der, "-subject").replace("subject=", "").replace(" = ", "=")
                            .replace(", ", ","), c.subject());
                    assertEquals(c.label().endsWith("EC") ? "EC" : "RSA", c.keyType());
                    assertEquals(c.label().endsWith("sign") ? List.of("digitalSignature", "nonRepudiation")
                            : List.of("digitalSignature"), c.keyUsage());
                    // Private keys are private objects: not seen before the login.
                    assertFalse(c.privateKeyFound(), c.label());
                }
            }
            card.useToken("VEXO Card A");
            card.login("123456".toCharArray());
            for (TokenCertificate c : card.certificates()) assertTrue(c.privateKeyFound(), c.label());
        }

        for (String format : List.of("text", "json")) {
            Tool.Result listed = tool().run("list", "--module", SOFTHSM.toString(), "--format", format);
            assertEquals(0, listed.exit(), listed::describe);
            for (String label : List.of("VEXO Card A", "VEXO Card B", "A sign", "A second", "A EC", "B sign",
                    "B lone")) {
                assertTrue(listed.out().contains(label), label + " in " + listed.describe());
            }
        }
    }

    static Stream<Arguments> selectors() {
        return Stream.of(
                Arguments.of(List.of("--token", "VEXO Card A", "--id", "02"), "a-second"),
                Arguments.of(List.of("--token", "VEXO Card A", "--label", "A sign"), "a-sign"),
                Arguments.of(List.of("--token", "VEXO Card B", "--label", "B sign"), "b-sign"),
                Arguments.of(List.of("--token", "VEXO Card A", "--fingerprint", "sha1:a-second"), "a-second"),
                Arguments.of(List.of("--token", "VEXO Card B", "--fingerprint", "sha256:b-sign"), "b-sign"));
    }

    static String fingerprint(String spec) throws Exception {
        String[] parts = spec.split(":", 2);
        byte[] der = Files.readAllBytes(TOKENS.resolve(parts[1] + "-cert.der"));
        String hex = HexFormat.ofDelimiter(":").formatHex(MessageDigest.getInstance(
                parts[0].equals("sha1") ? "SHA-1" : "SHA-256").digest(der));
        return parts[0].equals("sha1") ? hex.toUpperCase() : hex.replace(":", "");
    }

    @ParameterizedTest
    @MethodSource("selectors")
    void signingByEachSelectorUsesTheChosenKey(List<String> choice, String expected) throws Exception {
        Path input = temp.resolve("data.txt");
        byte[] data = "choose and sign\n".getBytes(StandardCharsets.US_ASCII);
        Files.write(input, data);
        List<String> args = new ArrayList<>(List.of("sign", "--pin-source", "env:PIN", "-o",
                temp.resolve("out.p7s").toString(), input.toString()));
        for (String word : choice) args.add(word.contains(":") ? fingerprint(word) : word);
        Tool.Result signed = tool().env("PIN", "123456").env("VEXO_MODULE", SOFTHSM.toString())
                .run(args.toArray(String[]::new));
        assertEquals(0, signed.exit(), signed::describe);
        Path signer = temp.resolve("signer.pem");
        assertArrayEquals(data, Fixtures.opensslVerified(temp, temp.resolve("out.p7s"), "DER", signer));
        assertEquals(Fixtures.certificate(TOKENS.resolve(expected + "-cert.der")), Fixtures.certificate(signer));
    }

    @Test
    void theApiSelectsBySerialAndTheGettersDescribeTheChoice() throws Exception {
        String serial = opensslField(TOKENS.resolve("a-second-cert.der"), "-serial").replace("serial=", "");
        try (HardwareToken card = HardwareToken.open(SOFTHSM)) {
            card.useToken("VEXO Card A");
            card.login("123456".toCharArray());
            var details = card.select(CertificateSelector.serial("00" + serial.toLowerCase()));
            assertEquals("CN=Card A Second,O=VEXO Test", details.subject());
            byte[] signed = card.sign("data".getBytes(StandardCharsets.US_ASCII));
            Path p7s = temp.resolve("api.p7s");
            Files.write(p7s, signed);
            Path signer = temp.resolve("api-signer.pem");
            Fixtures.opensslVerified(temp, p7s, "DER", signer);
            assertEquals(Fixtures.certificate(TOKENS.resolve("a-second-cert.der")), Fixtures.certificate(signer));
        }
    }

    static Stream<Arguments> refusals() {
        return Stream.of(
                Arguments.of(List.of("sign", "--token", "VEXO Card A", "--id", "09"), 10,
                        "no certificate with ID 09 on token \"VEXO Card A\""),
                Arguments.of(List.of("sign", "--token", "VEXO Card A", "--id", "03"), 10,
                        "has a key of type EC; only RSA keys sign here"),
                Arguments.of(List.of("sign", "--token", "VEXO Card B", "--label", "B lone"), 10,
                        "no private key for the certificate with label \"B lone\" on token \"VEXO Card B\""),
                Arguments.of(List.of("sign", "--token", "Nope"), 5, "no token with label or serial \"Nope\""),
                Arguments.of(List.of("cert", "--token", "VEXO Card B", "--id", "0a"), 10,
                        "no certificate with ID 0a on token \"VEXO Card B\""),
                Arguments.of(List.of("list", "--module", "/nowhere/module.so"), 6, "no driver module at /nowhere"));
    }

    @ParameterizedTest
    @MethodSource("refusals")
    void refusalsSayWhatWasLookedFor(List<String> args, int exit, String message) throws Exception {
        Path input = Files.writeString(temp.resolve("in.txt"), "x");
        List<String> line = new ArrayList<>(args);
        if (args.get(0).equals("sign")) line.addAll(List.of("--pin-source", "env:PIN", input.toString()));
        Tool.Result result = tool().env("PIN", "123456").env("VEXO_MODULE", SOFTHSM.toString())
                .run(line.toArray(String[]::new));
        assertEquals(exit, result.exit(), result::describe);
        assertTrue(result.stderr().contains(message), result::describe);
    }

    @Test
    void certShowsAPublicCertificateWithoutAPin() throws Exception {
        Tool.Result shown = tool().run("cert", "--module", SOFTHSM.toString(), "--token", "VEXO Card A", "--label",
                "A second");
        assertEquals(0, shown.exit(), shown::describe);
        assertTrue(shown.out().contains("subject: CN=Card A Second,O=VEXO Test\n"), shown::describe);
        Path pem = temp.resolve("b.pem");
        assertEquals(0, tool().run("cert", "--module", SOFTHSM.toString(), "--token", "VEXO Card B", "--id", "0B", "-o", pem.toString()).exit());
        assertEquals(Fixtures.certificate(TOKENS.resolve("b-sign-cert.der")), Fixtures.certificate(pem));
    }

    @Test
    void openScsModuleByPathSeesTheEmptyVirtualReader() throws Exception {
        assertThrows(NoTokenException.class, () -> HardwareToken.open(OPENSC).close());
        Tool.Result status = tool().run("status", "--module", OPENSC.toString());
        assertEquals(5, status.exit(), status::describe);
        assertTrue(status.out().contains("drivers: all load"), status::describe);
        NoDriverException missing = assertThrows(NoDriverException.class,
                () -> HardwareToken.open(temp.resolve("missing.so")));
        assertTrue(missing.getMessage().contains("no driver module at " + temp.resolve("missing.so")));
        Path notModule = Files.writeString(temp.resolve("text.so"), "not a module");
        NoDriverException unloadable = assertThrows(NoDriverException.class, () -> HardwareToken.open(notModule));
        assertEquals(8001, unloadable.status());
        assertEquals("No " + notModule + " Pkcs11 driver!", unloadable.libraryMessage());
    }

    @Test
    void theFaultModuleShowsUnreadableObjectsAndAListingThatFailsPartWay() throws Exception {
        try (HardwareToken card = openFake("unreadable-cert.p11")) {
            List<TokenCertificate> listed = card.certificates();
            assertEquals(List.of("Hidden", "Garbage"), listed.stream().map(TokenCertificate::label).toList());
            for (TokenCertificate c : listed) {
                assertTrue(c.certificate().isEmpty(), c.label());
                assertEquals("", c.subject());
            }
            card.login("1234".toCharArray());
            NoCertificateException refused = assertThrows(NoCertificateException.class,
                    () -> card.select(CertificateSelector.id("01")));
            assertTrue(refused.libraryMessage().contains("cannot be read"), refused::getMessage);
        }
        try (HardwareToken card = openFake("listing-fails.p11")) {
            VexoException failed = assertThrows(VexoException.class, card::certificates);
            assertEquals(36899, failed.status());
            assertTrue(failed.libraryMessage().contains("Device error"), failed::getMessage);
        }
    }

    HardwareToken openFake(String scenario) throws Exception {
        Path copy = temp.resolve(scenario);
        Files.copy(Fixtures.source("api/scenarios/" + scenario), copy);
        // The fault module reads its scenario from the environment, which a JVM cannot change: the
        // tests start this class with VEXO_FAKE_P11_SCENARIO naming a link that is pointed here.
        // Files the scenario names are looked for beside the link.
        Path link = Path.of(System.getenv("VEXO_FAKE_P11_SCENARIO"));
        Files.copy(TOKENS.resolve("a-sign-cert.der"), link.resolveSibling("cert.der"),
                java.nio.file.StandardCopyOption.REPLACE_EXISTING);
        Files.deleteIfExists(link);
        Files.createSymbolicLink(link, copy);
        return HardwareToken.open(FAKE);
    }
}
