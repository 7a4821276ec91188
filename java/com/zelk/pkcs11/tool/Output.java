package com.zelk.pkcs11.tool;

import com.zelk.pkcs11.api.Encoding;
import com.zelk.pkcs11.api.VexoException;
import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.security.SecureRandom;
import java.util.Base64;

/** Reading inputs and writing results: files, or standard input and output for "-". */
final class Output {
    private Output() {}

    static final String STANDARD = "-";

    enum Form { DER, PEM }

    static byte[] readInput(String name) throws ToolFailure {
        try {
            if (name.equals(STANDARD)) return System.in.readAllBytes();
            return Files.readAllBytes(readable(name));
        } catch (IOException e) {
            throw ToolFailure.badInput(name + ": cannot be read");
        }
    }

    static Path readable(String name) throws ToolFailure {
        Path path = Path.of(name);
        if (!Files.isRegularFile(path) || !Files.isReadable(path)) {
            throw ToolFailure.badInput(name + ": no such readable file");
        }
        return path;
    }

    /** The PEM form openssl writes: base64 in lines of 64 characters between the label's lines. */
    static byte[] pem(String label, byte[] der) {
        String body = Base64.getMimeEncoder(64, new byte[] {'\n'}).encodeToString(der);
        return ("-----BEGIN " + label + "-----\n" + body + "\n-----END " + label + "-----\n")
                .getBytes(StandardCharsets.US_ASCII);
    }

    static byte[] encode(Form form, String pemLabel, byte[] der) {
        return form == Form.PEM ? pem(pemLabel, der) : der;
    }

    /** The output given, else standard output for standard input, else the input's name plus the suffix. */
    static String target(String out, String input, String suffix) {
        if (out != null) return out;
        return input.equals(STANDARD) ? STANDARD : input + suffix;
    }

    /**
     * Whether a result can be written to the named place by the library in blocks: a regular file
     * (or a name not yet taken), put in place once whole. Standard output and devices get results
     * made in memory.
     */
    static boolean fileTarget(String name) {
        if (name.equals(STANDARD)) return false;
        Path target = Path.of(name);
        return !Files.exists(target) || Files.isRegularFile(target);
    }

    /** The size of a readable file, for the progress line; 0 when it cannot be told. */
    static long size(Path file) {
        try {
            return Files.size(file);
        } catch (IOException e) {
            return 0;
        }
    }

    /** The library's words for a result file it could not write. */
    private static final String LIBRARY_NOT_WRITTEN = "the output file could not be written";

    /** Library work that writes its result to the named file in blocks. */
    interface FileWork<T> {
        T run() throws Exception;
    }

    /** Runs it; a result file the library could not write is reported as one that cannot be written. */
    static <T> T writingTo(String name, FileWork<T> work) throws Exception {
        try {
            return work.run();
        } catch (VexoException e) {
            if (e.status() == 36944 && e.libraryMessage().equals(LIBRARY_NOT_WRITTEN)) {
                throw new ToolFailure(ExitCode.OTHER_FAILURE, name + ": cannot be written (" + e.libraryMessage() + ")");
            }
            throw e;
        }
    }

    /**
     * Whether a file starts as signed data the library reads in blocks: DER or BER, or a PEM
     * block at its very start. Anything else is read whole, where PEM may follow other text.
     */
    static boolean startsAsSignedData(Path file) {
        byte[] begin = "-----BEGIN".getBytes(StandardCharsets.US_ASCII);
        try (java.io.InputStream in = Files.newInputStream(file)) {
            byte[] start = in.readNBytes(begin.length);
            return (start.length > 0 && start[0] == 0x30) || java.util.Arrays.equals(start, begin);
        } catch (IOException e) {
            return false;
        }
    }

    static Encoding encoding(Form form) {
        return form == Form.PEM ? Encoding.PEM : Encoding.DER;
    }

    /**
     * Writes a result that is complete in memory, checking every write. A file is written under a
     * temporary name in its folder and renamed to its name once it is whole, so a failed write
     * (a full disk) leaves neither a truncated file nor a changed earlier one; a name that is no
     * regular file (a device such as /dev/stdout, a FIFO) is written to as it is.
     */
    static void write(String name, byte[] bytes) throws ToolFailure {
        try {
            if (name.equals(STANDARD)) {
                writeStandardOutput(bytes);
                return;
            }
            Path target = Path.of(name);
            if (Files.exists(target) && !Files.isRegularFile(target)) {
                try (OutputStream out = Files.newOutputStream(target)) {
                    out.write(bytes);
                }
                return;
            }
            writeWhole(target, bytes);
        } catch (IOException e) {
            throw new ToolFailure(ExitCode.OTHER_FAILURE, name + ": cannot be written (" + e.getMessage() + ")");
        }
    }

    /** Standard output as bytes; a write that fails (a full disk, a closed pipe) is an error. */
    static void writeStandardOutput(byte[] bytes) throws IOException {
        System.out.flush();
        if (System.out.checkError()) throw new IOException("standard output failed");
        // Not through System.out, which swallows write errors.
        FileOutputStream out = new FileOutputStream(FileDescriptor.out);
        out.write(bytes);
        out.flush();
    }

    private static void writeWhole(Path target, byte[] bytes) throws IOException {
        Path temporary = newFileBeside(target);
        try {
            try (FileChannel channel = FileChannel.open(temporary, StandardOpenOption.WRITE)) {
                ByteBuffer buffer = ByteBuffer.wrap(bytes);
                while (buffer.hasRemaining()) channel.write(buffer);
                // A full disk may only show when the data reaches it.
                channel.force(true);
            }
            Files.move(temporary, target, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException | RuntimeException e) {
            Files.deleteIfExists(temporary);
            throw e;
        }
    }

    /** A new empty file in the target's folder under a name of its own, with the permissions any new file gets. */
    private static Path newFileBeside(Path target) throws IOException {
        Path folder = target.toAbsolutePath().getParent();
        for (int attempt = 0;; attempt++) {
            Path candidate =
                    folder.resolve("." + target.getFileName() + "." + Long.toHexString(Names.RANDOM.nextLong()) + ".tmp");
            try {
                return Files.createFile(candidate);
            } catch (FileAlreadyExistsException e) {
                if (attempt == 100) throw e;
            }
        }
    }

    /** Made on first use: seeding it costs a command that never writes this way several milliseconds. */
    private static final class Names {
        static final SecureRandom RANDOM = new SecureRandom();
    }
}
