package vexo.api.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.jar.Attributes;
import java.util.jar.JarFile;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The installed vexo tool without a card, run with an empty environment: PKCS#12 signing with the
 * password from each source, verification of openssl's and its own signatures, enveloping that
 * openssl opens, digests equal to sha1sum's, and the exit codes.
 */
class ToolTest {
    static final String SECRET = "4711secret";

    @TempDir
    Path temp;

    Tool.Run tool() {
        return new Tool.Run(temp);
    }

    Path p12() {
        return Fixtures.softToken("modern.p12");
    }

    Path data() throws Exception {
        Path file = temp.resolve("data with blanks.bin");
        if (!Files.exists(file)) Files.write(file, Files.readAllBytes(Fixtures.cert("content.bin")));
        return file;
    }

    static void assertExit(int expected, Tool.Result result) {
        assertEquals(expected, result.exit(), result::describe);
    }

    /** A run of sign with the password from a source; the source's file or variable holds the password. */
    Tool.Result signWithPassword(String source, String password, Path out) throws Exception {
        Path passwordFile = Files.writeString(temp.resolve("password.txt"), password + "\nsecond line\n");
        Tool.Run run = tool();
        String pinSource;
        switch (source) {
            case "env" -> {
                run.env("P12_PASSWORD", password);
                pinSource = "env:P12_PASSWORD";
            }
            case "file" -> pinSource = "file:" + passwordFile;
            case "fd" -> {
                run.fd3(passwordFile);
                pinSource = "fd:3";
            }
            default -> {
                run.stdin((password + "\r\n").getBytes(StandardCharsets.UTF_8));
                pinSource = "stdin";
            }
        }
        return run.run("sign", "--p12", p12().toString(), "--pin-source", pinSource, "-o", out.toString(),
                data().toString());
    }

    @ParameterizedTest(name = "password from {0}")
    @ValueSource(strings = {"env", "file", "fd", "stdin"})
    void aWrongPasswordFromEachSourceEndsWith8(String source) throws Exception {
        Path out = temp.resolve("never.p7s");
        Tool.Result result = signWithPassword(source, "wrong-pass", out);
        assertExit(8, result);
        assertTrue(result.stderr().contains("wrong PKCS#12 password (status 32871: PKCS12 PINCode Error!)"),
                result::describe);
        assertFalse(Files.exists(out));
    }

    @ParameterizedTest(name = "password from {0}")
    @ValueSource(strings = {"env", "file", "fd", "stdin"})
    void signsWithThePasswordFromEachSource(String source) throws Exception {
        Path out = temp.resolve("signed.p7s");
        assertExit(0, signWithPassword(source, "modern-pass", out));
        Path signer = temp.resolve("signer.pem");
        assertArrayEquals(Files.readAllBytes(data()), Fixtures.opensslVerified(temp, out, "DER", signer));
        assertEquals(Fixtures.certificate(Fixtures.softToken("signer.crt")), Fixtures.certificate(signer));
    }

    @Test
    void signsStandardInputAsPemAndVerifiesItsOwnSignatures() throws Exception {
        byte[] data = Files.readAllBytes(data());
        Tool.Result pem = tool().env("P", "modern-pass").stdin(data)
                .run("sign", "--p12", p12().toString(), "--pin-source", "env:P", "--outform", "PEM", "-");
        assertExit(0, pem);
        assertTrue(pem.out().startsWith("-----BEGIN PKCS7-----\n"), pem::describe);
        Path pemFile = Files.write(temp.resolve("stdin.p7s.pem"), pem.stdout());
        assertArrayEquals(data, Fixtures.opensslVerified(temp, pemFile, "PEM", temp.resolve("s.pem")));

        // The default output name, and the tool's own verification of both forms.
        assertExit(0, tool().env("P", "modern-pass")
                .run("sign", "--p12", p12().toString(), "--pin-source", "env:P", data().toString()));
        Path der = Path.of(data() + ".p7s");
        for (Path signed : List.of(der, pemFile)) {
            Path content = temp.resolve("content.out");
            Tool.Result verified = tool().run("verify", "--CAfile", Fixtures.softToken("signer.crt").toString(),
                    "-o", content.toString(), signed.toString());
            assertExit(0, verified);
            assertTrue(verified.out().contains("subject: C=KR,O=Vexo Test,OU=Software Token,CN=Test Signer"),
                    verified::describe);
            assertArrayEquals(data, Files.readAllBytes(content));
        }
    }

    @Test
    void certificateOfAPkcs12FileAsTextsOrPem() throws Exception {
        Tool.Result texts =
                tool().env("P", "modern-pass").run("cert", "--p12", p12().toString(), "--pin-source", "env:P");
        assertExit(0, texts);
        assertTrue(texts.out().startsWith("subject: C=KR,O=Vexo Test,OU=Software Token,CN=Test Signer\n"),
                texts::describe);
        assertTrue(texts.out().matches("(?s).*\nfingerprint: [A-Za-z0-9+/]{27}=\n.*"), texts::describe);
        Path pem = temp.resolve("cert.pem");
        assertExit(0, tool().env("P", "modern-pass")
                .run("cert", "--p12", p12().toString(), "--pin-source", "env:P", "-o", pem.toString()));
        assertTrue(Files.readString(pem).startsWith("-----BEGIN CERTIFICATE-----\n"));
        assertEquals(Fixtures.certificate(Fixtures.softToken("signer.crt")), Fixtures.certificate(pem));

        // A certificate too large for the library's texts cannot be shown, yet its file still signs.
        String big = Fixtures.softToken("big.p12").toString();
        Tool.Result tooBig = tool().env("P", "big-pass").run("cert", "--p12", big, "--pin-source", "env:P");
        assertExit(3, tooBig);
        assertTrue(tooBig.stderr().contains("(status 36880: openssl d2i_X509 error!!)"), tooBig::describe);
        Path out = temp.resolve("big.p7s");
        assertExit(0, tool().env("P", "big-pass")
                .run("sign", "--p12", big, "--pin-source", "env:P", "-o", out.toString(), data().toString()));
        Path signer = temp.resolve("s.pem");
        assertArrayEquals(Files.readAllBytes(data()), Fixtures.opensslVerified(temp, out, "DER", signer));
    }

    /** Signed data made by openssl over the content fixture, in the given form. */
    Path opensslSigned(String form) throws Exception {
        Path out = temp.resolve("openssl-signed." + form);
        Fixtures.openssl(temp, "cms", "-sign", "-binary", "-nodetach", "-outform", form, "-in", data().toString(),
                "-signer", Fixtures.cert("signer.pem").toString(), "-inkey", Fixtures.cert("signer.key").toString(),
                "-out", out.toString());
        return out;
    }

    @ParameterizedTest(name = "{0}")
    @ValueSource(strings = {"DER", "PEM"})
    void verifiesOpensslSignaturesAsTextAndJson(String form) throws Exception {
        Path signed = opensslSigned(form);
        Path content = temp.resolve("content.out");
        String ca = Fixtures.cert("ca.pem").toString();
        Tool.Result text = tool().run("verify", "--CAfile", ca, "--out", content.toString(), signed.toString());
        assertExit(0, text);
        assertArrayEquals(Files.readAllBytes(data()), Files.readAllBytes(content));
        assertTrue(text.out().startsWith("signature: valid\ncontent: 22 bytes\nsubject: C=XX,O=Example Org,CN=Test\n"
                + "issuer: C=XX,O=Example Org,CN=Test CA\nserial: 8F0102\n"), text::describe);

        Tool.Result json = tool().run("verify", "--format", "json", "--CAfile", ca, signed.toString());
        assertExit(0, json);
        assertTrue(json.out().startsWith("{\"valid\":true,\"contentLength\":22,\"signer\":{\"subject\":"
                + "\"C=XX,O=Example Org,CN=Test\",\"issuer\":\"C=XX,O=Example Org,CN=Test CA\",\"serial\":\"8F0102\","),
                json::describe);
        assertTrue(json.out().contains("{\"type\":\"2.5.4.5\",\"value\":\"A123456789\"}"), json::describe);
    }

    static Stream<Arguments> trust() {
        String ca = Fixtures.cert("ca.pem").toString();
        String signed = Fixtures.cert("p7_attached.der").toString();
        String byExpired = Fixtures.cert("p7_noattr.der").toString();
        String expired = Fixtures.cert("expired.pem").toString();
        String notTrusted = "the signature matches, but the signer's certificate does not lead to a trusted";
        return Stream.of(
                Arguments.of(List.of("--CAfile", ca, signed), 0, ""),
                Arguments.of(List.of("--CAfile", expired, "--CAfile", ca, signed), 0, ""),
                Arguments.of(List.of("--noverify", signed), 0, ""),
                Arguments.of(List.of(signed), 7, notTrusted + " certificate (CN=Test,O=Example Org,C=XX)"),
                Arguments.of(List.of("--CAfile", expired, signed), 7, notTrusted),
                // Expired, not untrusted: the reason is the expiry.
                Arguments.of(List.of("--CAfile", ca, byExpired), 7,
                        "the signature matches, but the signer's certificate is not valid now (CN=Expired"),
                Arguments.of(List.of("--CAfile", expired, byExpired), 7,
                        "the signer's certificate is not valid now"),
                Arguments.of(List.of("--noverify", byExpired), 0, ""),
                Arguments.of(List.of("--CAfile", Fixtures.cert("content.bin").toString(), signed), 3,
                        "content.bin: not a PEM or DER certificate file"));
    }

    @ParameterizedTest(name = "{index}: exit {1}")
    @MethodSource("trust")
    void theSignerMustLeadToATrustedCertificate(List<String> args, int exit, String message) throws Exception {
        List<String> command = new ArrayList<>(List.of("verify"));
        command.addAll(args);
        Tool.Result result = tool().run(command.toArray(String[]::new));
        assertExit(exit, result);
        assertTrue(result.stderr().contains(message), result::describe);
        assertEquals(exit == 0, result.out().startsWith("signature: valid\n"), result::describe);
    }

    @Test
    void anInvalidSignatureEndsWith7() throws Exception {
        byte[] signed = Files.readAllBytes(opensslSigned("DER"));
        byte[] content = Files.readAllBytes(data());
        for (int i = 0; i + content.length <= signed.length; i++) {
            if (java.util.Arrays.equals(signed, i, i + content.length, content, 0, content.length)) {
                signed[i] ^= 1;
                break;
            }
        }
        Path tampered = Files.write(temp.resolve("tampered.p7s"), signed);
        Tool.Result text = tool().run("verify", tampered.toString());
        assertExit(7, text);
        assertEquals("vexo: verify: the signed data does not verify (bad signature: the signed message digest does "
                + "not match the content)\n", text.stderr());
        Tool.Result json = tool().run("verify", "--format", "json", tampered.toString());
        assertExit(7, json);
        assertTrue(json.out().startsWith("{\"valid\":false,\"signer\":{\"subject\":\"C=XX,O=Example Org,CN=Test\""),
                json::describe);
        assertTrue(json.out().contains(",\"signatureValid\":false,\"trusted\":false,\"trustChecked\":true,"
                + "\"reason\":\"the signed message digest does not match the content\",\"problem\":\"bad signature\""),
                json::describe);
    }

    @ParameterizedTest(name = "recipient as {0}")
    @ValueSource(strings = {"PEM", "DER"})
    void envelopesThatOpensslOpens(String certForm) throws Exception {
        Path cert = Fixtures.cert("signer.pem");
        if (certForm.equals("DER")) {
            cert = Files.write(temp.resolve("recipient.der"), Fixtures.certificate(cert).getEncoded());
        }
        Path out = temp.resolve("enveloped.p7m");
        assertExit(0, tool().run("envelope", "-r", cert.toString(), "-o", out.toString(), data().toString()));
        assertArrayEquals(Files.readAllBytes(data()),
                Fixtures.opensslOpened(temp, out, "DER", Fixtures.cert("signer.pem"), Fixtures.cert("signer.key")));

        Tool.Result pem = tool().stdin(Files.readAllBytes(data()))
                .run("envelope", "--recipient", cert.toString(), "--outform", "PEM", "-");
        assertExit(0, pem);
        Path pemFile = Files.write(temp.resolve("enveloped.pem"), pem.stdout());
        assertArrayEquals(Files.readAllBytes(data()),
                Fixtures.opensslOpened(temp, pemFile, "PEM", Fixtures.cert("signer.pem"), Fixtures.cert("signer.key")));
    }

    @Test
    void digestsInSha1sumsFormat() throws Exception {
        Path second = Files.writeString(temp.resolve("back\\slash.txt"), "other content\n");
        Process sha1sum = new ProcessBuilder("sha1sum", data().getFileName().toString(),
                second.getFileName().toString()).directory(temp.toFile()).start();
        String expected = new String(sha1sum.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, sha1sum.waitFor());

        Tool.Result result = tool().run("digest", data().getFileName().toString(), second.getFileName().toString());
        assertExit(0, result);
        assertEquals(expected, result.out());

        Tool.Result stdin = tool().stdin(Files.readAllBytes(data())).run("digest", "-");
        assertEquals(expected.lines().findFirst().orElseThrow().replace(data().getFileName().toString(), "-") + "\n",
                stdin.out());
    }

    static Stream<Arguments> refusals() {
        String p12 = Fixtures.softToken("modern.p12").toString();
        String data = Fixtures.cert("content.bin").toString();
        String empty = Fixtures.cert("empty.bin").toString();
        return Stream.of(
                Arguments.of(List.of(), 2, "a command is needed"),
                Arguments.of(List.of("frobnicate"), 2, "not understood"),
                Arguments.of(List.of("sign"), 2, "Missing required parameter"),
                Arguments.of(List.of("sign", "--pin", SECRET, data), 2, "--pin: a PIN or password is never taken"),
                Arguments.of(List.of("sign", "--pin=" + SECRET, data), 2, "--pin: a PIN or password is never taken"),
                Arguments.of(List.of("sign", "--password", SECRET, data), 2, "--password: a PIN or password"),
                Arguments.of(List.of("sign", "--p12", p12, "--pin-source", "pass:" + SECRET, data), 2,
                        "a PIN or password on the command line is refused (pass:)"),
                Arguments.of(List.of("sign", "--p12", p12, "--pin-source=pass:" + SECRET, data), 2,
                        "a PIN or password on the command line is refused (pass:)"),
                Arguments.of(List.of("sign", "--p12", p12, "--pin-source", SECRET, data), 2, "not a PIN source"),
                Arguments.of(List.of("sign", "--p12", p12, data, SECRET), 2, "(a value, not shown)"),
                // An argument that is not understood may be a secret given by mistake: never repeated.
                Arguments.of(List.of("sign", "-p" + SECRET), 2, "Missing required parameter"),
                Arguments.of(List.of("sign", "-p" + SECRET, data), 2, "not understood: (an option, not shown)"),
                Arguments.of(List.of("sign", "--p12", p12, "-p" + SECRET, data), 2, "(an option, not shown)"),
                Arguments.of(List.of("sign", "--p12", p12, "--" + SECRET + "=x", data), 2, "(an option, not shown)"),
                Arguments.of(List.of("sign", "--p12", p12, "--outform", SECRET, data), 2,
                        "(an argument, not shown)"),
                Arguments.of(List.of("sign", "--p12", p12, "--outform=" + SECRET, data), 2,
                        "(an argument, not shown)"),
                Arguments.of(List.of("cert", "--kind", SECRET), 2, "(an argument, not shown)"),
                Arguments.of(List.of("sign", "--p12", p12, data), 2, "no terminal to ask for the PIN"),
                Arguments.of(List.of("sign", "--p12", p12, "--pin-source", "stdin", "-"), 2,
                        "the data and the PIN cannot both come from stdin"),
                Arguments.of(List.of("sign", "--p12", p12, "--pin-source", "env:UNSET", data), 3,
                        "env:UNSET: the variable is not set"),
                Arguments.of(List.of("sign", "--p12", "no-such.p12", "--pin-source", "env:UNSET", data), 3,
                        "no-such.p12: no such readable file"),
                Arguments.of(List.of("sign", "--p12", p12, "--pin-source", "file:/no/such/file", data), 3,
                        "file:/no/such/file: cannot be read"),
                Arguments.of(List.of("verify", data), 3, "the signed data is neither DER nor PEM"),
                Arguments.of(List.of("verify", "no-such.p7s"), 3, "no-such.p7s: no such readable file"),
                Arguments.of(List.of("envelope", "-r", Fixtures.cert("ec.pem").toString(), data), 3,
                        "(status 32787: openssl PKCS7_add_recipient error!!)"),
                Arguments.of(List.of("digest", empty), 3, "(status 8002: No File Err!)"));
    }

    @ParameterizedTest(name = "{index}: exit {1}, {2}")
    @MethodSource("refusals")
    void refusalsEndWithTheirCodeAndNeverShowTheSecret(List<String> args, int exit, String message) throws Exception {
        Tool.Result result = tool().run(args.toArray(String[]::new));
        assertExit(exit, result);
        assertTrue(result.stderr().contains(message), result::describe);
        assertFalse(result.stderr().contains(SECRET) || result.out().contains(SECRET), result::describe);
    }

    /** A signature of data larger than the small tmpfs the result goes to. */
    Tool.Run signingLargeData(Path folder) throws Exception {
        Path large = temp.resolve("large.bin");
        byte[] bytes = new byte[200_000];
        new java.util.Random(7).nextBytes(bytes);
        Files.write(large, bytes);
        Files.createDirectories(folder);
        return tool().env("P12_PASSWORD", "modern-pass").onSmallTmpfs(folder, "echo earlier > \"$0/out.p7s\"");
    }

    @Test
    void aFullDiskEndsWith1AndLeavesNoPartialFileNorAChangedEarlierOne() throws Exception {
        Path folder = temp.resolve("full");
        Tool.Result result = signingLargeData(folder).run("sign", "--p12", p12().toString(), "--pin-source",
                "env:P12_PASSWORD", "-o", folder.resolve("out.p7s").toString(), temp.resolve("large.bin").toString());
        assertExit(1, result);
        assertTrue(result.stderr().contains("out.p7s: cannot be written"), result::describe);
        // Only the earlier file, as it was: no temporary file left, no truncated result.
        assertEquals("out.p7s\n", Files.readString(temp.resolve("full.listing")), result::describe);
        assertArrayEquals("earlier\n".getBytes(StandardCharsets.US_ASCII), Files.readAllBytes(temp.resolve("full.out.p7s")));

        // The same folder with room enough: the result replaces the earlier file whole.
        Path small = data();
        Tool.Result fits = signingLargeData(folder).run("sign", "--p12", p12().toString(), "--pin-source",
                "env:P12_PASSWORD", "-o", folder.resolve("out.p7s").toString(), small.toString());
        assertExit(0, fits);
        assertEquals("out.p7s\n", Files.readString(temp.resolve("full.listing")), fits::describe);
        Path signed = temp.resolve("full.out.p7s");
        Tool.Result verified = tool().run("verify", "--noverify", signed.toString());
        assertExit(0, verified);
    }

    static Stream<Arguments> standardOutputResults() {
        return Stream.of(Arguments.of("sign -o -"), Arguments.of("sign --outform PEM"), Arguments.of("digest"),
                Arguments.of("verify -o -"), Arguments.of("verify"), Arguments.of("envelope -o -"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("standardOutputResults")
    void aResultThatCannotReachStandardOutputEndsNonZero(String command) throws Exception {
        Path signed = temp.resolve("signed.p7s");
        assertExit(0, tool().env("P12_PASSWORD", "modern-pass").run("sign", "--p12", p12().toString(), "--pin-source",
                "env:P12_PASSWORD", "-o", signed.toString(), data().toString()));
        List<String> args = new ArrayList<>(List.of(command.split(" ")));
        switch (args.get(0)) {
            case "sign" -> args.addAll(List.of("--p12", p12().toString(), "--pin-source", "env:P12_PASSWORD", "-"));
            case "verify" -> args.addAll(List.of("--noverify", signed.toString()));
            case "envelope" -> args.addAll(List.of("-r", Fixtures.softToken("signer.crt").toString(), "-"));
            default -> args.add(data().toString());
        }
        Tool.Run run = tool().env("P12_PASSWORD", "modern-pass").stdin(Files.readAllBytes(data()));
        // Each writes its result, or its report, to standard output; there the disk is full.
        Tool.Result result = run.stdoutTo(Path.of("/dev/full")).run(args.toArray(String[]::new));
        assertEquals(1, result.exit(), result::describe);
        assertTrue(result.stderr().contains("cannot be written"), result::describe);
    }

    @Test
    void versionAndExitCodesInTheHelp() throws Exception {
        Tool.Result version = tool().run("--version");
        assertExit(0, version);
        assertEquals("vexo 3.0.0\n", version.out());
        Tool.Result help = tool().run("sign", "--help");
        assertExit(0, help);
        assertTrue(help.out().contains("--pin-source=SOURCE"), help::describe);
        assertTrue(help.out().contains("  8    wrong PIN or password"), help::describe);

        Path jars = Tool.launcher().getParent().resolveSibling("share").resolve("java");
        String[][] jarModules = {{"vexo-jni.jar", "com.zelk.pkcs11"}, {"vexo.jar", "com.zelk.pkcs11.tool"}};
        for (String[] jar : jarModules) {
            try (JarFile file = new JarFile(jars.resolve(jar[0]).toFile())) {
                Attributes manifest = file.getManifest().getMainAttributes();
                // The API jar names its module in module-info.class, the tool jar in its manifest.
                assertEquals(jar[1], java.lang.module.ModuleFinder.of(jars.resolve(jar[0])).findAll().iterator().next()
                        .descriptor().name());
                assertEquals("3.0.0", manifest.getValue("Implementation-Version"));
            }
        }
    }
}
