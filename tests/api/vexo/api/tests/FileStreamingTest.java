package vexo.api.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.zelk.pkcs11.api.BadInputException;
import com.zelk.pkcs11.api.Encoding;
import com.zelk.pkcs11.api.FileProgress;
import com.zelk.pkcs11.api.Pkcs7;
import com.zelk.pkcs11.api.SignatureForm;
import com.zelk.pkcs11.api.SignerResult;
import com.zelk.pkcs11.api.SoftwareToken;
import com.zelk.pkcs11.api.Trust;
import com.zelk.pkcs11.api.Verification;
import java.io.RandomAccessFile;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Optional;
import java.util.Random;
import java.util.stream.Stream;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Signing, verification and enveloping from file to file, through the API and the tool: the same
 * bytes and verdicts as the in-memory forms, accepted by openssl cms, and openssl's own (BER)
 * signatures read with their exact content.
 */
class FileStreamingTest {
    static final String PASSWORD = "stream-pass";

    @TempDir
    static Path dir;

    static TrustPki pki;
    static Path p12;
    /** More than a few of the library's blocks, and not a multiple of any. */
    static byte[] data;
    static Path dataFile;

    @BeforeAll
    static void makeTokenAndData() throws Exception {
        pki = new TrustPki(dir);
        p12 = pki.leafP12(PASSWORD);
        data = new byte[700_001];
        new Random(19).nextBytes(data);
        dataFile = Files.write(dir.resolve("data with blanks.bin"), data);
    }

    static Trust trust() throws Exception {
        return Trust.anchors(List.of(pki.certificate("root"))).withUntrusted(List.of(pki.certificate("inter")));
    }

    static Stream<Arguments> formsAndEncodings() {
        List<Arguments> cases = new ArrayList<>();
        for (boolean detached : new boolean[] {false, true}) {
            for (boolean attributes : new boolean[] {false, true}) {
                for (boolean chain : new boolean[] {false, true}) {
                    for (Encoding encoding : Encoding.values()) {
                        cases.add(Arguments.of(new SignatureForm(detached, attributes, chain), encoding));
                    }
                }
            }
        }
        return cases.stream();
    }

    @ParameterizedTest(name = "{0} {1}")
    @MethodSource("formsAndEncodings")
    void aFileSignatureIsTheInMemorySignatureByteForByteAndOpensslAcceptsIt(SignatureForm form, Encoding encoding)
            throws Exception {
        Path out = dir.resolve("signed-" + form.hashCode() + "-" + encoding + ".p7s");
        byte[] expected = null;
        byte[] written = null;
        try (SoftwareToken token = new SoftwareToken(p12)) {
            token.login(PASSWORD.toCharArray());
            // A signing time is signed to the second: a second that turns between the two may differ.
            for (int attempt = 0; attempt < 3 && (expected == null || !java.util.Arrays.equals(expected, written));
                    attempt++) {
                byte[] der = token.sign(data, form);
                expected = encoding == Encoding.PEM ? Fixtures.pem("PKCS7", der) : der;
                token.signFile(dataFile, out, form, encoding);
                written = Files.readAllBytes(out);
            }
        }
        assertArrayEquals(expected, written);
        assertEquals(List.of(out.getFileName().toString()), leftBeside(out));

        List<String> args = new ArrayList<>(List.of("cms", "-verify", "-binary", "-inform", encoding.name(), "-in",
                out.toString(), "-CAfile", rootAndInter().toString(), "-out", dir.resolve("opened.bin").toString()));
        if (form.detached()) args.addAll(List.of("-content", dataFile.toString()));
        Fixtures.openssl(dir, args.toArray(String[]::new));
        assertArrayEquals(data, Files.readAllBytes(dir.resolve("opened.bin")));

        FileProgress progress = FileProgress.now();
        assertEquals(progress.total(), progress.done());
        boolean readOnce = form.detached() || (!form.signedAttributes() && !form.includeChain());
        assertEquals(readOnce ? data.length : 2L * data.length, progress.total());
    }

    /** Without the chain inside, openssl 3.0's cms needs the intermediate among its trusted certificates. */
    static Path rootAndInter() throws Exception {
        return Files.writeString(dir.resolve("root-inter.pem"),
                Files.readString(pki.pem("root")) + Files.readString(pki.pem("inter")));
    }

    /** Files beside this one whose names start with its own (a temporary file left behind would). */
    static List<String> leftBeside(Path file) throws Exception {
        String name = file.getFileName().toString();
        try (Stream<Path> files = Files.list(file.getParent())) {
            return files.map(f -> f.getFileName().toString()).filter(f -> f.contains(name)).sorted().toList();
        }
    }

    /** Signed data of several makers and forms, with its detached content when it has one. */
    static Stream<Arguments> signedData() throws Exception {
        Path leaf = dir.resolve("leaf.pem");
        Path key = dir.resolve("leaf.key");
        Path inter = dir.resolve("inter.pem");
        Path attached = dir.resolve("ours-attached.p7s");
        Path detached = dir.resolve("ours-detached.p7s");
        try (SoftwareToken token = new SoftwareToken(p12)) {
            token.login(PASSWORD.toCharArray());
            token.signFile(dataFile, attached, new SignatureForm(false, true, true), Encoding.DER);
            token.signFile(dataFile, detached, new SignatureForm(true, false, true), Encoding.PEM);
        }
        Path ber = dir.resolve("openssl-ber.p7s");
        Fixtures.openssl(dir, "cms", "-sign", "-binary", "-nodetach", "-stream", "-outform", "DER", "-in",
                dataFile.toString(), "-signer", leaf.toString(), "-inkey", key.toString(), "-certfile",
                inter.toString(), "-out", ber.toString());
        Path opensslDetached = dir.resolve("openssl-detached.pem");
        Fixtures.openssl(dir, "cms", "-sign", "-binary", "-outform", "PEM", "-in", dataFile.toString(), "-signer",
                leaf.toString(), "-inkey", key.toString(), "-certfile", inter.toString(), "-out",
                opensslDetached.toString());
        // One byte of the content inside changed: the digest no longer matches.
        Path tampered = Files.write(dir.resolve("tampered.p7s"), Files.readAllBytes(attached));
        int at = indexOf(Files.readAllBytes(tampered), java.util.Arrays.copyOfRange(data, 1000, 1016)) + 3;
        try (RandomAccessFile file = new RandomAccessFile(tampered.toFile(), "rw")) {
            file.seek(at);
            int b = file.read();
            file.seek(at);
            file.write(b ^ 0x01);
        }
        return Stream.of(Arguments.of("ours attached", attached, null), Arguments.of("ours detached PEM", detached,
                        dataFile),
                Arguments.of("openssl BER attached", ber, null),
                Arguments.of("openssl detached PEM", opensslDetached, dataFile),
                Arguments.of("tampered content", tampered, null));
    }

    static int indexOf(byte[] haystack, byte[] needle) {
        outer:
        for (int i = 0; i + needle.length <= haystack.length; i++) {
            for (int j = 0; j < needle.length; j++) {
                if (haystack[i + j] != needle[j]) continue outer;
            }
            return i;
        }
        throw new AssertionError("not found");
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("signedData")
    void aFileVerificationIsTheInMemoryVerificationAndWritesTheContentOnlyWhenAccepted(String name, Path signed,
            Path content) throws Exception {
        Trust trust = trust();
        byte[] bytes = Files.readAllBytes(signed);
        Verification inMemory = content == null ? Pkcs7.verify(bytes, trust)
                : Pkcs7.verifyDetached(bytes, Files.readAllBytes(content), trust);
        Path contentOut = dir.resolve("content-" + signed.getFileName());
        Files.deleteIfExists(contentOut);
        Verification fromFile = Pkcs7.verify(signed, Optional.ofNullable(content), trust, Optional.of(contentOut));

        assertEquals(summary(inMemory), summary(fromFile));
        assertTrue(fromFile.content().isEmpty());
        assertEquals(inMemory.content().map(c -> (long) c.length), fromFile.contentLength().stream().boxed().findFirst());
        // The content inside, or a copy of the detached one, once accepted; nothing else is left.
        if (inMemory.accepted()) {
            assertArrayEquals(data, Files.readAllBytes(contentOut));
        } else {
            assertFalse(Files.exists(contentOut), "no content is written for a refused signature");
        }
        assertEquals(List.of(contentOut.getFileName().toString()).subList(0, inMemory.accepted() ? 1 : 0),
                leftBeside(contentOut));
    }

    /** What a verification says, certificates and signers as comparable text. */
    static String summary(Verification v) {
        StringBuilder out = new StringBuilder();
        out.append(v.signatureValid()).append(' ').append(v.trusted()).append(' ').append(v.problem()).append(' ')
                .append(v.reason()).append(' ').append(v.detached()).append(' ').append(v.certificates()).append('\n');
        for (SignerResult s : v.signers()) {
            out.append(s.certificate()).append(' ').append(s.subject()).append(' ').append(s.issuer()).append(' ')
                    .append(s.serial()).append(' ').append(s.directoryAttributes()).append(' ').append(s.signingTime())
                    .append(' ').append(s.signatureValid()).append(' ').append(s.trusted()).append(' ')
                    .append(s.problem()).append(' ').append(s.reason()).append('\n');
        }
        return out.toString();
    }

    @Test
    void refusalsOfFiles() throws Exception {
        Trust trust = Trust.notChecked();
        assertThrows(BadInputException.class,
                () -> Pkcs7.verify(dir.resolve("missing.p7s"), Optional.empty(), trust, Optional.empty()));
        assertThrows(BadInputException.class, () -> Pkcs7.verify(dataFile, Optional.empty(), trust, Optional.empty()));
        try (SoftwareToken token = new SoftwareToken(p12)) {
            token.login(PASSWORD.toCharArray());
            assertThrows(BadInputException.class, () -> token.signFile(dir.resolve("missing.bin"),
                    dir.resolve("never.p7s"), SignatureForm.DEFAULT, Encoding.DER));
        }
        assertFalse(Files.exists(dir.resolve("never.p7s")));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("encodings")
    void anEnvelopedFileOpensWithOpenssl(Encoding encoding) throws Exception {
        Path out = dir.resolve("enveloped-" + encoding + ".p7m");
        Pkcs7.envelope(dataFile, out, Fixtures.certificate(Fixtures.cert("signer.pem")), encoding);
        assertArrayEquals(data, Fixtures.opensslOpened(dir, out, encoding.name(), Fixtures.cert("signer.pem"),
                Fixtures.cert("signer.key")));
        FileProgress progress = FileProgress.now();
        assertEquals(data.length, progress.total());
    }

    static Stream<Encoding> encodings() {
        return Stream.of(Encoding.values());
    }

    // The tool: file arguments go through the library in blocks, "-" through memory; both give the same.

    Tool.Run tool() {
        return new Tool.Run(dir).env("P", PASSWORD);
    }

    static Stream<Arguments> signOptions() {
        return Stream.of(Arguments.of(List.of()), Arguments.of(List.of("--outform", "PEM")),
                Arguments.of(List.of("--detached", "--chain")));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("signOptions")
    void theToolSignsAFileAsItSignsStandardInput(List<String> options) throws Exception {
        Path out = dir.resolve("tool-" + String.join("", options) + ".p7s");
        List<String> fileArgs = new ArrayList<>(List.of("sign", "--p12", p12.toString(), "--pin-source", "env:P"));
        fileArgs.addAll(options);
        List<String> stdinArgs = new ArrayList<>(fileArgs);
        fileArgs.addAll(List.of("-o", out.toString(), dataFile.toString()));
        stdinArgs.add("-");
        Tool.Result fromFile = tool().run(fileArgs.toArray(String[]::new));
        assertEquals(0, fromFile.exit(), fromFile::describe);
        Tool.Result fromStdin = tool().stdin(data).run(stdinArgs.toArray(String[]::new));
        assertEquals(0, fromStdin.exit(), fromStdin::describe);
        assertArrayEquals(fromStdin.stdout(), Files.readAllBytes(out));
        assertEquals("", fromFile.stderr());

        Path opened = dir.resolve("tool-opened.bin");
        List<String> args = new ArrayList<>(List.of("cms", "-verify", "-binary", "-inform",
                options.contains("PEM") ? "PEM" : "DER", "-in", out.toString(), "-CAfile", rootAndInter().toString(),
                "-out", opened.toString()));
        if (options.contains("--detached")) args.addAll(List.of("-content", dataFile.toString()));
        Fixtures.openssl(dir, args.toArray(String[]::new));
        assertArrayEquals(data, Files.readAllBytes(opened));

        // The report of verify is the same for the file and for standard input, in both formats.
        for (String format : List.of("text", "json")) {
            // A fixed time: "now" may turn a second between the two runs.
            List<String> verify = new ArrayList<>(List.of("verify", "--format", format, "--attime",
                    "2026-06-01T00:00:00Z", "--CAfile", pki.pem("root").toString(), "--untrusted",
                    pki.pem("inter").toString()));
            if (options.contains("--detached")) verify.addAll(List.of("--content", dataFile.toString()));
            List<String> verifyStdin = new ArrayList<>(verify);
            Path content = dir.resolve("tool-content.bin");
            Files.deleteIfExists(content);
            verify.addAll(List.of("-o", content.toString(), out.toString()));
            verifyStdin.add("-");
            Tool.Result file = tool().run(verify.toArray(String[]::new));
            Tool.Result stdin = tool().stdin(Files.readAllBytes(out)).run(verifyStdin.toArray(String[]::new));
            assertEquals(0, file.exit(), file::describe);
            assertEquals(stdin.describe(), file.describe());
            // Detached, the content written is the content given, as through memory.
            assertArrayEquals(data, Files.readAllBytes(content));
        }
    }

    @Test
    void theToolEnvelopesAFileForOpenssl() throws Exception {
        Path out = dir.resolve("tool-enveloped.pem");
        Tool.Result result = tool().run("envelope", "-r", Fixtures.cert("signer.pem").toString(), "--outform", "PEM",
                "-o", out.toString(), dataFile.toString());
        assertEquals(0, result.exit(), result::describe);
        assertArrayEquals(data, Fixtures.opensslOpened(dir, out, "PEM", Fixtures.cert("signer.pem"),
                Fixtures.cert("signer.key")));
    }

    @Test
    void noProgressLineWithoutATerminalOrWithQuiet() throws Exception {
        // Above the size that gets a progress line; sparse, so it costs no disk.
        Path large = dir.resolve("large.bin");
        try (RandomAccessFile file = new RandomAccessFile(large.toFile(), "rw")) {
            file.setLength((64L << 20) + 4096);
        }
        Path out = dir.resolve("large.p7s");
        String[] sign = {"sign", "--detached", "--p12", p12.toString(), "--pin-source", "env:P", "-o", out.toString(),
            large.toString()};
        Tool.Result plain = tool().run(sign);
        assertEquals(0, plain.exit(), plain::describe);
        assertEquals("", plain.stderr());

        List<String> quiet = new ArrayList<>(List.of(sign));
        quiet.add(1, "--quiet");
        Tool.Result onTerminal = tool().onTerminal().run(quiet.toArray(String[]::new));
        assertEquals(0, onTerminal.exit(), onTerminal::describe);
        assertFalse(onTerminal.out().contains("/s"), onTerminal::describe);
        Fixtures.openssl(dir, "cms", "-verify", "-binary", "-inform", "DER", "-in", out.toString(), "-content",
                large.toString(), "-noverify", "-out", "/dev/null");
    }

    @Test
    void theReportSaysTheContentLengthOfAStreamedCheck() throws Exception {
        Path out = dir.resolve("length.p7s");
        assertEquals(0, tool().run("sign", "--p12", p12.toString(), "--pin-source", "env:P", "-o", out.toString(),
                dataFile.toString()).exit());
        Tool.Result text = tool().run("verify", "--noverify", out.toString());
        assertTrue(text.out().startsWith("signature: valid\ncontent: " + data.length + " bytes\n"), text::describe);
        assertTrue(new String(Files.readAllBytes(out), StandardCharsets.ISO_8859_1).length() > data.length);
    }
}
