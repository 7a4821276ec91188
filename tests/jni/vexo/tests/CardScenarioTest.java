package vexo.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static vexo.tests.Natives.bytes;
import static vexo.tests.Natives.text;

import com.zelk.pkcs11.intf.jni.lib;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.condition.EnabledIfEnvironmentVariable;

/**
 * Card detection and login against the fault-injecting driver, which stands under both driver
 * names. Each run names its scenario file (VEXO_FAKE_P11_SCENARIO) and the case it checks
 * (VEXO_CARD_CASE); only that case's test runs.
 */
class CardScenarioTest {
    static int login(String pin) {
        byte[] p = bytes(pin);
        return lib.jniLogin(p, p.length, new byte[0], 0);
    }

    @BeforeEach
    void hardwareToken() {
        lib.jniSetTokenType(2);
    }

    @Test
    void theNamedCaseIsOneOfThisClass() {
        Natives.assertCaseIsKnown(CardScenarioTest.class, "VEXO_CARD_CASE");
    }

    @Test
    @EnabledIfEnvironmentVariable(named = "VEXO_CARD_CASE", matches = "second-driver")
    void onlyTheSecondDriverShowsAToken() {
        assertEquals(0, lib.jniGetCardStatus());
        assertEquals(1, lib.jniGetCardType());
        assertEquals(0, login("1234"));
    }

    @Test
    @EnabledIfEnvironmentVariable(named = "VEXO_CARD_CASE", matches = "empty-first-label")
    void anEmptyFirstLabelIsSkipped() {
        assertEquals(0, lib.jniGetCardStatus());
        assertEquals(2, lib.jniGetCardType());
        assertEquals(0, login("2222"));  // the PIN of the second token
    }

    @Test
    @EnabledIfEnvironmentVariable(named = "VEXO_CARD_CASE", matches = "same-label")
    void ofTwoTokensWithOneLabelTheLastIsSelected() {
        assertEquals(0, lib.jniGetCardStatus());
        assertEquals(36897, login("1111"));  // the first token's PIN is wrong for the second
        assertEquals(0, login("2222"));
    }

    @Test
    @EnabledIfEnvironmentVariable(named = "VEXO_CARD_CASE", matches = "comma-label")
    void aLabelWithACommaCannotBeSelected() {
        lib.jniHash(bytes("x"), 0, 0);  // leaves status 36900
        assertEquals(1, lib.jniGetCardStatus());
        assertEquals("No Token!", text(lib.jniGetErrorMsg()));
        assertEquals(36900, lib.jniGetErrorCode());
        assertEquals(36898, login("1234"));
    }

    @Test
    @EnabledIfEnvironmentVariable(named = "VEXO_CARD_CASE", matches = "no-token")
    void noDriverShowsAToken() {
        assertEquals(1, lib.jniGetCardStatus());
        assertEquals("No Token!", text(lib.jniGetErrorMsg()));
        assertEquals(0, lib.jniGetCardType());
    }

    @Test
    @EnabledIfEnvironmentVariable(named = "VEXO_CARD_CASE", matches = "pin-locked")
    void aLockedPin() {
        assertEquals(0, lib.jniGetCardStatus());
        assertEquals(36896, login("1234"));
        assertEquals("PINCode Lock!!", text(lib.jniGetErrorMsg()));
    }

    @Test
    @EnabledIfEnvironmentVariable(named = "VEXO_CARD_CASE", matches = "device-error")
    void otherLoginAndLogoutFailuresCarryTheTokenLayerText() {
        assertEquals(0, lib.jniGetCardStatus());
        assertEquals(36870, login("1234"));
        String message = text(lib.jniGetErrorMsg());
        assertTrue(message.contains(":PKCS11 library:PKCS11_login:Device error"), message);

        assertEquals(36871, lib.jniLogout());
        message = text(lib.jniGetErrorMsg());
        assertTrue(message.contains(":PKCS11 library:PKCS11_logout:"), message);
        // The failed logout still unloaded the driver.
        assertEquals(36898, login("1234"));
    }

    @Test
    @EnabledIfEnvironmentVariable(named = "VEXO_CARD_CASE", matches = "no-reader")
    void withoutAReaderNothingIsTried() {
        lib.jniHash(bytes("x"), 0, 0);
        assertEquals(2, lib.jniGetCardStatus());
        assertEquals("no hash data Size!!", text(lib.jniGetErrorMsg()));
        assertEquals(0, lib.jniGetCardType());
    }
}
