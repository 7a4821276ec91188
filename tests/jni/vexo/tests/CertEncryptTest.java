package vexo.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import com.zelk.pkcs11.intf.jni.lib;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Base64;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** Enveloping for a recipient certificate through the Java class; no token, no initialisation. */
class CertEncryptTest {
    @TempDir
    Path temp;

    private byte[] openWithOpenssl(byte[] enveloped) throws Exception {
        Path in = temp.resolve("enveloped.der");
        Path out = temp.resolve("opened.bin");
        Files.write(in, Base64.getDecoder().decode(enveloped));
        CertFixtures.openssl(temp, "smime", "-decrypt", "-binary", "-inform", "DER", "-in", in.toString(),
                "-recip", CertFixtures.path("signer.pem").toString(),
                "-inkey", CertFixtures.path("signer.key").toString(), "-out", out.toString());
        return Files.readAllBytes(out);
    }

    @Test
    void envelopedDataOpensWithTheRecipientKeyToTheExactBytes() throws Exception {
        byte[] cert = CertFixtures.certText("signer.pem");
        // Only the first n bytes of the array count, zero bytes included.
        byte[] data = {'s', 'e', 'c', 'r', 'e', 't', 0, 0, 'x', 0, (byte) 0xFF, 'n', 'o', 't', ' ', 'm', 'e'};
        int n = data.length - 6;

        assertEquals(0, lib.jniCertEncrypt(cert, cert.length, data, n));
        assertEquals(0, lib.jniGetErrorCode());
        assertEquals(0, lib.jniGetErrorMsg().length);
        byte[] enveloped = lib.jniGetCertEncryptedData();
        assertArrayEquals(new byte[0], lib.jniGetCertEncryptedData(), "handed over once");
        assertFalse(CertFixtures.text(enveloped).contains("\n"));
        assertArrayEquals(Arrays.copyOf(data, n), openWithOpenssl(enveloped));
    }

    @Test
    void noDataAndFreshKeys() throws Exception {
        byte[] cert = CertFixtures.certText("signer.pem");
        assertEquals(0, lib.jniCertEncrypt(cert, cert.length, new byte[0], 0));
        assertArrayEquals(new byte[0], openWithOpenssl(lib.jniGetCertEncryptedData()));

        byte[] data = "same data".getBytes();
        assertEquals(0, lib.jniCertEncrypt(cert, cert.length, data, data.length));
        byte[] first = lib.jniGetCertEncryptedData();
        assertEquals(0, lib.jniCertEncrypt(cert, cert.length, data, data.length));
        byte[] second = lib.jniGetCertEncryptedData();
        assertFalse(Arrays.equals(first, second), "a fresh content key and IV each time");
    }

    @Test
    void dataOfSeveralPiecesOpensWhole() throws Exception {
        byte[] cert = CertFixtures.certText("signer.pem");
        byte[] data = new byte[3 * 48 * 1024 + 5];
        for (int i = 0; i < data.length; i++) data[i] = (byte) (i * 11 + i / 257);
        assertEquals(0, lib.jniCertEncrypt(cert, cert.length, data, data.length - 3));
        assertArrayEquals(Arrays.copyOf(data, data.length - 3), openWithOpenssl(lib.jniGetCertEncryptedData()));
    }

    @Test
    void theCertificateTextEndsAtItsFirstZeroByte() throws Exception {
        byte[] cert = CertFixtures.certText("signer.pem");
        byte[] withTail = Arrays.copyOf(cert, cert.length + 5);
        withTail[cert.length + 1] = '!';
        byte[] data = {1, 2, 3};
        assertEquals(0, lib.jniCertEncrypt(withTail, withTail.length, data, data.length));
        assertArrayEquals(data, openWithOpenssl(lib.jniGetCertEncryptedData()));
    }

    @Test
    void failuresReportAndKeepTheResultNotYetHandedOver() throws Exception {
        byte[] cert = CertFixtures.certText("signer.pem");
        byte[] data = {1, 2, 3};
        assertEquals(0, lib.jniCertEncrypt(cert, cert.length, data, data.length));

        byte[] notBase64 = "not base64!".getBytes();
        byte[] notACert = Base64.getEncoder().encode("nope".getBytes());
        byte[] ec = CertFixtures.certText("ec.pem");
        Object[][] cases = {
            {null, 36900, "input para error!!"},
            {new byte[0], 32786, "openssl d2i_X509 error!!"},
            {notBase64, 32786, "openssl d2i_X509 error!!"},
            {notACert, 32786, "openssl d2i_X509 error!!"},
            {ec, 32787, "openssl PKCS7_add_recipient error!!"},
        };
        for (Object[] c : cases) {
            byte[] text = (byte[]) c[0];
            int length = text == null ? 0 : text.length;
            assertEquals(c[1], lib.jniCertEncrypt(text, length, data, data.length));
            assertEquals(c[1], lib.jniGetErrorCode());
            assertEquals(c[2], CertFixtures.text(lib.jniGetErrorMsg()));
        }
        assertArrayEquals(data, openWithOpenssl(lib.jniGetCertEncryptedData()));
    }
}
