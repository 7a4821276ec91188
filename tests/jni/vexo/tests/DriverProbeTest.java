package vexo.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static vexo.tests.Natives.text;

import com.zelk.pkcs11.intf.jni.lib;
import java.util.List;
import java.util.function.Supplier;
import org.junit.jupiter.api.Test;

/**
 * The driver probe against the loader's search path. The test run sets LD_LIBRARY_PATH to a
 * folder with both, one or none of the driver names, and VEXO_EXPECT_MISSING to the name the
 * probe must report (empty when both load).
 */
class DriverProbeTest {
    static final String EXPECTED_MISSING = System.getenv().getOrDefault("VEXO_EXPECT_MISSING", "");

    @Test
    void probeReportsTheFirstMissingDriver() {
        for (int tokenType : new int[] {2, 1, 0}) {  // the probe runs for every token type
            int result = lib.jniSetTokenType(tokenType);
            if (EXPECTED_MISSING.isEmpty()) {
                assertEquals(0, result);
                assertEquals("", text(lib.jniGetErrorMsg()));  // message untouched
            } else {
                assertEquals(8001, result);
                assertEquals("No " + EXPECTED_MISSING + " Pkcs11 driver!", text(lib.jniGetErrorMsg()));
            }
            assertEquals(result, lib.jniGetErrorCode());
        }
    }

    @Test
    void attributeGettersAreEmptyAfterSetTokenType() {
        lib.jniSetTokenType(2);
        List<Supplier<byte[]>> getters = List.of(
                lib::jniGetDAVSDAField1Type, lib::jniGetZoRoruType, lib::jniGetDAVSDAField1Value,
                lib::jniGetDAVSDAField2Type, lib::jniGetZoRoruTailCitizenID, lib::jniGetDAVSDAField2Value,
                lib::jniGetCardPriSec, lib::jniGetDAVSDAField3Type, lib::jniGetZoRoruUniformOrganizationID,
                lib::jniGetDAVSDAField3Value);
        for (Supplier<byte[]> getter : getters) assertEquals(0, getter.get().length);
    }
}
