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
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.condition.EnabledIfEnvironmentVariable;

/**
 * The GPKI natives against the fault-injecting driver under both driver names, with pcscd showing
 * the virtual reader. Each run names its scenario file (VEXO_FAKE_P11_SCENARIO) and the case it
 * checks (VEXO_GPKI_CASE); only that case's test runs.
 */
class GpkiScenarioTest {
    static final byte[] FIRST = bytes("1234567-1234567");
    static final byte[] SECOND = bytes("secret");

    static void assertStatus(int status, String message) {
        assertEquals(status, lib.jniGetErrorCode());
        assertEquals(message, text(lib.jniGetErrorMsg()));
    }

    /** How many calls of this name the fault-injecting driver logged. */
    static long driverCalls(String call) throws Exception {
        Path log = Paths.get(System.getenv("VEXO_FAKE_P11_LOG"));
        return Files.exists(log) ? Files.readAllLines(log).stream().filter(l -> l.startsWith(call + " ")).count() : 0;
    }

    @BeforeEach
    void detectTheCard() throws Exception {
        Files.createDirectories(Paths.get(System.getenv("VEXO_FAKE_P11_LOG")).getParent());
        lib.jniSetTokenType(2);
        assertEquals(0, lib.jniGetCardStatus());
    }

    @Test
    @EnabledIfEnvironmentVariable(named = "VEXO_GPKI_CASE", matches = "card-type-2")
    void theCardOfType2HasNeitherNumberNorUserData() throws Exception {
        assertEquals(2, lib.jniGetCardType());
        answer("data 4142\n");
        long tokenInfoCalls = driverCalls("C_GetTokenInfo");
        assertTrue(tokenInfoCalls > 0);  // the detection's, logged
        lib.jniHash(bytes("x"), 0, 0);  // leaves 36900 and its message behind
        assertEquals("", text(lib.jniGetGPKICardNo()));
        assertStatus(0, "");  // the card number's own report, not the earlier one
        assertEquals(tokenInfoCalls, driverCalls("C_GetTokenInfo"));

        lib.jniHash(bytes("x"), 0, 0);
        assertEquals(0, lib.jnireadGPKIUserData(FIRST, FIRST.length, SECOND, SECOND.length));
        assertStatus(36900, "no hash data Size!!");
        assertEquals("", text(lib.jnigetGPKIUserData()));
        assertEquals("", calls());
        assertFalse(cardLibraryLoaded());
    }

    @Test
    @EnabledIfEnvironmentVariable(named = "VEXO_GPKI_CASE", matches = "token-info-refused")
    void aRefusedTokenInformationGivesAnEmptyNumber() {
        assertEquals(1, lib.jniGetCardType());
        assertEquals("12345           ", text(lib.jniGetGPKICardNo()));  // the driver's blanks kept
        assertStatus(0, "");
        assertEquals("", text(lib.jniGetGPKICardNo()));
        assertStatus(36915, "GetPKICardNo C_GetTokenInfo Error!!");
    }

    @Test
    @EnabledIfEnvironmentVariable(named = "VEXO_GPKI_CASE", matches = "no-card-library")
    void withoutTheCardLibraryOnlyTheReadFails() {
        assertEquals(1, lib.jniGetCardType());
        assertEquals(36916, lib.jnireadGPKIUserData(FIRST, FIRST.length, SECOND, SECOND.length));
        assertStatus(36916, "readUserData no ICCDFCDLL.dll!!");
        assertEquals("", text(lib.jnigetGPKIUserData()));
        assertEquals(36916, lib.jnireadGPKIUserData(FIRST, FIRST.length, SECOND, SECOND.length));

        assertEquals("0000000000000001", text(lib.jniGetGPKICardNo()));
        assertStatus(0, "");
        assertEquals(0, lib.jniHash(bytes("x"), 1, 0));
    }
}
