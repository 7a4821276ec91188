package vexo.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.zelk.pkcs11.intf.jni.lib;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Base64;
import java.util.HashSet;
import java.util.List;
import java.util.Queue;
import java.util.Set;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.CyclicBarrier;
import java.util.function.Supplier;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * Eight callers at once through the natives, each mixing hashing, triple DES both ways,
 * verification and enveloping with inputs of its own. Every native runs whole under the library's
 * one lock; an operation and the getter of its result are still two calls, so a getter may hand
 * over another caller's result, or nothing when another getter took it first. What must never
 * happen: a crash, a failed operation, or bytes that no caller's input produced.
 */
class ConcurrencyTest {
    private static final int CALLERS = 8;
    private static final int ROUNDS = 400;

    @TempDir
    Path temp;

    private static String text(byte[] bytes) {
        return new String(bytes, StandardCharsets.ISO_8859_1);
    }

    private static byte[] callerData(int caller) {
        return ("caller " + caller + " says ").repeat(caller + 1).getBytes(StandardCharsets.ISO_8859_1);
    }

    private static byte[] callerKey(int caller) {
        byte[] key = new byte[24];
        for (int i = 0; i < key.length; i++) key[i] = (byte) (caller * 31 + i * 7 + 1);
        return key;
    }

    /** What one kind of call hands over, and every result any caller's input can give. */
    private record Results(Set<String> hashes, Set<String> ciphertexts, Set<String> plaintexts, Set<String> contents) {}

    private Results oneCallerAtATime(byte[][] data, byte[][] keys, byte[][] signed) {
        Results r = new Results(new HashSet<>(), new HashSet<>(), new HashSet<>(), new HashSet<>());
        for (int i = 0; i < CALLERS; i++) {
            assertEquals(0, lib.jniHash(data[i], data[i].length, 0));
            r.hashes.add(text(lib.jniGetHashedData()));
            assertEquals(0, lib.jniSymEncrypt(keys[i], keys[i].length, data[i], data[i].length));
            byte[] ciphertext = lib.jniGetSymEncryptedData();
            r.ciphertexts.add(text(ciphertext));
            assertEquals(0, lib.jniSymDecrypt(keys[i], keys[i].length, ciphertext, ciphertext.length));
            r.plaintexts.add(text(lib.jniGetSymDecryptedData()));
            assertEquals(0, lib.jniVerifyPKCS7(signed[i], signed[i].length));
            r.contents.add(text(lib.jniGetVerifiedContent()));
        }
        assertEquals(CALLERS, r.hashes.size());
        assertEquals(CALLERS, r.ciphertexts.size());
        assertEquals(CALLERS, r.contents.size());
        return r;
    }

    @Test
    void concurrentCallersGetOnlyResultsThatSomeCallersInputProduced() throws Exception {
        // A failing software-token login initialises the crypto library for the symmetric calls.
        lib.jniSetTokenType(1);
        lib.jniLogin("x".getBytes(), 1, "/nonexistent".getBytes(), 12);

        byte[] cert = CertFixtures.certText("signer.pem");
        byte[][] data = new byte[CALLERS][];
        byte[][] keys = new byte[CALLERS][];
        byte[][] signed = new byte[CALLERS][];
        for (int i = 0; i < CALLERS; i++) {
            data[i] = callerData(i);
            keys[i] = callerKey(i);
            Path content = temp.resolve("content-" + i + ".bin");
            Path signature = temp.resolve("signed-" + i + ".der");
            Files.write(content, data[i]);
            CertFixtures.openssl(temp, "smime", "-sign", "-binary", "-nodetach", "-outform", "DER",
                    "-in", content.toString(), "-signer", CertFixtures.path("signer.pem").toString(),
                    "-inkey", CertFixtures.path("signer.key").toString(), "-out", signature.toString());
            signed[i] = Base64.getEncoder().encode(Files.readAllBytes(signature));
        }
        Results expected = oneCallerAtATime(data, keys, signed);
        Set<String> inputs = new HashSet<>();
        for (byte[] d : data) inputs.add(text(d));
        byte[][] ciphertexts = new byte[CALLERS][];
        for (int i = 0; i < CALLERS; i++) {
            lib.jniSymEncrypt(keys[i], keys[i].length, data[i], data[i].length);
            ciphertexts[i] = lib.jniGetSymEncryptedData();
        }

        Queue<String> problems = new ConcurrentLinkedQueue<>();
        byte[][] lastEnvelope = new byte[CALLERS][];
        CyclicBarrier start = new CyclicBarrier(CALLERS);
        List<Thread> threads = new ArrayList<>();
        for (int c = 0; c < CALLERS; c++) {
            final int caller = c;
            Thread thread = new Thread(() -> {
                try {
                    start.await();
                    for (int round = 0; round < ROUNDS; round++) {
                        switch ((round + caller) % 5) {
                            case 0 -> check(problems, "hash", lib.jniHash(data[caller], data[caller].length, 0),
                                    lib::jniGetHashedData, expected.hashes);
                            case 1 -> check(problems, "encrypt",
                                    lib.jniSymEncrypt(keys[caller], keys[caller].length, data[caller], data[caller].length),
                                    lib::jniGetSymEncryptedData, expected.ciphertexts);
                            case 2 -> check(problems, "decrypt",
                                    lib.jniSymDecrypt(keys[caller], keys[caller].length, ciphertexts[caller],
                                            ciphertexts[caller].length),
                                    lib::jniGetSymDecryptedData, expected.plaintexts);
                            case 3 -> check(problems, "verify", lib.jniVerifyPKCS7(signed[caller], signed[caller].length),
                                    lib::jniGetVerifiedContent, expected.contents);
                            default -> {
                                int status = lib.jniCertEncrypt(cert, cert.length, data[caller], data[caller].length);
                                if (status != 0) problems.add("envelope: status " + status);
                                byte[] envelope = lib.jniGetCertEncryptedData();
                                if (envelope.length > 0) lastEnvelope[caller] = envelope;
                            }
                        }
                    }
                } catch (Throwable e) {
                    problems.add(e.toString());
                }
            });
            threads.add(thread);
            thread.start();
        }
        for (Thread thread : threads) thread.join();
        assertTrue(problems.isEmpty(), () -> String.join("\n", problems));

        // Each caller's last envelope opens, with the recipient's key, to some caller's data.
        for (int i = 0; i < CALLERS; i++) {
            if (lastEnvelope[i] == null) continue;
            Path in = temp.resolve("enveloped-" + i + ".der");
            Path out = temp.resolve("opened-" + i + ".bin");
            Files.write(in, Base64.getDecoder().decode(lastEnvelope[i]));
            CertFixtures.openssl(temp, "smime", "-decrypt", "-binary", "-inform", "DER", "-in", in.toString(),
                    "-recip", CertFixtures.path("signer.pem").toString(),
                    "-inkey", CertFixtures.path("signer.key").toString(), "-out", out.toString());
            assertTrue(inputs.contains(text(Files.readAllBytes(out))), "envelope of caller " + i);
        }
    }

    private static void check(Queue<String> problems, String call, int status, Supplier<byte[]> getter,
            Set<String> produced) {
        if (status != 0) problems.add(call + ": status " + status);
        String result = text(getter.get());
        // Empty: another caller's getter took the result first.
        if (!result.isEmpty() && !produced.contains(result)) problems.add(call + ": foreign bytes " + result);
    }
}
