package demo;

import com.zelk.pkcs11.intf.jni.lib;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.MessageDigest;
import java.util.Base64;

/** Walks through the library's main calls and prints what each reports. */
public final class Demo {
    private Demo() {}

    static String text(byte[] b) {
        return new String(b, StandardCharsets.ISO_8859_1);
    }

    static void report(String call, int result) {
        System.out.printf("%-34s -> %5d  status %5d  message \"%s\"%n", call, result, lib.jniGetErrorCode(),
                text(lib.jniGetErrorMsg()));
    }

    public static void main(String[] args) throws Exception {
        Path file = Paths.get(args.length > 0 ? args[0] : "README.md");
        byte[] path = file.toString().getBytes(StandardCharsets.UTF_8);

        System.out.println("== driver probe and card detection");
        report("jniSetTokenType(2)", lib.jniSetTokenType(2));
        int card = lib.jniGetCardStatus();
        String[] meaning = {"token found and selected", "no token", "no card reader"};
        System.out.println("jniGetCardStatus                   -> " + card + " (" + meaning[card] + "), card type "
                + lib.jniGetCardType() + ", message \"" + text(lib.jniGetErrorMsg()) + "\"");
        byte[] cardNumber = lib.jniGetGPKICardNo();
        System.out.printf("%-34s -> \"%s\"  status %5d  message \"%s\"%n", "jniGetGPKICardNo", text(cardNumber),
                lib.jniGetErrorCode(), text(lib.jniGetErrorMsg()));
        byte[] userId = "demo".getBytes(StandardCharsets.ISO_8859_1);
        report("jnireadGPKIUserData", lib.jnireadGPKIUserData(userId, userId.length, userId, userId.length));
        String pin = System.getenv("VEXO_DEMO_PIN");
        if (card == 0 && pin != null) {
            byte[] wrongPin = "000000".getBytes(StandardCharsets.ISO_8859_1);
            byte[] rightPin = pin.getBytes(StandardCharsets.ISO_8859_1);
            report("jniLogin(wrong PIN)", lib.jniLogin(wrongPin, wrongPin.length, new byte[0], 0));
            report("jniLogin(PIN)", lib.jniLogin(rightPin, rightPin.length, new byte[0], 0));
            selectSignVerify(file);
            report("jniLogout", lib.jniLogout());
            byte[] data = "after logout".getBytes(StandardCharsets.ISO_8859_1);
            report("jniSignPKCS7(after logout)", lib.jniSignPKCS7(data, data.length));
            report("jniLogin(after logout)", lib.jniLogin(rightPin, rightPin.length, new byte[0], 0));
        }

        System.out.println("== SHA-1 of " + file);
        report("jniHashFile", lib.jniHashFile(path, path.length, 0));
        String digest = text(lib.jniGetHashedData());
        String expected = Base64.getEncoder().encodeToString(
                MessageDigest.getInstance("SHA-1").digest(Files.readAllBytes(file)));
        System.out.println("digest:        " + digest);
        System.out.println("Java's digest: " + expected + (digest.equals(expected) ? "  (same)" : "  (DIFFERENT)"));
        System.out.println("second jniGetHashedData: " + lib.jniGetHashedData().length + " bytes (handed over once)");

        System.out.println("== status and message rules");
        byte[] missing = "no/such/file".getBytes(StandardCharsets.UTF_8);
        report("jniHashFile(missing file)", lib.jniHashFile(missing, missing.length, 0));
        report("jniHash(length 0)", lib.jniHash(new byte[1], 0, 0));
        byte[] key = "0123456789abcdefghijklmn".getBytes(StandardCharsets.ISO_8859_1);
        report("jniSymEncrypt (needs crypto init)", lib.jniSymEncrypt(key, key.length, key, key.length));
        report("jniHash(\"abc\")", lib.jniHash("abc".getBytes(StandardCharsets.ISO_8859_1), 3, 0));
        System.out.println("digest of abc: " + text(lib.jniGetHashedData()));

        String p12 = System.getenv("VEXO_DEMO_P12");
        if (p12 != null) softToken(p12, System.getenv().getOrDefault("VEXO_DEMO_P12_PASSWORD", ""), key, file);
    }

    static void printTexts(String who, byte[] serial, byte[] subject, byte[] issuer, byte[] notBefore,
            byte[] notAfter) {
        System.out.println(who + " serial:     " + text(serial));
        System.out.println(who + " subject:    " + text(subject));
        System.out.println(who + " issuer:     " + text(issuer));
        System.out.println(who + " valid from: " + text(notBefore) + " to " + text(notAfter));
    }

    /** Selects the signing certificate, signs the file with it and verifies the signature. */
    static void selectSignVerify(Path file) throws Exception {
        System.out.println("== signing certificate");
        report("jniSelectCert(1)", lib.jniSelectCert(1));
        printTexts("selected", lib.jniGetSelectedCertSerial(), lib.jniGetSelectedCertSubject(),
                lib.jniGetSelectedCertIssuer(), lib.jniGetSelectedCertNotBefore(), lib.jniGetSelectedCertNotAfter());
        System.out.println("selected fingerprint: " + text(lib.jniGetCertFinger()));
        String cert = text(lib.jniGetSelectedCertB64());
        System.out.println("selected certificate: " + cert.substring(0, Math.min(48, cert.length())) + "... ("
                + cert.length() + " characters)");

        System.out.println("== PKCS#7 signature of " + file);
        byte[] path = file.toString().getBytes(StandardCharsets.UTF_8);
        report("jniSignPKCS7ByFile", lib.jniSignPKCS7ByFile(path, path.length));
        byte[] signature = lib.jniGetPKCS7Data();
        System.out.println("signature: " + signature.length + " characters of base64; second jniGetPKCS7Data: "
                + lib.jniGetPKCS7Data().length);
        report("jniVerifyPKCS7(our signature)", lib.jniVerifyPKCS7(signature, signature.length));
        byte[] content = Base64.getDecoder().decode(lib.jniGetVerifiedContent());
        System.out.println("signed content: " + content.length + " bytes, "
                + (java.util.Arrays.equals(content, Files.readAllBytes(file)) ? "the file's" : "NOT the file's"));
        printTexts("signer", lib.jniGetVerifiedCertSerial(), lib.jniGetVerifiedCertSubject(),
                lib.jniGetVerifiedCertIssuer(), lib.jniGetVerifiedCertNotBefore(), lib.jniGetVerifiedCertNotAfter());
        System.out.println("signer is the selected certificate: " + text(lib.jniGetVerifiedCertB64()).equals(cert));
    }

    static void softToken(String p12, String password, byte[] key, Path file) throws Exception {
        System.out.println("== software token " + p12);
        byte[] path = p12.getBytes(StandardCharsets.UTF_8);
        byte[] wrong = "not-the-password".getBytes(StandardCharsets.UTF_8);
        byte[] pin = password.getBytes(StandardCharsets.UTF_8);
        report("jniSetTokenType(1)", lib.jniSetTokenType(1));
        report("jniLogin(wrong password)", lib.jniLogin(wrong, wrong.length, path, path.length));
        report("jniLogin(password)", lib.jniLogin(pin, pin.length, path, path.length));
        selectSignVerify(file);

        System.out.println("== triple DES");
        byte[] data = "Hello, token!".getBytes(StandardCharsets.ISO_8859_1);
        report("jniSymEncrypt", lib.jniSymEncrypt(key, key.length, data, data.length));
        byte[] cipherText = lib.jniGetSymEncryptedData();
        System.out.println("ciphertext: " + text(cipherText));
        report("jniSymDecrypt", lib.jniSymDecrypt(key, key.length, cipherText, cipherText.length));
        System.out.println("plaintext:  " + new String(Base64.getDecoder().decode(lib.jniGetSymDecryptedData()),
                StandardCharsets.ISO_8859_1));
        report("jniLogout", lib.jniLogout());
    }
}
