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
import java.util.List;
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
 * Every data path of the library against the peer a Java user would otherwise call, on inputs that
 * bench/run.sh prepared in a work folder (content-N.bin, signed-N.b64, sym-N.b64 for N MiB and for
 * the small warm-up input N = "warm"; the signer's cert.der, key.der and signer.p12).
 *
 * <pre>
 *   prepare WORK TAG...         writes signed-TAG.b64 and sym-TAG.b64 for each content-TAG.bin
 *   time WORK SIZE...           medians of interleaved runs after warm-up, one line per path and side
 *                               (SIZE in MiB, or PATH:SIZE for one path only):
 *                                 time PATH MiB ours|peer MILLISECONDS
 *   memory WORK PATH SIDE MiB   one run in this (fresh) JVM after a small warm-up; prints
 *                                 memory PATH MiB SIDE KIB  (the rise of VmHWM over VmRSS before it)
 * </pre>
 */
public final class DataPaths {
    private DataPaths() {}

    /** The 24-byte triple-DES key and the library's fixed initialisation vector. */
    static final byte[] KEY = "0123456789abcdefABCDEFGH".getBytes(StandardCharsets.US_ASCII);
    static final byte[] IV = {0x12, 0x34, 0x56, 0x78, (byte) 0x90, (byte) 0xAB, (byte) 0xCD, (byte) 0xEF};

    interface Run {
        void once() throws Exception;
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

    /** One timed run; the heap is collected first, untimed, so that no side pays for the other's garbage. */
    static double millis(Run run) throws Exception {
        System.gc();
        long start = System.nanoTime();
        run.once();
        return (System.nanoTime() - start) / 1e6;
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

    /** sizes: MiB; a size may be given as PATH:MiB to run only that path at it. */
    static void time(Path work, String[] sizes) throws Exception {
        initialiseLibrary(work);
        for (String size : sizes) {
            String only = size.contains(":") ? size.substring(0, size.indexOf(':')) : null;
            String tag = size.substring(size.indexOf(':') + 1);
            int mib = Integer.parseInt(tag);
            int rounds = mib <= 1 ? 15 : mib <= 16 ? 7 : 5;
            int warmUps = mib <= 16 ? 3 : 2;
            for (String path : PATHS) {
                if (only != null && !only.equals(path)) continue;
                Run[] runs = sides(work, path, tag);
                for (int i = 0; i < warmUps; i++) {
                    runs[0].once();
                    runs[1].once();
                }
                List<Double> ours = new ArrayList<>();
                List<Double> peer = new ArrayList<>();
                for (int i = 0; i < rounds; i++) {
                    ours.add(millis(runs[0]));
                    peer.add(millis(runs[1]));
                }
                System.out.printf("time\t%s\t%d\tours\t%.3f%n", path, mib, median(ours));
                System.out.printf("time\t%s\t%d\tpeer\t%.3f%n", path, mib, median(peer));
                System.out.flush();
                runs = null;
                System.gc();
            }
        }
    }

    static long statusKib(String field) throws Exception {
        for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
            if (line.startsWith(field + ":")) return Long.parseLong(line.replaceAll("[^0-9]", ""));
        }
        throw new IllegalStateException("no " + field);
    }

    static void memory(Path work, String path, String side, int mib) throws Exception {
        initialiseLibrary(work);
        int which = side.equals("ours") ? 0 : 1;
        Run run = sides(work, path, Integer.toString(mib))[which];
        // Loads the classes, the library and the crypto tables on a small input first.
        sides(work, path, "warm")[which].once();
        System.gc();
        // Writing 5 to clear_refs starts the high-water mark afresh at the resident size.
        Files.write(Path.of("/proc/self/clear_refs"), "5".getBytes(StandardCharsets.US_ASCII));
        long before = statusKib("VmRSS");
        run.once();
        long peak = statusKib("VmHWM");
        System.out.printf("memory\t%s\t%d\t%s\t%d%n", path, mib, side, Math.max(0, peak - before));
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
            case "time" -> time(work, rest);
            case "memory" -> memory(work, rest[0], rest[1], Integer.parseInt(rest[2]));
            default -> throw new IllegalArgumentException(args[0]);
        }
    }
}
