package vexo.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static vexo.tests.Natives.bytes;
import static vexo.tests.Natives.text;

import com.zelk.pkcs11.intf.jni.lib;
import org.junit.jupiter.api.Test;

/**
 * The crypto library's configuration file, run under tests/fixtures/with_planted_openssl_conf.sh:
 * a configuration planted in its built-in folder, which allows no algorithm, is not read; one that
 * OPENSSL_CONF names is (VEXO_EXPECT_CONFIGURATION: "ignored" or "read").
 */
class CryptoConfigurationTest {
    static final String ABC_SHA1 = "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=";

    static void assertHashes(boolean configurationRead, String when) {
        int status = lib.jniHash(bytes("abc"), 3, 0);
        if (configurationRead) {
            assertNotEquals(0, status, when + ": the named configuration allows no digest");
        } else {
            assertEquals(0, status, when);
            assertEquals(ABC_SHA1, text(lib.jniGetHashedData()), when);
        }
    }

    @Test
    void aConfigurationIsReadOnlyWhenOpensslConfNamesIt() {
        String expected = String.valueOf(System.getenv("VEXO_EXPECT_CONFIGURATION"));
        assertEquals(true, expected.equals("read") || expected.equals("ignored"), "VEXO_EXPECT_CONFIGURATION=" + expected);
        boolean read = expected.equals("read");
        // The first native of the process, before the crypto library is initialised for a token.
        assertHashes(read, "first call");
        // A software-token login loads the providers; it reads no configuration either.
        lib.jniSetTokenType(1);
        byte[] password = bytes("modern-pass");
        byte[] path = bytes(Natives.softTokensDir().resolve("modern.p12").toString());
        int login = lib.jniLogin(password, password.length, path, path.length);
        if (!read) assertEquals(0, login, "login");
        assertHashes(read, "after the login");
        lib.jniLogout();
    }
}
