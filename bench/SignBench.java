package bench;

import bench.DataPaths.Run;
import com.zelk.pkcs11.intf.jni.lib;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.KeyStore;
import java.security.PrivateKey;
import java.security.Provider;
import java.security.Security;
import java.security.Signature;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Base64;
import java.util.Collections;
import java.util.List;
import java.util.Random;

/**
 * The card signature: 1 KiB on the SoftHSM card against SunPKCS11 with the same token key, the two
 * in turn, medians of 301 calls, RUNS times; prints results.tsv lines (see bench/report.py).
 *
 * <pre>
 *   token PIN MODULE_COPY RUNS   -> time RUN card-sign 1K ours|peer MILLISECONDS
 * </pre>
 */
public final class SignBench {
    private SignBench() {}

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

    static byte[] ourSignature(byte[] data) {
        check(lib.jniSignPKCS7(data, data.length), "jniSignPKCS7");
        return lib.jniGetPKCS7Data();
    }

    static void token(String pin, String moduleCopy, int runs) throws Exception {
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
        for (int run = 1; run <= runs; run++) {
            double[] t = interleaved(301, ours, sun);
            System.out.printf("time\t%d\tcard-sign\t1K\tours\t%.6f%n", run, t[0] * 1e3);
            System.out.printf("time\t%d\tcard-sign\t1K\tpeer\t%.6f%n", run, t[1] * 1e3);
            System.out.flush();
        }
        check(lib.jniLogout(), "jniLogout");
    }

    public static void main(String[] args) throws Exception {
        if (!args[0].equals("token")) throw new IllegalArgumentException("mode: token");
        token(args[1], args[2], Integer.parseInt(args[3]));
    }
}
