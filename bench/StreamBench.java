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
import java.util.ArrayList;
import java.util.List;
import java.util.Optional;

/**
 * The file forms of the API in a running JVM: signing a file into a signature file, or verifying
 * that signature with its content written out, after a warm-up on a small file; files below 1 GiB
 * are done several times (up to 9, about 1 GiB in all) and the median taken. Prints results.tsv
 * lines (see bench/report.py): the time per call, and the rise of the high-water mark over the
 * resident size before the first call.
 *
 * <pre>
 *   StreamBench sign|verify P12 PASSWORD WARM-FILE FILE RUN TAG
 *   -> time RUN api-OPERATION TAG ours MILLISECONDS
 *      memory RUN api-OPERATION TAG ours EXTRA-PEAK-KIB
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
        String run = args[5];
        String tag = args[6];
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
            int calls = (int) Math.max(1, Math.min(9, (1L << 30) / Math.max(1, Files.size(file))));
            List<Double> times = new ArrayList<>();
            // Each call writes its output under a new name, as the only call at 1 GiB and more does:
            // replacing a file by renaming over it makes ext4 start writing the new one back at
            // once (its auto_da_alloc), a cost of the file system that would fall on the small
            // sizes' repeated calls alone.
            Path output = operation.equals("sign") ? signature(file) : Path.of(file + ".out");
            for (int i = 0; i < calls; i++) {
                Files.deleteIfExists(output);
                long start = System.nanoTime();
                step.run(file);
                times.add((System.nanoTime() - start) / 1e6);
            }
            long peak = DataPaths.statusKib("VmHWM");
            System.out.printf("time\t%s\tapi-%s\t%s\tours\t%.3f%n", run, operation, tag, DataPaths.median(times));
            System.out.printf("memory\t%s\tapi-%s\t%s\tours\t%d%n", run, operation, tag, Math.max(0, peak - before));
        }
    }

    static Path signature(Path in) {
        return Path.of(in + ".p7s");
    }
}
