package vexo.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static vexo.tests.Natives.bytes;
import static vexo.tests.Natives.text;

import com.zelk.pkcs11.intf.jni.lib;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.MessageDigest;
import java.util.Base64;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** SHA-1 through the natives: argument copying, handed-over getters and the status rules. */
class DigestBoundaryTest {
    @TempDir Path dir;

    static String javaSha1(byte[] data) throws Exception {
        return Base64.getEncoder().encodeToString(MessageDigest.getInstance("SHA-1").digest(data));
    }

    @ParameterizedTest
    @CsvSource({
        "abc, qZk+NkcGgWq6PiVxeFDCbJzQ2J0=",
        "The quick brown fox jumps over the lazy dog, L9ThxnotKPzthJ7hu3bnORuT6xI=",
    })
    void knownVectorsWhateverTheThirdArgument(String input, String digest) {
        for (int ignored : new int[] {0, 1, 256, -5}) {
            assertEquals(0, lib.jniHash(bytes(input), input.length(), ignored));
            assertEquals(digest, text(lib.jniGetHashedData()));
        }
    }

    @Test
    void handedOverOnce() {
        assertEquals(0, lib.jniHash(bytes("abc"), 3, 0));
        assertEquals("qZk+NkcGgWq6PiVxeFDCbJzQ2J0=", text(lib.jniGetHashedData()));
        assertEquals(0, lib.jniGetHashedData().length);
    }

    @Test
    void zeroBytesInsideDataAreHashed() throws Exception {
        byte[] data = {0, 'a', 0, 0, 'b', 0};
        assertEquals(0, lib.jniHash(data, data.length, 0));
        assertEquals(javaSha1(data), text(lib.jniGetHashedData()));
    }

    @Test
    void lengthDecidesHowManyBytes() throws Exception {
        byte[] data = bytes("abcdef");
        assertEquals(0, lib.jniHash(data, 3, 0));
        assertEquals(javaSha1(bytes("abc")), text(lib.jniGetHashedData()));
        // A length beyond the array is taken as the array's length.
        assertEquals(0, lib.jniHash(data, 100, 0));
        assertEquals(javaSha1(data), text(lib.jniGetHashedData()));
    }

    @Test
    void missingDataAndStatusRules() {
        assertEquals(36900, lib.jniHash(bytes("abc"), 0, 0));
        assertEquals(36900, lib.jniGetErrorCode());
        assertEquals("no hash data Size!!", text(lib.jniGetErrorMsg()));
        assertEquals("no hash data Size!!", text(lib.jniGetErrorMsg()));  // a kept text stays
        assertEquals(0, lib.jniGetHashedData().length);  // a failure stores nothing

        assertEquals(36900, lib.jniHash(new byte[0], 0, 0));
        assertEquals(36900, lib.jniHash(bytes("abc"), -4, 0));
        assertEquals(36900, lib.jniHash(null, 3, 0));
        assertEquals("no hash data!!", text(lib.jniGetErrorMsg()));

        // A success after a failure leaves an empty message.
        assertEquals(0, lib.jniHash(bytes("abc"), 3, 0));
        assertEquals(0, lib.jniGetErrorCode());
        assertEquals("", text(lib.jniGetErrorMsg()));
        lib.jniGetHashedData();
    }

    @Test
    void hashFileMatchesHashOfItsBytes() throws Exception {
        byte[] content = new byte[100_003];
        for (int i = 0; i < content.length; i++) content[i] = (byte) (i * 31);
        Path file = Files.write(dir.resolve("서명 data.bin"), content);
        byte[] path = file.toString().getBytes(StandardCharsets.UTF_8);

        assertEquals(0, lib.jniHashFile(path, path.length, 7));
        String byFile = text(lib.jniGetHashedData());
        assertEquals(0, lib.jniHash(content, content.length, 0));
        assertEquals(byFile, text(lib.jniGetHashedData()));
        assertEquals(javaSha1(content), byFile);
    }

    static String javaSha1OfFile(Path file) throws Exception {
        MessageDigest sha1 = MessageDigest.getInstance("SHA-1");
        try (var in = Files.newInputStream(file)) {
            byte[] block = new byte[1 << 20];
            for (int n; (n = in.read(block)) > 0; ) sha1.update(block, 0, n);
        }
        return Base64.getEncoder().encodeToString(sha1.digest());
    }

    @Test
    void hashFileOfManyBlocksAndOfMoreThan2GiB() throws Exception {
        byte[] content = new byte[3 * 131072 + 7];
        for (int i = 0; i < content.length; i++) content[i] = (byte) (i * 131 + i / 977);
        Path blocks = Files.write(dir.resolve("blocks.bin"), content);
        // Sparse: 2 GiB + 3 bytes that take no disk space; a size no 32-bit count can hold.
        Path large = dir.resolve("large.bin");
        try (var file = new java.io.RandomAccessFile(large.toFile(), "rw")) {
            file.setLength((1L << 31) + 3);
            file.seek(1L << 30);
            file.write(content, 0, 1000);
        }
        for (Path file : new Path[] {blocks, large}) {
            byte[] path = file.toString().getBytes(StandardCharsets.UTF_8);
            assertEquals(0, lib.jniHashFile(path, path.length, 0), file.toString());
            assertEquals(javaSha1OfFile(file), text(lib.jniGetHashedData()), file.toString());
        }
    }

    @Test
    void hashFileOfAFileThatCannotBeReadIsRefused() throws Exception {
        // A directory opens for reading but yields an error on its first read.
        byte[] path = bytes(dir.toString());
        assertEquals(8002, lib.jniHashFile(path, path.length, 0));
        assertEquals("No File Err!", text(lib.jniGetErrorMsg()));
        assertEquals(0, lib.jniGetHashedData().length);
    }

    @Test
    void hashFileOfMissingOrEmptyFile() throws Exception {
        Path empty = Files.write(dir.resolve("empty"), new byte[0]);
        for (String name : new String[] {dir.resolve("missing").toString(), empty.toString(), ""}) {
            byte[] path = bytes(name);
            assertEquals(8002, lib.jniHashFile(path, path.length, 0));
            assertEquals(8002, lib.jniGetErrorCode());
            assertEquals("No File Err!", text(lib.jniGetErrorMsg()));
        }
        assertEquals(0, lib.jniGetHashedData().length);
    }

    @Test
    void pathIsCutAtItsFirstZeroByte() throws Exception {
        Path file = Files.write(dir.resolve("cut"), bytes("abc"));
        byte[] path = bytes(file + "\0ignored");
        assertEquals(0, lib.jniHashFile(path, path.length, 0));
        assertEquals("qZk+NkcGgWq6PiVxeFDCbJzQ2J0=", text(lib.jniGetHashedData()));
    }

    @Test
    void argumentArrayIsNotWritten() {
        byte[] data = bytes("abc\0def");
        byte[] copy = data.clone();
        lib.jniHash(data, data.length, 0);
        assertArrayEquals(copy, data);
        lib.jniGetHashedData();
    }
}
