package bench;

import bench.DataPaths.Run;
import com.zelk.pkcs11.intf.jni.lib;
import java.io.FileInputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.KeyStore;
import java.security.PrivateKey;
import java.security.Provider;
import java.security.Security;
import java.security.Signature;
import java.security.cert.X509Certificate;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Base64;
import java.util.Collections;
import java.util.List;
import java.util.Random;
import org.bouncycastle.asn1.ASN1Encoding;
import org.bouncycastle.cert.jcajce.JcaCertStore;
import org.bouncycastle.cms.CMSProcessableByteArray;
import org.bouncycastle.cms.CMSSignedDataGenerator;
import org.bouncycastle.cms.jcajce.JcaSignerInfoGeneratorBuilder;
import org.bouncycastle.operator.ContentSigner;
import org.bouncycastle.operator.jcajce.JcaContentSignerBuilder;
import org.bouncycastle.operator.jcajce.JcaDigestCalculatorProviderBuilder;

/**
 * Signing figures. Modes:
 *   soft P12 PASSWORD SHA256_MS  16 MiB on the software token against BouncyCastle, interleaved
 *   memory P12 PASSWORD          extra peak memory of one 16 MiB signing (run in a fresh JVM)
 *   token PIN MODULE_COPY        1 KiB on the SoftHSM card against SunPKCS11 with the same key
 */
public final class SignBench {
    private SignBench() {}

    static final int SOFT_SIZE = 16 << 20;
    static final int TOKEN_SIZE = 1 << 10;

    /** Runs each in turn, warm-up first; the medians of their times in seconds. */
    static double[] interleaved(int rounds, Run... runs) throws Exception {
        for (int i = 0; i < 3; i++)
            for (Run run : runs) run.once();
        List<List<Double>> times = new ArrayList<>();
        for (Run run : runs) times.add(new ArrayList<>());
        for (int i = 0; i < rounds; i++) {
            for (int r = 0; r < runs.length; r++) {
                long start = System.nanoTime();
                runs[r].once();
                times.get(r).add((System.nanoTime() - start) / 1e9);
            }
        }
        double[] medians = new double[runs.length];
        for (int r = 0; r < runs.length; r++) medians[r] = DataPaths.median(times.get(r));
        return medians;
    }

    static byte[] bytes(String text) {
        return text.getBytes(StandardCharsets.UTF_8);
    }

    static void check(int status, String call) {
        if (status != 0)
            throw new IllegalStateException(call + " failed: " + status + " "
                    + new String(lib.jniGetErrorMsg(), StandardCharsets.ISO_8859_1));
    }

    static void softLogin(String p12, String password) {
        lib.jniSetTokenType(1);  // its driver probe does not matter to the software token
        byte[] path = bytes(p12), pass = bytes(password);
        check(lib.jniLogin(pass, pass.length, path, path.length), "jniLogin");
    }

    static byte[] ourSignature(byte[] data) {
        check(lib.jniSignPKCS7(data, data.length), "jniSignPKCS7");
        return lib.jniGetPKCS7Data();
    }

    static void soft(String p12, String password, double sha256Ms) throws Exception {
        softLogin(p12, password);
        KeyStore store = KeyStore.getInstance("PKCS12");
        try (FileInputStream in = new FileInputStream(p12)) {
            store.load(in, password.toCharArray());
        }
        String alias = store.aliases().nextElement();
        PrivateKey key = (PrivateKey) store.getKey(alias, password.toCharArray());
        X509Certificate cert = (X509Certificate) store.getCertificate(alias);

        byte[] data = new byte[SOFT_SIZE];
        new Random(42).nextBytes(data);
        Run ours = () -> ourSignature(data);
        Run bouncy = () -> {
            ContentSigner signer = new JcaContentSignerBuilder("SHA256withRSA").build(key);
            CMSSignedDataGenerator generator = new CMSSignedDataGenerator();
            generator.addSignerInfoGenerator(
                    new JcaSignerInfoGeneratorBuilder(new JcaDigestCalculatorProviderBuilder().build())
                            .setDirectSignature(true)
                            .build(signer, cert));
            generator.addCertificates(new JcaCertStore(List.of(cert)));
            byte[] der = generator.generate(new CMSProcessableByteArray(data), true).getEncoded(ASN1Encoding.DER);
            Base64.getEncoder().encode(der);
        };
        double[] t = interleaved(9, ours, bouncy);
        System.out.printf("software token, 16 MiB: jniSignPKCS7 + jniGetPKCS7Data %7.1f ms%n", t[0] * 1e3);
        System.out.printf("software token, 16 MiB: BouncyCastle CMSSignedDataGenerator %7.1f ms%n", t[1] * 1e3);
        System.out.printf("  ratio ours / BouncyCastle            %5.2f  (goal <= 0.50)%n", t[0] / t[1]);
        if (sha256Ms > 0) {
            System.out.printf("  SHA-256 alone (openssl speed)        %7.1f ms%n", sha256Ms);
            System.out.printf("  ratio ours / SHA-256 alone           %5.2f  (goal <= 2.50)%n", t[0] * 1e3 / sha256Ms);
        }
    }

    static long statusKiB(String field) throws Exception {
        for (String line : Files.readAllLines(Path.of("/proc/self/status")))
            if (line.startsWith(field + ":")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
        throw new IllegalStateException("no " + field);
    }

    static void memory(String p12, String password) throws Exception {
        softLogin(p12, password);
        byte[] data = new byte[SOFT_SIZE];
        new Random(42).nextBytes(data);
        byte[] warm = new byte[16];
        ourSignature(warm);  // the first signing loads the code it runs
        System.gc();
        // Peak so far back to the current size, so the peak after the call is what it needed.
        Files.writeString(Path.of("/proc/self/clear_refs"), "5");
        long before = statusKiB("VmRSS");
        byte[] signature = ourSignature(data);
        long peak = statusKiB("VmHWM");
        double extraMiB = (peak - before) / 1024.0;
        System.out.printf("software token, 16 MiB: extra peak memory %6.1f MiB = %4.2f x input  (goal <= 3.00;"
                + " signature text %.1f MiB)%n", extraMiB, extraMiB / 16.0, signature.length / 1048576.0);
    }

    static void token(String pin, String moduleCopy) throws Exception {
        check(lib.jniSetTokenType(2), "jniSetTokenType");
        if (lib.jniGetCardStatus() != 0) throw new IllegalStateException("no card");
        byte[] pinBytes = bytes(pin);
        check(lib.jniLogin(pinBytes, pinBytes.length, new byte[0], 0), "jniLogin");
        check(lib.jniSelectCert(1), "jniSelectCert");
        byte[] selected = Base64.getDecoder().decode(lib.jniGetSelectedCertB64());

        // SunPKCS11 on a copy of the module, so that it has a driver instance of its own.
        Path config = Files.createTempFile("sunpkcs11-", ".cfg");
        Files.writeString(config, "name = SoftHSM\nlibrary = " + moduleCopy + "\nslotListIndex = 0\n");
        Provider provider = Security.getProvider("SunPKCS11").configure(config.toString());
        Files.delete(config);
        KeyStore store = KeyStore.getInstance("PKCS11", provider);
        store.load(null, pin.toCharArray());
        PrivateKey key = null;
        for (String alias : Collections.list(store.aliases())) {
            java.security.cert.Certificate cert = store.getCertificate(alias);
            if (cert != null && Arrays.equals(cert.getEncoded(), selected))
                key = (PrivateKey) store.getKey(alias, null);
        }
        if (key == null) throw new IllegalStateException("SunPKCS11 does not show the selected key");
        PrivateKey tokenKey = key;

        byte[] data = new byte[TOKEN_SIZE];
        new Random(7).nextBytes(data);
        Run ours = () -> ourSignature(data);
        Run sun = () -> {
            Signature signature = Signature.getInstance("SHA256withRSA", provider);
            signature.initSign(tokenKey);
            signature.update(data);
            signature.sign();
        };
        double[] t = interleaved(301, ours, sun);
        System.out.printf("SoftHSM card, 1 KiB: jniSignPKCS7 + jniGetPKCS7Data %7.0f us%n", t[0] * 1e6);
        System.out.printf("SoftHSM card, 1 KiB: SunPKCS11 SHA256withRSA       %7.0f us%n", t[1] * 1e6);
        System.out.printf("  ratio ours / SunPKCS11               %5.2f  (goal <= 1.10)%n", t[0] / t[1]);
        check(lib.jniLogout(), "jniLogout");
    }

    public static void main(String[] args) throws Exception {
        switch (args[0]) {
            case "soft":
                soft(args[1], args[2], args.length > 3 ? Double.parseDouble(args[3]) : 0);
                break;
            case "memory":
                memory(args[1], args[2]);
                break;
            case "token":
                token(args[1], args[2]);
                break;
            default:
                throw new IllegalArgumentException("mode: soft, memory or token");
        }
    }
}
