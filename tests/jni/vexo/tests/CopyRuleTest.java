package vexo.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static vexo.tests.Natives.bytes;
import static vexo.tests.Natives.text;

import com.zelk.pkcs11.intf.jni.lib;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.function.Supplier;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

/**
 * What each native copies into the status and message Java reads. Before every call an earlier
 * operation leaves a known status and message; the row's rule says what the call may change.
 */
class CopyRuleTest {
    enum Rule {
        STATUS_AND_MESSAGE,  // status = the result, message = the operation's message
        STATUS_ONLY,         // status = the result; a success leaves the message
        MESSAGE_ONLY,        // status stays; the message changes only when the operation left one
        GETTER,              // neither changes
        OPERATION_GETTER,    // a getter that runs an operation: status and message are its report
        PENDING              // declared, not built yet
    }

    record Row(Rule rule, Supplier<Object> call) {}

    static final byte[] KEY = bytes("0123456789abcdefghijklmn");
    static final byte[] DATA = bytes("data");

    static final Map<String, Row> ROWS = new TreeMap<>();

    static void row(String name, Rule rule, Supplier<Object> call) {
        ROWS.put(name, new Row(rule, call));
    }

    static void getter(String... names) {
        for (String name : names) row(name, Rule.GETTER, () -> invoke(name));
    }

    static void pending(String... names) {
        for (String name : names) row(name, Rule.PENDING, () -> invoke(name));
    }

    // Calls the native with null arrays and zero integers.
    static Object invoke(String name) {
        try {
            for (Method method : lib.class.getDeclaredMethods()) {
                if (!method.getName().equals(name)) continue;
                Class<?>[] types = method.getParameterTypes();
                Object[] args = new Object[types.length];
                for (int i = 0; i < types.length; ++i) args[i] = types[i] == int.class ? 0 : null;
                return method.invoke(null, args);
            }
            throw new AssertionError("no native " + name);
        } catch (java.lang.reflect.InvocationTargetException e) {
            if (e.getCause() instanceof RuntimeException r) throw r;
            if (e.getCause() instanceof Error r) throw r;
            throw new AssertionError(e.getCause());
        } catch (ReflectiveOperationException e) {
            throw new AssertionError(e);
        }
    }

    static {
        // The driver folder holds both driver names, so the probe succeeds.
        row("jniSetTokenType", Rule.STATUS_ONLY, () -> lib.jniSetTokenType(2));
        row("jniGetCardStatus", Rule.MESSAGE_ONLY, lib::jniGetCardStatus);
        row("jniLogin", Rule.STATUS_AND_MESSAGE, () -> lib.jniLogin(null, 0, null, 0));
        row("jniLogout", Rule.STATUS_AND_MESSAGE, lib::jniLogout);
        row("jniVerifyPKCS7", Rule.STATUS_AND_MESSAGE, () -> lib.jniVerifyPKCS7(null, 0));
        row("jniCertEncrypt", Rule.STATUS_AND_MESSAGE, () -> lib.jniCertEncrypt(null, 0, DATA, DATA.length));
        row("jniHash", Rule.STATUS_AND_MESSAGE, () -> lib.jniHash(DATA, DATA.length, 0));
        row("jniHashFile", Rule.STATUS_AND_MESSAGE, () -> lib.jniHashFile(null, 0, 0));
        row("jniSymEncrypt", Rule.STATUS_AND_MESSAGE, () -> lib.jniSymEncrypt(KEY, KEY.length, DATA, DATA.length));
        row("jniSymDecrypt", Rule.STATUS_AND_MESSAGE, () -> lib.jniSymDecrypt(KEY, KEY.length, null, 0));
        getter("jniGetCardType", "jniGetErrorCode", "jniGetErrorMsg", "jniGetHashedData", "jniGetSymEncryptedData",
                "jniGetSymDecryptedData", "jniGetCertEncryptedData", "jniGetVerifiedContent", "jniGetVerifiedCertB64",
                "jniGetVerifiedCertSerial", "jniGetVerifiedCertSubject", "jniGetVerifiedCertIssuer",
                "jniGetVerifiedCertNotBefore", "jniGetVerifiedCertNotAfter", "jniGetDAVSDAField1Type",
                "jniGetZoRoruType", "jniGetDAVSDAField1Value", "jniGetDAVSDAField2Type", "jniGetZoRoruTailCitizenID",
                "jniGetDAVSDAField2Value", "jniGetCardPriSec", "jniGetDAVSDAField3Type",
                "jniGetZoRoruUniformOrganizationID", "jniGetDAVSDAField3Value");
        row("jniSelectCert", Rule.STATUS_AND_MESSAGE, () -> lib.jniSelectCert(1));
        row("jniSignPKCS7", Rule.STATUS_AND_MESSAGE, () -> lib.jniSignPKCS7(DATA, DATA.length));
        row("jniSignPKCS7ByFile", Rule.STATUS_AND_MESSAGE, () -> lib.jniSignPKCS7ByFile(null, 0));
        getter("jniGetCertFinger", "jniGetSelectedCertB64", "jniGetSelectedCertSerial", "jniGetSelectedCertSubject",
                "jniGetSelectedCertIssuer", "jniGetSelectedCertNotBefore", "jniGetSelectedCertNotAfter",
                "jniGetPKCS7Data");
        // No card was detected: the card number answers "no slot", and a read of the user data,
        // which runs only on a card of type 1, changes nothing.
        row("jniGetGPKICardNo", Rule.OPERATION_GETTER, lib::jniGetGPKICardNo);
        row("jnireadGPKIUserData", Rule.GETTER, () -> lib.jnireadGPKIUserData(null, 0, null, 0));
        getter("jnigetGPKIUserData");
    }

    // An earlier operation's report: 36900 "no hash data!!".
    static final int EARLIER_STATUS = 36900;
    static final String EARLIER_MESSAGE = "no hash data!!";

    static void earlierReport() {
        assertEquals(EARLIER_STATUS, lib.jniHash(null, 0, 0));
        assertEquals(EARLIER_MESSAGE, text(lib.jniGetErrorMsg()));
    }

    @TestFactory
    List<DynamicTest> eachNativeCopiesByItsRule() {
        List<DynamicTest> tests = new ArrayList<>();
        ROWS.forEach((name, row) -> tests.add(DynamicTest.dynamicTest(name + " " + row.rule(), () -> check(name, row))));
        return tests;
    }

    static void check(String name, Row row) {
        if (row.rule() == Rule.PENDING) {
            // Listed as still to come: the library does not have it yet. Once it lands, its row
            // gets its rule.
            assertThrows(UnsatisfiedLinkError.class, row.call()::get);
            return;
        }
        earlierReport();
        Object result = row.call().get();
        int status = lib.jniGetErrorCode();
        String message = text(lib.jniGetErrorMsg());
        switch (row.rule()) {
            case STATUS_AND_MESSAGE -> {
                assertEquals(result, status);
                // Each row's call reports a status or a message of its own.
                assertTrue(status != EARLIER_STATUS || !message.equals(EARLIER_MESSAGE), message);
            }
            case STATUS_ONLY -> {
                assertEquals(0, result);
                assertEquals(0, status);
                assertEquals(EARLIER_MESSAGE, message);
            }
            case MESSAGE_ONLY -> {
                // Without a driver list the answer is 1, "no token", which is the one answer with
                // a message; 2 (no reader) leaves the message.
                assertEquals(EARLIER_STATUS, status);
                assertEquals(result.equals(1) ? "No Token!" : EARLIER_MESSAGE, message);
            }
            case OPERATION_GETTER -> {
                assertEquals(36915, status);
                assertEquals("GetPKICardNo no slot!!", message);
            }
            case GETTER -> {
                assertEquals(EARLIER_STATUS, status);
                assertEquals(EARLIER_MESSAGE, message);
            }
            default -> throw new AssertionError(row.rule());
        }
    }

    @Test
    void everyDeclaredNativeHasARow() {
        TreeSet<String> declared = new TreeSet<>();
        for (Method method : lib.class.getDeclaredMethods())
            if (Modifier.isNative(method.getModifiers())) declared.add(method.getName());
        assertEquals(declared, new TreeSet<>(ROWS.keySet()));
        assertNotEquals(0, declared.size());
    }
}
