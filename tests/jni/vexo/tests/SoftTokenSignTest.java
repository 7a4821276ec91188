package vexo.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static vexo.tests.Natives.bytes;
import static vexo.tests.Natives.text;

import com.zelk.pkcs11.intf.jni.lib;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Base64;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;

/** Selection and signing with the PKCS#12 software token. */
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class SoftTokenSignTest {
    static void assertStatus(int expected, int result, String message) {
        assertEquals(expected, result);
        assertEquals(expected, lib.jniGetErrorCode());
        assertEquals(message, text(lib.jniGetErrorMsg()));
    }

    static int signFile(Path file) {
        byte[] path = bytes(file.toString());
        return lib.jniSignPKCS7ByFile(path, path.length);
    }

    @Test
    @Order(1)
    void refusedBeforeLogin() {
        lib.jniSetTokenType(1);
        assertEquals(0, lib.jniGetPKCS7Data().length);
        byte[] data = bytes("abc");
        assertStatus(32877, lib.jniSignPKCS7(data, data.length), "no pkcs12Cert_NoCert!!");
        assertStatus(32877, lib.jniSelectCert(1), "No PKCS12 Cert!");
    }

    @Test
    @Order(2)
    void selectAndSignDataAndFiles() throws Exception {
        lib.jniSetTokenType(1);
        byte[] p12 = bytes(Natives.softTokensDir().resolve("modern.p12").toString());
        byte[] password = bytes("modern-pass");
        assertStatus(0, lib.jniLogin(password, password.length, p12, p12.length), "");
        byte[] certText = Base64.getEncoder().encode(Files.readAllBytes(Natives.softTokensDir().resolve("signer.der")));
        assertStatus(0, lib.jniSelectCert(2), "");
        assertArrayEquals(certText, lib.jniGetSelectedCertB64());
        assertEquals("C=KR,O=Vexo Test,OU=Software Token,CN=Test Signer", text(lib.jniGetSelectedCertSubject()));

        byte[] data = {0, 'x', 0, 0, 'y'};
        assertStatus(0, lib.jniSignPKCS7(data, data.length), "");
        byte[] signature = lib.jniGetPKCS7Data();
        assertEquals(0, lib.jniGetPKCS7Data().length, "handed over once");
        SignatureChecks.assertSignedBy(signature, data, certText);
        // A length shorter than the array signs only that many bytes.
        assertStatus(0, lib.jniSignPKCS7(data, 2), "");
        SignatureChecks.assertSignedBy(lib.jniGetPKCS7Data(), new byte[] {0, 'x'}, certText);
        assertStatus(36900, lib.jniSignPKCS7(data, 0), "no signdataSize!!");
        assertStatus(36900, lib.jniSignPKCS7(null, 3), "no signdata!!");

        Path dir = Files.createTempDirectory(Natives.workDir(), "soft-sign-");
        try {
            assertStatus(8002, signFile(dir.resolve("missing")), "No File Err!");
            assertStatus(8002, signFile(Files.write(dir.resolve("empty"), new byte[0])), "No File Err!");
            assertEquals(0, lib.jniGetPKCS7Data().length, "failures leave no signature");
            byte[] content = new byte[4 << 20];
            for (int i = 0; i < content.length; i++) content[i] = (byte) (i >>> 5);
            assertStatus(0, signFile(Files.write(dir.resolve("four-mib"), content)), "");
            SignatureChecks.assertSignedBy(lib.jniGetPKCS7Data(), content, certText);
        } finally {
            for (String name : new String[] {"empty", "four-mib"}) Files.deleteIfExists(dir.resolve(name));
            Files.delete(dir);
        }
    }

    @Test
    @Order(3)
    void onlyRegularFilesReadWholeAreSigned() throws Exception {
        // Logged in by the case before. An endless device or a FIFO without a writer would hold
        // the call, and every other native behind it, for ever: they are refused at once.
        Path dir = Files.createTempDirectory(Natives.workDir(), "soft-sign-");
        try {
            Path fifo = dir.resolve("fifo");
            assertEquals(0, new ProcessBuilder("mkfifo", fifo.toString()).start().waitFor());
            for (Path file : new Path[] {fifo, Path.of("/dev/zero"), Path.of("/dev/urandom"), dir}) {
                assertStatus(8002, signFile(file), "No File Err!");
            }
            byte[] path = bytes(fifo.toString());
            assertStatus(8002, lib.jniHashFile(path, path.length, 0), "No File Err!");

            // With file_faults preloaded: a read that fails after 64 KiB, and files that shrink or
            // grow while they are read, give no signature over what was read.
            if (System.getenv("VEXO_FILE_FAULTS") == null) return;
            byte[] content = new byte[1_000_000];
            for (String name : new String[] {"read-fails-at-65536", "shrinks-at-65536", "grows-at-1000000"}) {
                assertStatus(8002, signFile(Files.write(dir.resolve(name + ".bin"), content)), "No File Err!");
                assertEquals(0, lib.jniGetPKCS7Data().length, name);
                // A fresh file for the digest: the signing left the first one cut or grown.
                byte[] hashed = bytes(Files.write(dir.resolve("hashed-" + name + ".bin"), content).toString());
                assertStatus(8002, lib.jniHashFile(hashed, hashed.length, 0), "No File Err!");
            }
            Path whole = Files.write(dir.resolve("read-fails-at-1000001.bin"), content);
            assertStatus(0, signFile(whole), "");
        } finally {
            try (var files = Files.list(dir)) {
                for (Path file : (Iterable<Path>) files::iterator) Files.delete(file);
            }
            Files.delete(dir);
        }
    }
}
