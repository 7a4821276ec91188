package bench;

import com.zelk.pkcs11.intf.jni.lib;
import java.security.MessageDigest;
import java.util.Random;

/**
 * SHA-1 of 64 MiB through jniHash (with its getter) and through Java's MessageDigest, in one JVM.
 * Prints both throughputs and the ratio of our time to Java's (at most 1.0 is the goal). An
 * optional argument gives OpenSSL's raw SHA-1 speed in MB/s, to print ours as a share of it.
 */
public final class HashBench {
    private HashBench() {}

    static final int SIZE = 64 << 20;
    static final int ROUNDS = 8;

    interface Run {
        void once() throws Exception;
    }

    static double bestSeconds(Run run) throws Exception {
        for (int i = 0; i < 3; i++) run.once();  // warm-up, also lets the JIT compile Java's digest
        double best = Double.MAX_VALUE;
        for (int i = 0; i < ROUNDS; i++) {
            long start = System.nanoTime();
            run.once();
            best = Math.min(best, (System.nanoTime() - start) / 1e9);
        }
        return best;
    }

    public static void main(String[] args) throws Exception {
        byte[] data = new byte[SIZE];
        new Random(42).nextBytes(data);
        MessageDigest sha1 = MessageDigest.getInstance("SHA-1");

        double ours = bestSeconds(() -> {
            if (lib.jniHash(data, data.length, 0) != 0) throw new IllegalStateException("jniHash failed");
            if (lib.jniGetHashedData().length != 28) throw new IllegalStateException("no digest");
        });
        double java = bestSeconds(() -> sha1.digest(data));

        double mb = SIZE / 1e6;
        System.out.printf("jniHash + jniGetHashedData : %8.1f MB/s (%.1f ms for 64 MiB)%n", mb / ours, ours * 1e3);
        System.out.printf("MessageDigest SHA-1        : %8.1f MB/s (%.1f ms for 64 MiB)%n", mb / java, java * 1e3);
        System.out.printf("time ratio ours / Java     : %8.2f%n", ours / java);
        if (args.length > 0) {
            double openssl = Double.parseDouble(args[0]);
            System.out.printf("openssl speed sha1         : %8.1f MB/s%n", openssl);
            System.out.printf("ours as share of OpenSSL   : %7.0f %%%n", 100 * (mb / ours) / openssl);
        }
    }
}
