package bench;

import com.zelk.pkcs11.api.Encoding;
import com.zelk.pkcs11.api.Pkcs7;
import com.zelk.pkcs11.api.SignatureForm;
import com.zelk.pkcs11.api.SoftwareToken;
import com.zelk.pkcs11.api.Trust;
import com.zelk.pkcs11.api.Verification;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Optional;

/**
 * The file forms of the API in a running JVM: one signing of a file into a signature file, or one
 * verification of that signature with its content written out, after a warm-up on a small file;
 * prints the time and the rise of the high-water mark over the resident size before it.
 *
 * <pre>
 *   StreamBench sign|verify P12 PASSWORD WARM-FILE FILE
 *   -> stream  OPERATION  MiB  MILLISECONDS  EXTRA-PEAK-KIB
 * </pre>
 */
public final class StreamBench {
    private StreamBench() {}

    interface Step {
        void run(Path in) throws Exception;
    }

    public static void main(String[] args) throws Exception {
        String operation = args[0];
        Path p12 = Path.of(args[1]);
        char[] password = args[2].toCharArray();
        Path warm = Path.of(args[3]);
        Path file = Path.of(args[4]);
        try (SoftwareToken token = new SoftwareToken(p12)) {
            token.login(password);
            Step sign = in -> token.signFile(in, signature(in), SignatureForm.DEFAULT, Encoding.DER);
            Step verify = in -> {
                Verification verified = Pkcs7.verify(signature(in), Optional.empty(), Trust.notChecked(),
                        Optional.of(Path.of(in + ".out")));
                if (!verified.accepted()) throw new IllegalStateException("not verified: " + verified.reason());
            };
            Step step = operation.equals("sign") ? sign : verify;
            // The signature the verification reads, and the warm-up of the classes, library and tables.
            sign.run(warm);
            if (operation.equals("verify")) sign.run(file);
            step.run(warm);
            System.gc();
            // Writing 5 to clear_refs starts the high-water mark afresh at the resident size.
            Files.write(Path.of("/proc/self/clear_refs"), "5".getBytes(StandardCharsets.US_ASCII));
            long before = DataPaths.statusKib("VmRSS");
            long start = System.nanoTime();
            step.run(file);
            long millis = (System.nanoTime() - start) / 1_000_000;
            long peak = DataPaths.statusKib("VmHWM");
            System.out.printf("stream\t%s\t%d\t%d\t%d%n", operation, Files.size(file) >> 20, millis,
                    Math.max(0, peak - before));
        }
    }

    static Path signature(Path in) {
        return Path.of(in + ".p7s");
    }
}
