package vexo.api.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.zelk.pkcs11.api.BadInputException;
import com.zelk.pkcs11.api.CertificateDetails;
import com.zelk.pkcs11.api.CertificateKind;
import com.zelk.pkcs11.api.Digest;
import com.zelk.pkcs11.api.DirectoryAttribute;
import com.zelk.pkcs11.api.Pkcs7;
import com.zelk.pkcs11.api.SoftwareToken;
import com.zelk.pkcs11.api.VerificationFailedException;
import com.zelk.pkcs11.api.VerifiedData;
import com.zelk.pkcs11.api.VexoException;
import com.zelk.pkcs11.api.WrongPinException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.MessageDigest;
import java.security.cert.X509Certificate;
import java.util.Arrays;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;
import org.junit.jupiter.api.function.ThrowingSupplier;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** The API without a card: verification, enveloping, digests and the PKCS#12 software token. */
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class ApiTest {
    static final char[] MODERN_PASSWORD = "modern-pass".toCharArray();

    @TempDir
    Path temp;

    static byte[] content() throws Exception {
        return Files.readAllBytes(Fixtures.cert("content.bin"));
    }

    @Test
    @Order(1)
    void verificationInAFreshProcessGivesTheContentAndTheSigner() throws Exception {
        // The first call of this JVM: the API loads the crypto library's tables itself.
        VerifiedData verified = Pkcs7.verify(Files.readAllBytes(Fixtures.cert("p7_attached.der")));
        assertArrayEquals(content(), verified.content());
        CertificateDetails signer = verified.signer();
        assertEquals(Fixtures.certificate(Fixtures.cert("signer.pem")), signer.certificate());
        assertEquals("C=XX,O=Example Org,CN=Test", signer.subject());
        assertEquals("C=XX,O=Example Org,CN=Test CA", signer.issuer());
        assertEquals("8F0102", signer.serial());
        assertEquals(List.of(new DirectoryAttribute("1.2.410.200004.10.1.1.1", "Individual"),
                new DirectoryAttribute("2.5.4.5", "A123456789"),
                new DirectoryAttribute("1.3.6.1.5.5.7.9.4", "1.2.840.113549.1.9.1")), signer.directoryAttributes());
        assertTrue(signer.fingerprint().isEmpty());
    }

    @Test
    void signedDataIsReadAsDerOrPem() throws Exception {
        byte[] der = Files.readAllBytes(Fixtures.cert("p7_attached.der"));
        byte[] inText = ("Signed data:\n" + new String(Fixtures.pem("PKCS7", der), StandardCharsets.US_ASCII))
                .getBytes(StandardCharsets.US_ASCII);
        for (byte[] input : List.of(der, Fixtures.pem("PKCS7", der), Fixtures.pem("CMS", der), inText)) {
            assertArrayEquals(content(), Pkcs7.verify(input).content());
        }

        // DER whose content holds a PEM block stays DER.
        byte[] tricky = ("-----BEGIN PKCS7-----\nnot base64 at all\n-----END PKCS7-----\n")
                .getBytes(StandardCharsets.US_ASCII);
        Path data = temp.resolve("tricky.txt");
        Files.write(data, tricky);
        Path signed = temp.resolve("tricky.der");
        Fixtures.openssl(temp, "cms", "-sign", "-binary", "-nodetach", "-outform", "DER", "-in", data.toString(),
                "-signer", Fixtures.cert("signer.pem").toString(), "-inkey", Fixtures.cert("signer.key").toString(),
                "-out", signed.toString());
        assertArrayEquals(tricky, Pkcs7.verify(Files.readAllBytes(signed)).content());
    }

    static Stream<Arguments> failures() throws Exception {
        byte[] signed = Files.readAllBytes(Fixtures.cert("p7_attached.der"));
        byte[] tampered = signed.clone();
        int at = indexOf(tampered, "content".getBytes(StandardCharsets.US_ASCII));
        tampered[at] ^= 1;
        byte[] enveloped = Files.readAllBytes(Fixtures.cert("p7_enveloped.der"));
        byte[] signer = Files.readAllBytes(Fixtures.cert("signer.pem"));
        byte[] ec = Files.readAllBytes(Fixtures.cert("ec.pem"));
        Path missing = Fixtures.cert("no-such-file");
        return Stream.of(
                failure("tampered content", () -> Pkcs7.verify(tampered),
                        VerificationFailedException.class, 36879, "verify error!!"),
                failure("enveloped, not signed", () -> Pkcs7.verify(enveloped),
                        VerificationFailedException.class, 36879, "openssl PKCS7_get_signer_info error!!"),
                failure("two signers", () -> Pkcs7.verify(Files.readAllBytes(Fixtures.cert("p7_two_signers.der"))),
                        VerificationFailedException.class, 36879, "openssl sk_PKCS7_SIGNER_INFO_num error!!"),
                failure("signer too big to read back", () -> Pkcs7.verify(
                        Files.readAllBytes(Fixtures.cert("p7_big_signer.der"))),
                        BadInputException.class, 36880, "openssl d2i_X509 error!!"),
                failure("neither DER nor PEM", () -> Pkcs7.verify("hello".getBytes(StandardCharsets.US_ASCII)),
                        BadInputException.class, VexoException.NOT_CALLED, ""),
                failure("empty signed data", () -> Pkcs7.verify(new byte[0]),
                        BadInputException.class, VexoException.NOT_CALLED, ""),
                failure("EC recipient", () -> Pkcs7.envelope(ec, signer),
                        BadInputException.class, 32787, "openssl PKCS7_add_recipient error!!"),
                failure("recipient not a certificate", () -> Pkcs7.envelope(signed, signer),
                        BadInputException.class, VexoException.NOT_CALLED, ""),
                failure("empty data", () -> Digest.sha1(new byte[0]),
                        BadInputException.class, 36900, "no hash data Size!!"),
                failure("missing file", () -> Digest.sha1(missing),
                        BadInputException.class, 8002, "No File Err!"),
                failure("wrong password", () -> login("modern.p12", "wrong"),
                        WrongPinException.class, 32871, "PKCS12 PINCode Error!"),
                failure("missing PKCS#12 file", () -> login("no-such.p12", "x"),
                        BadInputException.class, 32868, "PKCS12 File Path Error!"),
                failure("not a PKCS#12 file", () -> login("signer.der", "x"),
                        BadInputException.class, 32870, "PKCS12 Parse Error!"));
    }

    private static Arguments failure(String name, ThrowingSupplier<?> call, Class<? extends VexoException> type,
            int status, String message) {
        return Arguments.of(name, call, type, status, message);
    }

    private static Object login(String file, String password) throws VexoException {
        try (SoftwareToken token = new SoftwareToken(Fixtures.softToken(file))) {
            token.login(password.toCharArray());
        }
        return null;
    }

    private static int indexOf(byte[] haystack, byte[] needle) {
        for (int i = 0; i + needle.length <= haystack.length; i++) {
            if (Arrays.equals(haystack, i, i + needle.length, needle, 0, needle.length)) return i;
        }
        throw new AssertionError("not found");
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("failures")
    void failuresCarryTheLibrarysStatusAndMessage(String name, ThrowingSupplier<?> call,
            Class<? extends VexoException> type, int status, String message) {
        VexoException failure = assertThrows(type, call::get);
        assertEquals(status, failure.status(), failure::getMessage);
        assertEquals(message, failure.libraryMessage());
        if (status != VexoException.NOT_CALLED) {
            assertTrue(failure.getMessage().endsWith("(status " + status + ": " + message + ")"), failure.getMessage());
        }
    }

    @Test
    void envelopesForPemDerAndCertificateObjectsOpenToTheExactBytes() throws Exception {
        byte[] data = {'s', 'e', 'c', 'r', 'e', 't', 0, 0, (byte) 0xFF, '\n', 'x'};
        Path pem = Fixtures.cert("signer.pem");
        X509Certificate certificate = Fixtures.certificate(pem);
        List<byte[]> envelopes = List.of(Pkcs7.envelope(Files.readAllBytes(pem), data),
                Pkcs7.envelope(certificate.getEncoded(), data), Pkcs7.envelope(certificate, data));
        for (byte[] enveloped : envelopes) {
            Path file = Files.write(Files.createTempFile(temp, "env", ".der"), enveloped);
            assertArrayEquals(data, Fixtures.opensslOpened(temp, file, "DER", pem, Fixtures.cert("signer.key")));
        }
    }

    @Test
    void digestsOfDataAndFilesAreSha1() throws Exception {
        byte[] data = content();
        byte[] expected = MessageDigest.getInstance("SHA-1").digest(data);
        assertArrayEquals(expected, Digest.sha1(data));
        assertArrayEquals(expected, Digest.sha1(Fixtures.cert("content.bin")));
    }

    @Test
    void passwordsAreZeroedAndOneFileIsLoggedInAtATime() throws Exception {
        char[] wrong = "wrong-pass".toCharArray();
        SoftwareToken modern = new SoftwareToken(Fixtures.softToken("modern.p12"));
        assertThrows(WrongPinException.class, () -> modern.login(wrong));
        assertArrayEquals(new char[wrong.length], wrong);

        char[] right = MODERN_PASSWORD.clone();
        modern.login(right);
        assertArrayEquals(new char[right.length], right);

        SoftwareToken legacy = new SoftwareToken(Fixtures.softToken("legacy.p12"));
        char[] legacyPassword = "legacy-pass".toCharArray();
        assertThrows(IllegalStateException.class, () -> legacy.login(legacyPassword));
        modern.logout();
        assertThrows(IllegalStateException.class, () -> modern.sign(new byte[] {1}));
        legacy.login("legacy-pass".toCharArray());
        legacy.close();
        assertThrows(IllegalStateException.class, () -> legacy.signFile(Fixtures.cert("content.bin")));

        char[] withZero = {'a', 0, 'b'};
        BadInputException refused = assertThrows(BadInputException.class, () -> modern.login(withZero));
        assertEquals(VexoException.NOT_CALLED, refused.status());
        assertArrayEquals(new char[3], withZero);
    }

    @Test
    void softwareTokenSignsDataAndFiles() throws Exception {
        byte[] data = content();
        Path signerCert = Fixtures.softToken("signer.crt");
        try (SoftwareToken token = new SoftwareToken(Fixtures.softToken("modern.p12"))) {
            token.login(MODERN_PASSWORD.clone());
            CertificateDetails selected = token.selectCertificate(CertificateKind.ENCRYPTION);
            assertEquals(Fixtures.certificate(signerCert), selected.certificate());
            assertEquals("C=KR,O=Vexo Test,OU=Software Token,CN=Test Signer", selected.subject());
            assertEquals(28, selected.fingerprint().orElseThrow().length());

            for (byte[] signature : List.of(token.sign(data), token.signFile(Fixtures.cert("content.bin")))) {
                Path file = Files.write(Files.createTempFile(temp, "sig", ".p7s"), signature);
                Path signer = temp.resolve("signer.pem");
                assertArrayEquals(data, Fixtures.opensslVerified(temp, file, "DER", signer));
                assertEquals(Fixtures.certificate(signerCert), Fixtures.certificate(signer));
                VerifiedData verified = Pkcs7.verify(signature);
                assertArrayEquals(data, verified.content());
                assertEquals(selected.subject(), verified.signer().subject());
            }
        }
    }
}
