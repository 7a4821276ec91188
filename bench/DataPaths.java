package bench;

import com.zelk.pkcs11.intf.jni.lib;
import java.io.ByteArrayInputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.KeyFactory;
import java.security.MessageDigest;
import java.security.PrivateKey;
import java.security.cert.CertificateFactory;
import java.security.cert.X509Certificate;
import java.security.spec.PKCS8EncodedKeySpec;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Base64;
import java.util.Collections;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import javax.crypto.Cipher;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;
import org.bouncycastle.cert.X509CertificateHolder;
import org.bouncycastle.cms.CMSAlgorithm;
import org.bouncycastle.cms.CMSEnvelopedDataGenerator;
import org.bouncycastle.cms.CMSProcessableByteArray;
import org.bouncycastle.cms.CMSSignedData;
import org.bouncycastle.cms.CMSSignedDataGenerator;
import org.bouncycastle.cms.SignerInformation;
import org.bouncycastle.cms.jcajce.JcaSignerInfoGeneratorBuilder;
import org.bouncycastle.cms.jcajce.JcaSimpleSignerInfoVerifierBuilder;
import org.bouncycastle.cms.jcajce.JceCMSContentEncryptorBuilder;
import org.bouncycastle.cms.jcajce.JceKeyTransRecipientInfoGenerator;
import org.bouncycastle.operator.jcajce.JcaContentSignerBuilder;
import org.bouncycastle.operator.jcajce.JcaDigestCalculatorProviderBuilder;
import org.bouncycastle.util.Store;

/**
 * Every data path of the library against the peer a Java user would otherwise call and against its
 * floor (bench/floor.cpp: the path's primitives alone, on one thread), on inputs that
 * bench/run.sh prepared in a work folder (content-TAG.bin, signed-TAG.b64, sym-TAG.b64 for each size
 * TAG such as 1K, 64K, 16M, 128M, and for the small warm-up input TAG = "warm"; the signer's
 * cert.der, key.der and signer.p12).
 *
 * <pre>
 *   prepare WORK TAG...         writes signed-TAG.b64 and sym-TAG.b64 for each content-TAG.bin
 *   time WORK RUN SIZE...       medians of interleaved samples after warm-up (ours, peer, floor and,
 *                               for triple DES, openssl enc in turn), one line per path and side; a
 *                               SIZE is a TAG, PATH:TAG for one path only, or PATH,PATH:TAG for
 *                               those paths with ours and the floor only:
 *                                 time RUN PATH TAG ours|peer|floor|tool MILLISECONDS-PER-CALL
 *   memory WORK RUN PATH SIDE TAG    one call in this (fresh) JVM after a small warm-up:
 *                                      memory RUN PATH TAG SIDE KIB (the rise of VmHWM over VmRSS)
 *   retained WORK RUN PATH SIDE TAG  the same in a JVM with a fixed, faulted-in heap:
 *                                      retained RUN PATH TAG SIDE KIB (VmRSS after less before)
 * </pre>
 *
 * Small inputs are timed in batches (a sample is about 1 MiB of input) and given per call.
 */
public final class DataPaths {
    private DataPaths() {}

    /** The 24-byte triple-DES key and the library's fixed initialisation vector. */
    static final byte[] KEY = "0123456789abcdefABCDEFGH".getBytes(StandardCharsets.US_ASCII);
    static final byte[] IV = {0x12, 0x34, 0x56, 0x78, (byte) 0x90, (byte) 0xAB, (byte) 0xCD, (byte) 0xEF};

    interface Run {
        void once() throws Exception;
    }

    /** How the sides of one path are called in a round, in turn. */
    static final List<String> SIDES = List.of("ours", "peer", "floor", "tool");

    /** openssl enc with the same key and vector, text without line breaks: the peer of triple DES. */
    static List<String> opensslEnc(boolean decrypt, Path in) {
        List<String> command = new ArrayList<>(List.of("openssl", "enc", "-des-ede3-cbc", "-K", hex(KEY), "-iv", hex(IV),
                "-a", "-A", "-in", in.toString(), "-out", "/dev/null"));
        if (decrypt) command.add(2, "-d");
        return command;
    }

    static String hex(byte[] bytes) {
        StringBuilder text = new StringBuilder();
        for (byte b : bytes) text.append(String.format("%02x", b & 0xff));
        return text.toString();
    }

    static void runProcess(List<String> command) throws Exception {
        Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
        p.getInputStream().readAllBytes();
        check(p.waitFor() == 0);
    }

    /** The floor program as a co-process: one path's input loaded at a time, each run timed by it. */
    static final class Floor implements AutoCloseable {
        private final Process process;
        private final java.io.BufferedReader answers;
        private final java.io.PrintWriter commands;

        Floor(String program) throws Exception {
            process = new ProcessBuilder(program).redirectError(ProcessBuilder.Redirect.INHERIT).start();
            answers = new java.io.BufferedReader(new java.io.InputStreamReader(process.getInputStream(), StandardCharsets.US_ASCII));
            commands = new java.io.PrintWriter(process.getOutputStream(), true, StandardCharsets.US_ASCII);
        }

        /** Whether the floor has this path; its input is then loaded. */
        boolean load(String path, Path work, String tag) throws Exception {
            commands.println("load " + path + " " + work + " " + tag);
            return "ok".equals(answers.readLine());
        }

        /** Milliseconds per run over a batch of runs. */
        double run(int batch) throws Exception {
            commands.println("run " + batch);
            String answer = answers.readLine();
            if (answer == null || answer.startsWith("error")) throw new IllegalStateException("floor: " + answer);
            return Double.parseDouble(answer);
        }

        @Override
        public void close() throws Exception {
            commands.println("quit");
            process.waitFor();
        }
    }

    /** The paths measured: all, or those named in the system property bench.paths. */
    static final List<String> PATHS = System.getProperty("bench.paths", "").isBlank()
            ? List.of("hash", "hash-file", "sym-encrypt", "sym-decrypt", "envelope", "verify", "sign")
            : List.of(System.getProperty("bench.paths").trim().split("\\s+"));

    static byte[] read(Path work, String name, String tag) throws Exception {
        return Files.readAllBytes(work.resolve(name + "-" + tag + (name.equals("content") ? ".bin" : ".b64")));
    }

    /** The two sides (ours, peer) of one path over the input of one size; tag: MiB or "warm". */
    static Run[] sides(Path work, String path, String tag) throws Exception {
        switch (path) {
            case "hash": {
                byte[] content = read(work, "content", tag);
                return new Run[] {
                    () -> check(lib.jniHash(content, content.length, 0) == 0 && lib.jniGetHashedData().length == 28),
                    () -> Base64.getEncoder().encode(MessageDigest.getInstance("SHA-1").digest(content)),
                };
            }
            case "hash-file": {
                String file = work.resolve("content-" + tag + ".bin").toString();
                byte[] name = file.getBytes(StandardCharsets.UTF_8);
                return new Run[] {
                    () -> check(lib.jniHashFile(name, name.length, 0) == 0 && lib.jniGetHashedData().length == 28),
                    () -> {
                        Process p = new ProcessBuilder("openssl", "dgst", "-sha1", file).redirectErrorStream(true).start();
                        p.getInputStream().readAllBytes();
                        check(p.waitFor() == 0);
                    },
                };
            }
            case "sym-encrypt": {
                byte[] content = read(work, "content", tag);
                return new Run[] {
                    () -> check(lib.jniSymEncrypt(KEY, KEY.length, content, content.length) == 0
                            && lib.jniGetSymEncryptedData().length > 0),
                    () -> Base64.getEncoder().encode(cipher(Cipher.ENCRYPT_MODE).doFinal(content)),
                };
            }
            case "sym-decrypt": {
                byte[] text = read(work, "sym", tag);
                return new Run[] {
                    () -> check(lib.jniSymDecrypt(KEY, KEY.length, text, text.length) == 0
                            && lib.jniGetSymDecryptedData().length > 0),
                    () -> Base64.getEncoder().encode(cipher(Cipher.DECRYPT_MODE).doFinal(Base64.getDecoder().decode(text))),
                };
            }
            case "envelope": {
                byte[] content = read(work, "content", tag);
                X509Certificate cert = signerCert(work);
                byte[] certText = Base64.getEncoder().encode(cert.getEncoded());
                return new Run[] {
                    () -> check(lib.jniCertEncrypt(certText, certText.length, content, content.length) == 0
                            && lib.jniGetCertEncryptedData().length > 0),
                    () -> {
                        CMSEnvelopedDataGenerator generator = new CMSEnvelopedDataGenerator();
                        generator.addRecipientInfoGenerator(new JceKeyTransRecipientInfoGenerator(cert));
                        byte[] enveloped = generator.generate(new CMSProcessableByteArray(content),
                                new JceCMSContentEncryptorBuilder(CMSAlgorithm.DES_EDE3_CBC).build()).getEncoded();
                        Base64.getEncoder().encode(enveloped);
                    },
                };
            }
            case "sign": {
                byte[] content = read(work, "content", tag);
                X509Certificate cert = signerCert(work);
                PrivateKey key = signerKey(work);
                return new Run[] {
                    () -> check(lib.jniSignPKCS7(content, content.length) == 0 && lib.jniGetPKCS7Data().length > 0),
                    () -> {
                        CMSSignedDataGenerator generator = new CMSSignedDataGenerator();
                        generator.addSignerInfoGenerator(
                                new JcaSignerInfoGeneratorBuilder(new JcaDigestCalculatorProviderBuilder().build())
                                        .setDirectSignature(true)
                                        .build(new JcaContentSignerBuilder("SHA256withRSA").build(key), cert));
                        generator.addCertificate(new X509CertificateHolder(cert.getEncoded()));
                        byte[] der = generator.generate(new CMSProcessableByteArray(content), true).getEncoded("DER");
                        Base64.getEncoder().encode(der);
                    },
                };
            }
            case "verify": {
                byte[] text = read(work, "signed", tag);
                int contentText = (int) ((Files.size(work.resolve("content-" + tag + ".bin")) + 2) / 3 * 4);
                return new Run[] {
                    () -> check(lib.jniVerifyPKCS7(text, text.length) == 0
                            && lib.jniGetVerifiedContent().length == contentText),
                    () -> {
                        CMSSignedData signed = new CMSSignedData(Base64.getDecoder().decode(text));
                        SignerInformation signer = signed.getSignerInfos().getSigners().iterator().next();
                        @SuppressWarnings("unchecked")
                        Store<X509CertificateHolder> certs = signed.getCertificates();
                        X509CertificateHolder holder = (X509CertificateHolder) certs.getMatches(signer.getSID()).iterator().next();
                        check(signer.verify(new JcaSimpleSignerInfoVerifierBuilder().build(holder)));
                        Base64.getEncoder().encode((byte[]) signed.getSignedContent().getContent());
                    },
                };
            }
            default:
                throw new IllegalArgumentException(path);
        }
    }

    static Cipher cipher(int mode) throws Exception {
        Cipher c = Cipher.getInstance("DESede/CBC/PKCS5Padding");
        c.init(mode, new SecretKeySpec(KEY, "DESede"), new IvParameterSpec(IV));
        return c;
    }

    static X509Certificate signerCert(Path work) throws Exception {
        return (X509Certificate) CertificateFactory.getInstance("X.509")
                .generateCertificate(new ByteArrayInputStream(Files.readAllBytes(work.resolve("cert.der"))));
    }

    static PrivateKey signerKey(Path work) throws Exception {
        return KeyFactory.getInstance("RSA").generatePrivate(new PKCS8EncodedKeySpec(Files.readAllBytes(work.resolve("key.der"))));
    }

    static void check(boolean ok) {
        if (!ok) throw new IllegalStateException("a run failed (status " + lib.jniGetErrorCode() + ")");
    }

    /** One timed sample of a batch of calls, per call; the heap is collected first, untimed. */
    static double millis(Run run, int batch) throws Exception {
        System.gc();
        long start = System.nanoTime();
        for (int i = 0; i < batch; i++) run.once();
        return (System.nanoTime() - start) / 1e6 / batch;
    }

    static double median(List<Double> values) {
        List<Double> sorted = new ArrayList<>(values);
        Collections.sort(sorted);
        return sorted.get(sorted.size() / 2);
    }

    /**
     * Logs in to the software token of work/signer.p12 (password "bench") and selects its signing
     * certificate: signing needs them, and the login loads the crypto tables that the cipher paths
     * and verification need.
     */
    static void initialiseLibrary(Path work) {
        lib.jniSetTokenType(1);
        byte[] path = work.resolve("signer.p12").toString().getBytes(StandardCharsets.UTF_8);
        byte[] password = "bench".getBytes(StandardCharsets.US_ASCII);
        check(lib.jniLogin(password, password.length, path, path.length) == 0);
        check(lib.jniSelectCert(1) == 0);
    }

    /** The bytes of a size tag: 1K, 64K, 16M, 1G. */
    static long bytes(String tag) {
        long unit = switch (tag.charAt(tag.length() - 1)) {
            case 'K' -> 1L << 10;
            case 'M' -> 1L << 20;
            case 'G' -> 1L << 30;
            default -> throw new IllegalArgumentException("size " + tag);
        };
        return Long.parseLong(tag.substring(0, tag.length() - 1)) * unit;
    }

    /** sizes: tags; PATH:TAG runs one path only, PATH,PATH:TAG those paths with ours and the floor. */
    static void time(Path work, String run, String[] sizes) throws Exception {
        initialiseLibrary(work);
        String floorProgram = System.getProperty("bench.floor", "");
        try (Floor floor = floorProgram.isEmpty() || !Files.isExecutable(Path.of(floorProgram)) ? null : new Floor(floorProgram)) {
            for (String size : sizes) {
                List<String> only = size.contains(":") ? List.of(size.substring(0, size.indexOf(':')).split(",")) : null;
                boolean withoutPeers = only != null && only.size() > 1;
                String tag = size.substring(size.indexOf(':') + 1);
                long bytes = bytes(tag);
                int batch = (int) Math.max(1, (1L << 20) / bytes);
                int rounds = bytes <= (1L << 20) ? 15 : bytes <= (16L << 20) ? 7 : bytes <= (128L << 20) ? 5 : 3;
                int warmUps = bytes <= (16L << 20) ? 3 : 1;
                for (String path : PATHS) {
                    if (only != null && !only.contains(path)) continue;
                    Run[] two = sides(work, path, tag);
                    Map<String, Run> runs = new LinkedHashMap<>();
                    Map<String, Integer> batches = new HashMap<>();
                    runs.put("ours", two[0]);
                    if (!withoutPeers) runs.put("peer", two[1]);
                    // A process a call: timed one at a time.
                    if (path.equals("hash-file")) batches.put("peer", 1);
                    if (floor != null && floor.load(path, work, tag)) {
                        runs.put("floor", null);  // timed by the floor program itself
                    }
                    if (!withoutPeers && (path.equals("sym-encrypt") || path.equals("sym-decrypt"))) {
                        boolean decrypt = path.equals("sym-decrypt");
                        List<String> command = opensslEnc(decrypt, work.resolve((decrypt ? "sym-" : "content-") + tag
                                + (decrypt ? ".b64" : ".bin")));
                        runs.put("tool", () -> runProcess(command));
                        batches.put("tool", 1);
                    }
                    Map<String, List<Double>> times = new LinkedHashMap<>();
                    for (String side : runs.keySet()) times.put(side, new ArrayList<>());
                    for (int i = 0; i < warmUps + rounds; i++) {
                        for (Map.Entry<String, Run> side : runs.entrySet()) {
                            int sideBatch = batches.getOrDefault(side.getKey(), batch);
                            double ms = side.getValue() == null ? floor.run(sideBatch) : millis(side.getValue(), sideBatch);
                            if (i >= warmUps) times.get(side.getKey()).add(ms);
                        }
                    }
                    for (Map.Entry<String, List<Double>> side : times.entrySet()) {
                        System.out.printf("time\t%s\t%s\t%s\t%s\t%.6f%n", run, path, tag, side.getKey(), median(side.getValue()));
                    }
                    System.out.flush();
                    runs = null;
                    two = null;
                    System.gc();
                }
            }
        }
    }

    static long statusKib(String field) throws Exception {
        for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
            if (line.startsWith(field + ":")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
        }
        throw new IllegalStateException("no " + field);
    }

    /**
     * One call after a small warm-up, from a fresh JVM: with retained false, the rise of VmHWM over
     * VmRSS before the call (the Java heap's growth included: results reach Java as arrays); with
     * retained true, in a JVM whose heap is fixed and faulted in at start, VmRSS after the call
     * (and a collection) less before, which is then what the library or the peer keeps.
     */
    static void memory(Path work, String run, String path, String side, String tag, boolean retained) throws Exception {
        initialiseLibrary(work);
        int which = side.equals("ours") ? 0 : 1;
        Run call = sides(work, path, tag)[which];
        // Loads the classes, the library and the crypto tables on a small input first.
        sides(work, path, "warm")[which].once();
        System.gc();
        // Writing 5 to clear_refs starts the high-water mark afresh at the resident size.
        Files.write(Path.of("/proc/self/clear_refs"), "5".getBytes(StandardCharsets.US_ASCII));
        long before = statusKib("VmRSS");
        call.once();
        long peak = statusKib("VmHWM");
        if (!retained) {
            System.out.printf("memory\t%s\t%s\t%s\t%s\t%d%n", run, path, tag, side, Math.max(0, peak - before));
            return;
        }
        System.gc();
        System.out.printf("retained\t%s\t%s\t%s\t%s\t%d%n", run, path, tag, side, statusKib("VmRSS") - before);
    }

    /**
     * Writes signed-N.b64 (SHA-256 with RSA, the content inside, no signed attributes) and sym-N.b64
     * (the triple-DES text) for each content-N.bin.
     */
    static void prepare(Path work, String[] sizes) throws Exception {
        X509Certificate cert = signerCert(work);
        PrivateKey key = signerKey(work);
        for (String size : sizes) {
            byte[] content = Files.readAllBytes(work.resolve("content-" + size + ".bin"));
            CMSSignedDataGenerator generator = new CMSSignedDataGenerator();
            generator.addSignerInfoGenerator(new JcaSignerInfoGeneratorBuilder(new JcaDigestCalculatorProviderBuilder().build())
                    .setDirectSignature(true)
                    .build(new JcaContentSignerBuilder("SHA256withRSA").build(key), cert));
            generator.addCertificate(new X509CertificateHolder(cert.getEncoded()));
            // DER, as the library signs: BouncyCastle writes indefinite lengths otherwise.
            byte[] der = generator.generate(new CMSProcessableByteArray(content), true).getEncoded("DER");
            Files.write(work.resolve("signed-" + size + ".b64"), Base64.getEncoder().encode(der));
            Files.write(work.resolve("sym-" + size + ".b64"),
                    Base64.getEncoder().encode(cipher(Cipher.ENCRYPT_MODE).doFinal(content)));
        }
    }

    public static void main(String[] args) throws Exception {
        Path work = Path.of(args[1]);
        String[] rest = Arrays.copyOfRange(args, 2, args.length);
        switch (args[0]) {
            case "prepare" -> prepare(work, rest);
            case "time" -> time(work, rest[0], Arrays.copyOfRange(rest, 1, rest.length));
            case "memory" -> memory(work, rest[0], rest[1], rest[2], rest[3], false);
            case "retained" -> memory(work, rest[0], rest[1], rest[2], rest[3], true);
            default -> throw new IllegalArgumentException(args[0]);
        }
    }
}
