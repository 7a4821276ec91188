package vexo.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static vexo.tests.Natives.bytes;
import static vexo.tests.Natives.text;

import com.zelk.pkcs11.intf.jni.lib;
import java.util.Base64;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * Runs in a JVM whose native allocations above 64 MiB fail and whose heap has no room for a
 * second array of 100 MiB's text: a native whose work needs more answers with a status, and the
 * library goes on working.
 */
class OutOfMemoryTest {
    static final byte[] KEY = bytes("0123456789abcdefghijklmn");
    static final byte[] LARGE = new byte[100 << 20];

    @BeforeAll
    static void cryptoLibraryReady() {
        lib.jniSetTokenType(1);
        byte[] path = bytes(Natives.softTokensDir().resolve("modern.p12").toString());
        byte[] pin = bytes("modern-pass");
        assertEquals(0, lib.jniLogin(pin, pin.length, path, path.length));
    }

    static void assertOutOfMemory(int result) {
        assertEquals(36928, result);
        assertEquals(36928, lib.jniGetErrorCode());
        assertEquals("not enough memory!!", text(lib.jniGetErrorMsg()));
    }

    @Test
    void symEncryptOfTooMuchDataAnswersAndTheNextCallWorks() {
        assertOutOfMemory(lib.jniSymEncrypt(KEY, KEY.length, LARGE, LARGE.length));
        assertEquals(0, text(lib.jniGetSymEncryptedData()).length());

        byte[] data = bytes("data");
        assertEquals(0, lib.jniSymEncrypt(KEY, KEY.length, data, data.length));
        assertEquals("", text(lib.jniGetErrorMsg()));
        assertEquals(8, Base64.getDecoder().decode(text(lib.jniGetSymEncryptedData())).length);
    }

    @Test
    void certEncryptOfTooMuchDataAnswersAndTheNextCallWorks() throws Exception {
        byte[] cert = CertFixtures.certText("signer.pem");
        assertOutOfMemory(lib.jniCertEncrypt(cert, cert.length, LARGE, LARGE.length));
        assertEquals(0, text(lib.jniGetCertEncryptedData()).length());

        byte[] data = bytes("data");
        assertEquals(0, lib.jniCertEncrypt(cert, cert.length, data, data.length));
        assertEquals("", text(lib.jniGetErrorMsg()));
        assertEquals(0x30, Base64.getDecoder().decode(text(lib.jniGetCertEncryptedData()))[0]);
    }
}
