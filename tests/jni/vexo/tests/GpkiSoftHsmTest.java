package vexo.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static vexo.tests.GpkiCards.answer;
import static vexo.tests.GpkiCards.calls;
import static vexo.tests.GpkiCards.cardLibraryLoaded;
import static vexo.tests.Natives.bytes;
import static vexo.tests.Natives.text;

import com.zelk.pkcs11.intf.jni.lib;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * The GPKI card number and user data end to end: SoftHSM is found through the second driver name
 * (the first shows no token), so the card is of type 1; pcscd shows the virtual reader, and the
 * stand-in card library is on the loader's search path.
 */
class GpkiSoftHsmTest {
    static final byte[] PIN = bytes("123456");

    /** The token's serial number field as softhsm2-util shows it, blank-padded to its 16 bytes. */
    static String softHsmSerial() throws IOException, InterruptedException {
        Process p = new ProcessBuilder("softhsm2-util", "--show-slots").redirectErrorStream(true).start();
        List<String> lines = List.of(new String(p.getInputStream().readAllBytes(), StandardCharsets.ISO_8859_1)
                .split("\n"));
        assertEquals(0, p.waitFor());
        String serial = null;
        for (String line : lines) {
            String field = line.trim();
            if (field.startsWith("Serial number:")) serial = field.substring("Serial number:".length()).trim();
            if (field.startsWith("Label:") && field.contains("VEXO Test Token")) return String.format("%-16s", serial);
        }
        throw new AssertionError("softhsm2-util shows no VEXO Test Token:\n" + lines);
    }

    static void assertStatus(int status, String message) {
        assertEquals(status, lib.jniGetErrorCode());
        assertEquals(message, text(lib.jniGetErrorMsg()));
    }

    @Test
    void cardNumberAndUserData() throws Exception {
        String serial = softHsmSerial();
        lib.jniSetTokenType(2);
        assertEquals("", text(lib.jnigetGPKIUserData()));
        assertEquals("", text(lib.jniGetGPKICardNo()));
        assertStatus(36915, "GetPKICardNo no slot!!");

        assertEquals(0, lib.jniGetCardStatus());
        assertEquals(1, lib.jniGetCardType());
        assertEquals("", text(lib.jnigetGPKIUserData()));  // no read yet
        assertEquals(serial, text(lib.jniGetGPKICardNo()));  // no login needed
        assertStatus(0, "");
        assertFalse(cardLibraryLoaded(), "the card library is loaded only by the first read");

        // Ten bytes of data and 0xFF fill up to 256 bytes; the first text is cut at its zero byte.
        answer("data 0102030405060708090A\nfill FF 256\n");
        lib.jniHash(bytes("x"), 0, 0);  // leaves a message behind
        byte[] first = bytes("ab\0cd");
        byte[] second = bytes("PIN-1");
        assertEquals(0, lib.jnireadGPKIUserData(first, first.length, second, second.length));
        assertStatus(0, "");
        assertTrue(cardLibraryLoaded());
        assertEquals("readUserData 0 \"ab\" 2 \"PIN-1\" capacity=4096 zeroed=4096\n", calls());
        assertEquals("AQIDBAUGBwgJCg==", text(lib.jnigetGPKIUserData()));
        assertEquals("AQIDBAUGBwgJCg==", text(lib.jnigetGPKIUserData()));
        assertStatus(0, "");

        // A failed read that wrote nothing: its code as status, an empty message, no data.
        answer("result 7\ncount 4096\n");
        lib.jniHash(bytes("x"), 0, 0);
        assertEquals(7, lib.jnireadGPKIUserData(first, first.length, second, second.length));
        assertStatus(7, "");
        assertEquals("", text(lib.jnigetGPKIUserData()));

        // The logout unloads the driver: no card number until the next detection.
        assertEquals(0, lib.jniLogin(PIN, PIN.length, new byte[0], 0));
        assertEquals(0, lib.jniLogout());
        assertEquals("", text(lib.jniGetGPKICardNo()));
        assertStatus(36915, "GetPKICardNo no slot!!");
        assertEquals(0, lib.jniGetCardStatus());
        assertEquals(serial, text(lib.jniGetGPKICardNo()));
        assertStatus(0, "");
    }
}
