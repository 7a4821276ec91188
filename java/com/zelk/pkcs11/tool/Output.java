package com.zelk.pkcs11.tool;

import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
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

    /** Writes a result that is complete in memory, so a failed operation leaves no file behind. */
    static void write(String name, byte[] bytes) throws ToolFailure {
        try {
            if (name.equals(STANDARD)) {
                PrintStream out = System.out;
                out.write(bytes);
                out.flush();
                return;
            }
            Files.write(Path.of(name), bytes);
        } catch (IOException e) {
            throw new ToolFailure(ExitCode.OTHER_FAILURE, name + ": cannot be written (" + e.getMessage() + ")");
        }
    }
}
