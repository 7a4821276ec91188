package vexo.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static vexo.tests.Natives.bytes;
import static vexo.tests.Natives.text;

import com.zelk.pkcs11.intf.jni.lib;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Base64;
import java.util.HexFormat;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Triple DES through the natives, checked against the openssl command under the library's IV. */
class SymCipherBoundaryTest {
    static final byte[] KEY = bytes("0123456789abcdefghijklmn");
    static final String IV = "1234567890ABCDEF";
    @TempDir Path dir;

    static int encrypt(byte[] data) {
        return lib.jniSymEncrypt(KEY, KEY.length, data, data.length);
    }

    static int decrypt(byte[] key, String text) {
        byte[] t = bytes(text);
        return lib.jniSymDecrypt(key, key.length, t, t.length);
    }

    @BeforeAll
    static void cryptoLibraryNotReadyUntilALogin() {
        assertEquals(36898, encrypt(bytes("data")));
        assertEquals("No init crypto!!", text(lib.jniGetErrorMsg()));
        assertEquals(36898, decrypt(KEY, "AAAAAAAAAAA="));
        assertEquals("No init crypto!!", text(lib.jniGetErrorMsg()));

        // Even a failing software-token login initialises the crypto library.
        lib.jniSetTokenType(1);
        byte[] path = bytes("/nonexistent/token.p12");
        assertEquals(32868, lib.jniLogin(bytes("x"), 1, path, path.length));
    }

    @ParameterizedTest
    @CsvSource({"1, 12", "7, 12", "8, 24", "9, 24", "16, 32", "100, 140"})
    void roundTripAndPaddedLength(int length, int textLength) {
        byte[] data = new byte[length];
        for (int i = 0; i < length; i++) data[i] = (byte) (i % 3 == 0 ? 0 : i);  // zero bytes included
        assertEquals(0, encrypt(data));
        String cipherText = text(lib.jniGetSymEncryptedData());
        assertEquals(textLength, cipherText.length());
        assertEquals(0, lib.jniGetSymEncryptedData().length);  // handed over once

        assertEquals(0, decrypt(KEY, cipherText));
        assertEquals("", text(lib.jniGetErrorMsg()));
        assertArrayEquals(data, Base64.getDecoder().decode(lib.jniGetSymDecryptedData()));
        assertEquals(0, lib.jniGetSymDecryptedData().length);
    }

    @Test
    void sameDataSameKeySameText() {
        encrypt(bytes("same"));
        String first = text(lib.jniGetSymEncryptedData());
        encrypt(bytes("same"));
        assertEquals(first, text(lib.jniGetSymEncryptedData()));
    }

    @Test
    void failures() {
        assertEquals(36900, lib.jniSymEncrypt(KEY, KEY.length, new byte[0], 0));
        assertEquals("no encrypt data!!", text(lib.jniGetErrorMsg()));
        assertEquals(36900, lib.jniSymDecrypt(KEY, KEY.length, null, 0));
        assertEquals("no decrypt data!!", text(lib.jniGetErrorMsg()));
        assertEquals(36900, decrypt(KEY, "not*base64"));
        assertEquals("input base64 decrypt data error!!", text(lib.jniGetErrorMsg()));
        assertEquals(36876, decrypt(KEY, ""));
        assertEquals("openssl EVP_DecryptFinal_ex error!!", text(lib.jniGetErrorMsg()));

        encrypt(bytes("sixteen bytes!!!"));
        String cipherText = text(lib.jniGetSymEncryptedData());
        assertEquals(36876, decrypt(bytes("ZZZZZZZZZZZZZZZZZZZZZZZZ"), cipherText));
        assertEquals(36876, lib.jniGetErrorCode());
        assertEquals("openssl EVP_DecryptFinal_ex error!!", text(lib.jniGetErrorMsg()));
        assertEquals(0, lib.jniGetSymDecryptedData().length);  // a failure stores nothing
    }

    String openssl(String direction, byte[] input) throws Exception {
        Path in = Files.write(dir.resolve("in"), input);
        Path out = dir.resolve("out");
        Process p = new ProcessBuilder("openssl", "enc", "-des-ede3-cbc", direction, "-K",
                HexFormat.of().formatHex(KEY), "-iv", IV, "-in", in.toString(), "-out", out.toString())
                .redirectErrorStream(true).start();
        String log = new String(p.getInputStream().readAllBytes());
        assertEquals(0, p.waitFor(), log);
        return Base64.getEncoder().encodeToString(Files.readAllBytes(out));
    }

    @Test
    void openSslReadsOursAndWeReadOpenSsls() throws Exception {
        byte[] data = bytes("interop\0with zero bytes\0and more than two blocks");
        assertEquals(0, encrypt(data));
        String ours = text(lib.jniGetSymEncryptedData());
        String fromOpenSsl = openssl("-e", data);
        assertEquals(fromOpenSsl, ours);

        Path cipherFile = Files.write(dir.resolve("cipher"), Base64.getDecoder().decode(ours));
        assertEquals(Base64.getEncoder().encodeToString(data), openssl("-d", Files.readAllBytes(cipherFile)));

        assertEquals(0, decrypt(KEY, fromOpenSsl));
        assertArrayEquals(data, Base64.getDecoder().decode(lib.jniGetSymDecryptedData()));
    }

    @Test
    void dataOfSeveralPiecesIsReadWhole() throws Exception {
        // Beyond the pieces the array is read in, with a length past its end: all of it counts.
        byte[] data = new byte[3 * 48 * 1024 + 5];
        for (int i = 0; i < data.length; i++) data[i] = (byte) (i * 7 + i / 251);
        assertEquals(0, lib.jniSymEncrypt(KEY, KEY.length, data, data.length + 100));
        assertEquals(openssl("-e", data), text(lib.jniGetSymEncryptedData()));
    }

    @Test
    void shortKeyIsCompletedWithZeroBytes() {
        byte[] shortKey = bytes("abc");
        byte[] padded = new byte[24];
        System.arraycopy(shortKey, 0, padded, 0, 3);
        byte[] data = bytes("data");
        lib.jniSymEncrypt(shortKey, 3, data, data.length);
        String fromShort = text(lib.jniGetSymEncryptedData());
        lib.jniSymEncrypt(padded, 24, data, data.length);
        assertEquals(fromShort, text(lib.jniGetSymEncryptedData()));
        lib.jniSymEncrypt(KEY, 24, data, data.length);
        assertNotEquals(fromShort, text(lib.jniGetSymEncryptedData()));
    }
}
