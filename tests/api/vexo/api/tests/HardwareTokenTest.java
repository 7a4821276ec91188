package vexo.api.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.zelk.pkcs11.api.CertificateDetails;
import com.zelk.pkcs11.api.CertificateKind;
import com.zelk.pkcs11.api.HardwareToken;
import com.zelk.pkcs11.api.NoCertificateException;
import com.zelk.pkcs11.api.Pkcs7;
import com.zelk.pkcs11.api.SignatureForm;
import com.zelk.pkcs11.api.SoftwareToken;
import com.zelk.pkcs11.api.TokenStatus;
import com.zelk.pkcs11.api.Trust;
import com.zelk.pkcs11.api.Verification;
import com.zelk.pkcs11.api.WrongPinException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.cert.X509Certificate;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * The hardware token through the API, with SoftHSM under both driver names and pcscd showing the
 * virtual reader (token "VEXO Test Token", PIN 123456).
 */
class HardwareTokenTest {
    @TempDir
    Path temp;

    static char[] pin() {
        return "123456".toCharArray();
    }

    @Test
    void detectLogInAndOutOneCardAtATime() throws Exception {
        TokenStatus status = HardwareToken.status();
        assertEquals(new TokenStatus(0, "", true, true, 2), status);
        assertEquals("VEXOPKCS11V3.dll", status.driverName());

        HardwareToken token = HardwareToken.open();
        assertEquals(2, token.cardType());
        assertThrows(IllegalStateException.class, HardwareToken::open);
        assertThrows(IllegalStateException.class, HardwareToken::status);

        char[] wrong = "000000".toCharArray();
        WrongPinException refused = assertThrows(WrongPinException.class, () -> token.login(wrong));
        assertEquals(36897, refused.status());
        assertEquals("PINCode Error!!", refused.libraryMessage());
        assertArrayEquals(new char[wrong.length], wrong);

        char[] right = pin();
        token.login(right);
        assertArrayEquals(new char[right.length], right);
        token.logout();
        assertThrows(IllegalStateException.class, () -> token.login(pin()));

        // Closing a token lets go of the card, so that it can be opened again.
        try (HardwareToken again = HardwareToken.open()) {
            again.login(pin());
        }
        HardwareToken.open().close();
    }

    @Test
    void selectsAndSignsWithItsOwnCertificateWhateverOthersSelect() throws Exception {
        byte[] data = "signed on the card\0with a zero byte".getBytes(StandardCharsets.ISO_8859_1);
        try (HardwareToken token = HardwareToken.open()) {
            assertThrows(NoCertificateException.class, () -> token.selectCertificate(CertificateKind.SIGNING),
                    "private keys are seen only after login");
            token.login(pin());
            CertificateDetails encryption = token.selectCertificate(CertificateKind.ENCRYPTION);
            assertEquals(Fixtures.certificate(Fixtures.softHsm("encrypt-cert.der")), encryption.certificate());
            CertificateDetails signing = token.selectCertificate(CertificateKind.SIGNING);
            assertEquals(Fixtures.certificate(Fixtures.softHsm("sign-cert.der")), signing.certificate());
            assertTrue(signing.subject().contains("CN=VEXO Sign"), signing.subject());

            // A software token's selection in between replaces the library's selection.
            try (SoftwareToken file = new SoftwareToken(Fixtures.softToken("modern.p12"))) {
                file.login("modern-pass".toCharArray());
                file.selectCertificate(CertificateKind.SIGNING);
            }

            Path signed = Files.write(temp.resolve("card.p7s"), token.sign(data));
            Path signer = temp.resolve("signer.pem");
            assertArrayEquals(data, Fixtures.opensslVerified(temp, signed, "DER", signer));
            assertEquals(signing.certificate(), Fixtures.certificate(signer));
            assertEquals(signing.subject(), Pkcs7.verify(Files.readAllBytes(signed)).signer().subject());

            Path file = Files.write(temp.resolve("data.bin"), data);
            assertArrayEquals(data, Pkcs7.verify(token.signFile(file)).content());
        }
    }

    @Test
    void signsInTheDetachedAndCadesFormsWithTheKeyOnTheCard() throws Exception {
        byte[] data = "card form\0data".getBytes(StandardCharsets.ISO_8859_1);
        try (HardwareToken token = HardwareToken.open()) {
            token.login(pin());
            X509Certificate signing = token.selectCertificate(CertificateKind.SIGNING).certificate();
            Path content = Files.write(temp.resolve("content.bin"), data);
            for (SignatureForm form : List.of(new SignatureForm(true, true, false), new SignatureForm(false, true, true),
                    new SignatureForm(true, false, false))) {
                byte[] signed = token.sign(data, form);
                Path file = Files.write(temp.resolve("form.p7s"), signed);
                Path out = temp.resolve("out.bin");
                List<String> args = new ArrayList<>(List.of("cms", "-verify", "-binary", "-noverify", "-inform", "DER",
                        "-in", file.toString(), "-out", out.toString()));
                if (form.detached()) args.addAll(List.of("-content", content.toString()));
                Fixtures.openssl(temp, args.toArray(String[]::new));
                assertArrayEquals(data, Files.readAllBytes(out));

                Verification verified = form.detached() ? Pkcs7.verifyDetached(signed, content, Trust.notChecked())
                        : Pkcs7.verify(signed, Trust.notChecked());
                assertTrue(verified.accepted(), verified::toString);
                assertEquals(signing, verified.signers().get(0).certificate().orElseThrow());
                assertEquals(form.signedAttributes(), verified.signers().get(0).signingTime().isPresent());
            }
            byte[] fromFile = token.signFile(content, new SignatureForm(true, true, false));
            assertTrue(Pkcs7.verifyDetached(fromFile, data, Trust.notChecked()).accepted());
        }
    }
}
