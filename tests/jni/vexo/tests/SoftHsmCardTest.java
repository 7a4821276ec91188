package vexo.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static vexo.tests.Natives.bytes;
import static vexo.tests.Natives.text;

import com.zelk.pkcs11.intf.jni.lib;
import org.junit.jupiter.api.Test;

/**
 * Card detection, PIN login and logout end to end, with SoftHSM standing under the driver names
 * and pcscd showing the virtual reader. VEXO_EXPECT_CARD_TYPE tells which driver shows the token:
 * 2 when it is the first name, 1 when only the second does.
 */
class SoftHsmCardTest {
    static final int EXPECTED_CARD_TYPE = Integer.parseInt(System.getenv("VEXO_EXPECT_CARD_TYPE"));
    static final byte[] PIN = bytes("123456");

    static int login(byte[] pin) {
        return lib.jniLogin(pin, pin.length, new byte[0], 0);
    }

    @Test
    void detectLoginLogoutAndDetectAgain() {
        lib.jniSetTokenType(2);
        int statusBefore = lib.jniGetErrorCode();
        assertEquals(0, lib.jniGetCardStatus());
        assertEquals(EXPECTED_CARD_TYPE, lib.jniGetCardType());
        assertEquals(statusBefore, lib.jniGetErrorCode());  // detection never changes the status

        assertEquals(36897, login(bytes("000000")));
        assertEquals(36897, lib.jniGetErrorCode());
        assertEquals("PINCode Error!!", text(lib.jniGetErrorMsg()));

        assertEquals(0, login(PIN));
        assertEquals(0, lib.jniGetErrorCode());
        assertEquals("", text(lib.jniGetErrorMsg()));
        assertEquals(0, login(PIN));  // a second login logs out and in again

        assertEquals(0, lib.jniLogout());
        assertEquals("", text(lib.jniGetErrorMsg()));
        // The logout unloaded the driver: no slot until the card is detected again.
        assertEquals(36898, login(PIN));
        assertEquals("no slot!!", text(lib.jniGetErrorMsg()));
        assertEquals(36898, lib.jniLogout());
        assertEquals("no slot!!", text(lib.jniGetErrorMsg()));

        assertEquals(0, lib.jniGetCardStatus());
        assertEquals(0, login(PIN));
        assertEquals(0, lib.jniLogout());
    }

    @Test
    void softwareTokenTypeDetectsNothing() {
        lib.jniSetTokenType(1);
        assertEquals(2, lib.jniGetCardStatus());
        lib.jniSetTokenType(2);
    }
}
