package bench;

import com.zelk.pkcs11.api.Encoding;
import com.zelk.pkcs11.api.Pkcs7;
import com.zelk.pkcs11.api.SignatureForm;
import com.zelk.pkcs11.api.SoftwareToken;
import com.zelk.pkcs11.api.Trust;
import com.zelk.pkcs11.api.Verification;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.List;
import java.util.Optional;

/**
 * The file forms of the API in a running JVM: signing a file into a signature file, or verifying
 * that signature with its content written out, after a warm-up on a small file. Every size is
 * timed in the same JVM, one after another: the cost per MiB is compared across sizes, and
 * separate processes on a shared machine differ by more than the sizes do. Each file is done
 * several times (up to 9, about 1 GiB in all, and at least 3) and the median taken. Beside each
 * call, in turn, the floor: a plain copy of the file the call reads into a new file beside it, in
 * blocks of the library's size, which is what the file system alone costs for those bytes. Prints
 * results.tsv lines (see bench/report.py): the time per call and per copy, and the rise of the
 * high-water mark over the resident size before the size's calls.
 *
 * <pre>
 *   StreamBench sign|verify P12 PASSWORD WARM-FILE RUN TAG FILE [TAG FILE]...
 *   -> time RUN api-OPERATION TAG ours|floor MILLISECONDS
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
        String run = args[4];
        try (SoftwareToken token = new SoftwareToken(p12)) {
            token.login(password);
            Step sign = in -> token.signFile(in, signature(in), SignatureForm.DEFAULT, Encoding.DER);
            Step verify = in -> {
                Verification verified = Pkcs7.verify(signature(in), Optional.empty(), Trust.notChecked(),
                        Optional.of(content(in)));
                if (!verified.accepted()) throw new IllegalStateException("not verified: " + verified.reason());
            };
            boolean signing = operation.equals("sign");
            Step step = signing ? sign : verify;
            // The warm-up of the classes, library and tables; the copy's block, made once.
            sign.run(warm);
            step.run(warm);
            ByteBuffer block = ByteBuffer.allocateDirect(256 * 1024);
            copy(warm, Path.of(warm + ".copy"), block);
            Files.delete(Path.of(warm + ".copy"));
            for (int i = 5; i + 1 < args.length; i += 2) {
                String tag = args[i];
                Path file = Path.of(args[i + 1]);
                // The signature the verification reads, made untimed.
                if (!signing) sign.run(file);
                System.gc();
                // Writing 5 to clear_refs starts the high-water mark afresh at the resident size.
                Files.write(Path.of("/proc/self/clear_refs"), "5".getBytes(StandardCharsets.US_ASCII));
                long before = DataPaths.statusKib("VmRSS");
                int calls = (int) Math.max(3, Math.min(9, (1L << 30) / Math.max(1, Files.size(file))));
                List<Double> times = new ArrayList<>();
                List<Double> copies = new ArrayList<>();
                Path read = signing ? file : signature(file);
                Path copied = Path.of(file + ".copy");
                // Each call writes its output under a new name: replacing a file by renaming over it
                // makes ext4 start writing the new one back at once (its auto_da_alloc), a cost of
                // the file system, not of the library.
                Path output = signing ? signature(file) : content(file);
                // The call and the copy take turns going first: each leaves the page cache and the
                // writer's backlog to the other.
                for (int call = 0; call < 2 * calls; call++) {
                    Files.deleteIfExists(output);
                    Files.deleteIfExists(copied);
                    boolean ours = (call % 2 == 0) == (call / 2 % 2 == 0);
                    long start = System.nanoTime();
                    if (ours) step.run(file);
                    else copy(read, copied, block);
                    (ours ? times : copies).add((System.nanoTime() - start) / 1e6);
                }
                long peak = DataPaths.statusKib("VmHWM");
                Files.deleteIfExists(copied);
                Files.deleteIfExists(signature(file));
                Files.deleteIfExists(content(file));
                System.out.printf("time\t%s\tapi-%s\t%s\tours\t%.3f%n", run, operation, tag, DataPaths.median(times));
                System.out.printf("time\t%s\tapi-%s\t%s\tfloor\t%.3f%n", run, operation, tag,
                        DataPaths.median(copies));
                System.out.printf("memory\t%s\tapi-%s\t%s\tours\t%d%n", run, operation, tag,
                        Math.max(0, peak - before));
            }
        }
    }

    /** Copies in to a new file out through block, as the library reads and writes in blocks. */
    static void copy(Path in, Path out, ByteBuffer block) throws IOException {
        block.clear();
        try (FileChannel from = FileChannel.open(in, StandardOpenOption.READ);
                FileChannel to = FileChannel.open(out, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE)) {
            while (from.read(block) >= 0) {
                block.flip();
                while (block.hasRemaining()) to.write(block);
                block.clear();
            }
        }
    }

    static Path signature(Path in) {
        return Path.of(in + ".p7s");
    }

    static Path content(Path in) {
        return Path.of(in + ".out");
    }
}
