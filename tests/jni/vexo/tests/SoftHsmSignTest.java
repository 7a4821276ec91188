package vexo.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static vexo.tests.Natives.bytes;
import static vexo.tests.Natives.text;

import com.zelk.pkcs11.intf.jni.lib;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Base64;
import org.junit.jupiter.api.Test;

/**
 * Selection and signing end to end on the SoftHSM card behind the driver names, with pcscd
 * showing the virtual reader: the token's signing key never leaves it.
 */
class SoftHsmSignTest {
    static final byte[] PIN = bytes("123456");
    static final Path TOKEN_DIR = Path.of(System.getenv("SOFTHSM2_CONF")).getParent();

    static int login(byte[] pin) { return lib.jniLogin(pin, pin.length, new byte[0], 0); }

    static byte[] certText(String file) throws Exception {
        return Base64.getEncoder().encode(Files.readAllBytes(TOKEN_DIR.resolve(file)));
    }

    static void assertStatus(int expected, int result, String message) {
        assertEquals(expected, result);
        assertEquals(expected, lib.jniGetErrorCode());
        assertEquals(message, text(lib.jniGetErrorMsg()));
    }

    @Test
    void detectLogInSelectSignAndLogOut() throws Exception {
        lib.jniSetTokenType(2);
        assertEquals(0, lib.jniGetCardStatus());
        assertStatus(36897, login(bytes("000000")), "PINCode Error!!");
        assertStatus(0, login(PIN), "");

        assertStatus(0, lib.jniSelectCert(2), "");
        assertArrayEquals(certText("encrypt-cert.der"), lib.jniGetSelectedCertB64());
        assertEquals("CN=VEXO Encrypt,O=VEXO Test", text(lib.jniGetSelectedCertSubject()));
        assertStatus(0, lib.jniSelectCert(1), "");
        byte[] signCert = certText("sign-cert.der");
        assertArrayEquals(signCert, lib.jniGetSelectedCertB64());
        assertArrayEquals(signCert, lib.jniGetSelectedCertB64(), "a kept text");
        assertEquals("CN=VEXO Sign,O=VEXO Test", text(lib.jniGetSelectedCertSubject()));
        assertEquals("CN=VEXO Sign,O=VEXO Test", text(lib.jniGetSelectedCertIssuer()));
        assertEquals(14, lib.jniGetSelectedCertNotBefore().length);
        assertEquals(14, lib.jniGetSelectedCertNotAfter().length);
        assertTrue(lib.jniGetSelectedCertSerial().length > 0);
        assertEquals(28, lib.jniGetCertFinger().length);

        byte[] data = {'d', 0, 'a', 't', 'a', 0};
        assertStatus(0, lib.jniSignPKCS7(data, data.length), "");
        byte[] signature = lib.jniGetPKCS7Data();
        assertEquals(0, lib.jniGetPKCS7Data().length, "handed over once");
        SignatureChecks.assertSignedBy(signature, data, signCert);

        Path file = Files.createTempFile(Natives.workDir(), "sign-", ".bin");
        try {
            byte[] content = new byte[100_000];
            for (int i = 0; i < content.length; i++) content[i] = (byte) (i * 7);
            Files.write(file, content);
            byte[] path = bytes(file.toString());
            assertStatus(0, lib.jniSignPKCS7ByFile(path, path.length), "");
            SignatureChecks.assertSignedBy(lib.jniGetPKCS7Data(), content, signCert);
        } finally {
            Files.delete(file);
        }

        assertStatus(32769, lib.jniSelectCert(3), "No Cert!!");
        assertArrayEquals(signCert, lib.jniGetSelectedCertB64(), "a failed selection keeps the texts");
        assertStatus(32769, lib.jniSignPKCS7(data, data.length), "No Cert or No PriveateKey!!");

        assertStatus(0, lib.jniSelectCert(1), "");
        assertStatus(0, lib.jniLogout(), "");
        assertStatus(36898, lib.jniSignPKCS7(data, data.length), "no slot!!");
        assertEquals(0, lib.jniGetPKCS7Data().length);
    }
}
