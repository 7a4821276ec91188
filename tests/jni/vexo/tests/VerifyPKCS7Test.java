package vexo.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import com.zelk.pkcs11.intf.jni.lib;
import java.util.Base64;
import java.util.function.Supplier;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;

/**
 * Verification of signed data made by openssl smime -sign, through the Java class. The crypto
 * library is initialised by a software-token login (even one that fails); the first test runs
 * before it. The time texts are the same in every time zone.
 */
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class VerifyPKCS7Test {
    private static boolean initialised;

    private static void initialiseCryptoLibrary() {
        if (initialised) return;
        lib.jniSetTokenType(1);
        lib.jniLogin("x".getBytes(), 1, "/nonexistent".getBytes(), 12);
        initialised = true;
    }

    private static int verify(byte[] text) {
        return lib.jniVerifyPKCS7(text, text.length);
    }

    private static void assertSignerTexts() throws Exception {
        assertArrayEquals(CertFixtures.certText("signer.pem"), lib.jniGetVerifiedCertB64());
        assertEquals("8F0102", CertFixtures.text(lib.jniGetVerifiedCertSerial()));
        assertEquals("C=XX,O=Example Org,CN=Test", CertFixtures.text(lib.jniGetVerifiedCertSubject()));
        assertEquals("C=XX,O=Example Org,CN=Test CA", CertFixtures.text(lib.jniGetVerifiedCertIssuer()));
        assertEquals("20110301200000", CertFixtures.text(lib.jniGetVerifiedCertNotBefore()));
        assertEquals("20510101080000", CertFixtures.text(lib.jniGetVerifiedCertNotAfter()));
    }

    @Test
    @Order(1)
    void refusedBeforeTheCryptoLibraryIsInitialised() throws Exception {
        assertEquals(36898, verify(CertFixtures.fileText("p7_attached.der")));
        assertEquals(36898, lib.jniGetErrorCode());
        assertEquals("No init crypto!!", CertFixtures.text(lib.jniGetErrorMsg()));
    }

    @Test
    @Order(2)
    void signedDataYieldsItsContentAndTheSignerTexts() throws Exception {
        initialiseCryptoLibrary();
        assertEquals(0, verify(CertFixtures.fileText("p7_attached.der")));
        assertEquals(0, lib.jniGetErrorCode());
        assertEquals(0, lib.jniGetErrorMsg().length);
        assertArrayEquals(CertFixtures.fileText("content.bin"), lib.jniGetVerifiedContent());
        assertArrayEquals(new byte[0], lib.jniGetVerifiedContent(), "handed over once");
        assertSignerTexts();

        Object[][] pairs = {
            {"1.2.410.200004.10.1.1.1", (Supplier<byte[]>) lib::jniGetDAVSDAField1Type},
            {"Individual", (Supplier<byte[]>) lib::jniGetDAVSDAField1Value},
            {"Individual", (Supplier<byte[]>) lib::jniGetZoRoruType},
            {"2.5.4.5", (Supplier<byte[]>) lib::jniGetDAVSDAField2Type},
            {"A123456789", (Supplier<byte[]>) lib::jniGetDAVSDAField2Value},
            {"A123456789", (Supplier<byte[]>) lib::jniGetZoRoruTailCitizenID},
            {"A123456789", (Supplier<byte[]>) lib::jniGetCardPriSec},
            {"1.3.6.1.5.5.7.9.4", (Supplier<byte[]>) lib::jniGetDAVSDAField3Type},
            {"1.2.840.113549.1.9.1", (Supplier<byte[]>) lib::jniGetDAVSDAField3Value},
            {"1.2.840.113549.1.9.1", (Supplier<byte[]>) lib::jniGetZoRoruUniformOrganizationID},
        };
        for (Object[] pair : pairs) {
            @SuppressWarnings("unchecked")
            Supplier<byte[]> getter = (Supplier<byte[]>) pair[1];
            assertEquals(pair[0], CertFixtures.text(getter.get()));
        }
    }

    @Test
    @Order(3)
    void failuresKeepTheTextsOfTheLastSuccess() throws Exception {
        initialiseCryptoLibrary();
        assertEquals(0, verify(CertFixtures.fileText("p7_attached.der")));
        lib.jniGetVerifiedContent();

        byte[] altered = CertFixtures.bytes("p7_attached.der");
        altered[altered.length - 1] ^= 1;
        Object[][] cases = {
            {Base64.getEncoder().encode(altered), 36879, "verify error!!"},
            {CertFixtures.fileText("p7_detached.der"), 36879, "verify error!!"},
            {CertFixtures.fileText("p7_two_signers.der"), 36879, "openssl sk_PKCS7_SIGNER_INFO_num error!!"},
            {CertFixtures.fileText("p7_enveloped.der"), 36879, "openssl PKCS7_get_signer_info error!!"},
            {"not base64 at all".getBytes(), 36879, "openssl d2i_PKCS7 error!!"},
            {"M".getBytes(), 36900, "input base64p7signdata error!!"},
        };
        for (Object[] c : cases) {
            assertEquals(c[1], verify((byte[]) c[0]));
            assertEquals(c[1], lib.jniGetErrorCode());
            assertEquals(c[2], CertFixtures.text(lib.jniGetErrorMsg()));
            assertArrayEquals(new byte[0], lib.jniGetVerifiedContent());
            assertSignerTexts();
        }
    }

    @Test
    @Order(4)
    void anExpiredSignerWithoutAttributesEmptiesThePairs() throws Exception {
        initialiseCryptoLibrary();
        assertEquals(0, verify(CertFixtures.fileText("p7_attached.der")));
        assertEquals(0, verify(CertFixtures.fileText("p7_noattr.der")));
        assertEquals("05", CertFixtures.text(lib.jniGetVerifiedCertSerial()));
        assertArrayEquals(new byte[0], lib.jniGetDAVSDAField1Type());
        assertArrayEquals(new byte[0], lib.jniGetZoRoruType());
        assertArrayEquals(new byte[0], lib.jniGetDAVSDAField2Type());
        assertArrayEquals(new byte[0], lib.jniGetCardPriSec());
        assertArrayEquals(new byte[0], lib.jniGetDAVSDAField3Type());
        assertArrayEquals(new byte[0], lib.jniGetDAVSDAField3Value());

        assertEquals(0, verify(CertFixtures.fileText("p7_empty.der")));
        assertArrayEquals(new byte[0], lib.jniGetVerifiedContent());
    }
}
