package vexo.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static vexo.tests.Natives.text;

import com.zelk.pkcs11.intf.jni.lib;
import java.util.List;
import java.util.function.Supplier;
import org.junit.jupiter.api.Test;

/** What a freshly loaded library reports: run alone in its own JVM. */
class InitialStateTest {
    @Test
    void beforeAnyOperationEverythingIsEmpty() {
        assertEquals(0, lib.jniGetErrorCode());
        assertEquals("", text(lib.jniGetErrorMsg()));
        assertEquals(0, lib.jniGetCardType());

        List<Supplier<byte[]>> getters = List.of(
                lib::jniGetDAVSDAField1Type, lib::jniGetZoRoruType, lib::jniGetDAVSDAField1Value,
                lib::jniGetDAVSDAField2Type, lib::jniGetZoRoruTailCitizenID, lib::jniGetDAVSDAField2Value,
                lib::jniGetCardPriSec, lib::jniGetDAVSDAField3Type, lib::jniGetZoRoruUniformOrganizationID,
                lib::jniGetDAVSDAField3Value, lib::jniGetHashedData, lib::jniGetSymEncryptedData,
                lib::jniGetSymDecryptedData, lib::jnigetGPKIUserData);
        for (Supplier<byte[]> getter : getters) {
            assertEquals(0, getter.get().length);  // an empty array, never null
        }
        // Getters change neither status nor message.
        assertEquals(0, lib.jniGetErrorCode());
        assertEquals("", text(lib.jniGetErrorMsg()));
    }
}
