package vexo.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static vexo.tests.Natives.bytes;
import static vexo.tests.Natives.text;

import com.zelk.pkcs11.intf.jni.lib;
import java.nio.file.Path;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Login and logout with a PKCS#12 file standing in for the card (token type 1). */
class SoftTokenLoginTest {
    static Path tokens;

    @BeforeAll
    static void softTokenType() {
        tokens = Natives.softTokensDir();
        lib.jniSetTokenType(1);  // the driver probe may fail here; the token type is kept all the same
    }

    static int login(String password, String file) {
        byte[] pin = password == null ? null : bytes(password);
        byte[] path = bytes(file.isEmpty() ? "" : tokens.resolve(file).toString());
        return lib.jniLogin(pin, pin == null ? 0 : pin.length, path, path.length);
    }

    @ParameterizedTest
    @CsvSource({"modern-pass, modern.p12", "legacy-pass, legacy.p12", "des-pass, des.p12"})
    void currentAndClassicFilesLogIn(String password, String file) {
        assertEquals(0, login(password, file));
        assertEquals(0, lib.jniGetErrorCode());
        assertEquals("", text(lib.jniGetErrorMsg()));
        assertEquals(0, lib.jniLogout());
    }

    @ParameterizedTest
    @CsvSource({
        "wrong, modern.p12, 32871, PKCS12 PINCode Error!",
        "wrong, legacy.p12, 32871, PKCS12 PINCode Error!",
        "modern-pass, missing.p12, 32868, PKCS12 File Path Error!",
        "modern-pass, '', 32868, PKCS12 File Path Error!",
        "modern-pass, signer.der, 32870, PKCS12 Parse Error!",
        "modern-pass, iterations.p12, 32870, PKCS12 Parse Error!",
    })
    void failuresReportTheirStatus(String password, String file, int status, String message) {
        assertEquals(status, login(password, file));
        assertEquals(status, lib.jniGetErrorCode());
        assertEquals(message, text(lib.jniGetErrorMsg()));
    }

    @Test
    void missingPasswordAndMissingPath() {
        assertEquals(32869, login(null, "modern.p12"));
        assertEquals("PKCS12 PWD is NULL Error!", text(lib.jniGetErrorMsg()));
        byte[] pin = bytes("modern-pass");
        assertEquals(32868, lib.jniLogin(pin, pin.length, null, 0));
        assertEquals("PKCS12 File Error!", text(lib.jniGetErrorMsg()));

        // A valid path longer than 1023 characters is refused whole, neither opened nor cut.
        byte[] tooLong = bytes(tokens + "/" + "./".repeat(600) + "modern.p12");
        assertEquals(32868, lib.jniLogin(pin, pin.length, tooLong, tooLong.length));
        assertEquals("PKCS12 File Path Error!", text(lib.jniGetErrorMsg()));
    }

    @Test
    void loginClearsTheEarlierMessageAndLogoutNeedsNoCard() {
        assertEquals(32871, login("wrong", "modern.p12"));
        assertEquals(0, login("modern-pass", "modern.p12"));
        assertEquals("", text(lib.jniGetErrorMsg()));
        assertEquals(0, lib.jniLogout());
        assertEquals(0, lib.jniGetErrorCode());
        assertEquals("", text(lib.jniGetErrorMsg()));
    }

    @Test
    void pinIsCutAtItsFirstZeroByte() {
        byte[] pin = bytes("modern-pass\0tail");
        byte[] path = bytes(tokens.resolve("modern.p12").toString());
        assertEquals(0, lib.jniLogin(pin, pin.length, path, path.length));
    }
}
