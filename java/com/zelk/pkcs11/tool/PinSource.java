package com.zelk.pkcs11.tool;

import java.io.Console;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CoderResult;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import picocli.CommandLine.ITypeConverter;
import picocli.CommandLine.TypeConversionException;

/**
 * Where the PIN or password comes from, in the manner of openssl's {@code -passin}: an environment
 * variable, the first line of a file, of an inherited file descriptor or of standard input. A
 * value written on the command line itself ({@code pass:}) is refused, since other users see the
 * command lines of running processes; no refusal ever repeats the value.
 */
final class PinSource {
    enum Kind { ENV, FILE, FD, STDIN }

    static final String FORMS = "env:NAME, file:PATH, fd:N or stdin";
    /** Longer first lines are refused rather than cut. */
    private static final int MAX_LINE = 4096;

    final Kind kind;
    final String where;

    private PinSource(Kind kind, String where) {
        this.kind = kind;
        this.where = where;
    }

    static PinSource parse(String text) {
        if (text.equals("stdin")) return new PinSource(Kind.STDIN, "");
        if (text.startsWith("pass:")) {
            throw new TypeConversionException("a PIN or password on the command line is refused (pass:); use " + FORMS);
        }
        int colon = text.indexOf(':');
        String scheme = colon < 0 ? "" : text.substring(0, colon);
        String rest = colon < 0 ? "" : text.substring(colon + 1);
        switch (scheme) {
            case "env":
                if (!rest.isEmpty()) return new PinSource(Kind.ENV, rest);
                break;
            case "file":
                if (!rest.isEmpty()) return new PinSource(Kind.FILE, rest);
                break;
            case "fd":
                if (rest.matches("[0-9]{1,9}")) return new PinSource(Kind.FD, rest);
                break;
            default:
                break;
        }
        throw new TypeConversionException("not a PIN source (the value is not shown); use " + FORMS);
    }

    /** For picocli. */
    static final class Converter implements ITypeConverter<PinSource> {
        @Override
        public PinSource convert(String value) {
            return parse(value);
        }
    }

    /** The PIN from the source, or from the terminal without echo when there is no source. */
    static char[] read(PinSource source, String prompt) throws ToolFailure {
        if (source == null) {
            Console console = System.console();
            if (console == null) {
                throw ToolFailure.usage("no terminal to ask for the PIN or password on; use --pin-source " + FORMS);
            }
            char[] pin = console.readPassword("%s", prompt);
            if (pin == null) throw ToolFailure.usage("no PIN or password was typed");
            return pin;
        }
        switch (source.kind) {
            case ENV: {
                String value = System.getenv(source.where);
                if (value == null) {
                    throw ToolFailure.badInput("--pin-source env:" + source.where + ": the variable is not set");
                }
                return value.toCharArray();
            }
            case FILE:
                try (InputStream in = Files.newInputStream(Path.of(source.where))) {
                    return firstLine(in, "file:" + source.where);
                } catch (IOException e) {
                    throw ToolFailure.badInput("--pin-source file:" + source.where + ": cannot be read");
                }
            case FD:
                try (InputStream in = new FileInputStream("/dev/fd/" + source.where)) {
                    return firstLine(in, "fd:" + source.where);
                } catch (IOException e) {
                    throw ToolFailure.badInput("--pin-source fd:" + source.where + ": cannot be read");
                }
            case STDIN:
            default:
                try {
                    return firstLine(System.in, "stdin");
                } catch (IOException e) {
                    throw ToolFailure.badInput("--pin-source stdin: cannot be read");
                }
        }
    }

    /** Reads up to the first line end, byte by byte so that nothing after it is taken. */
    private static char[] firstLine(InputStream in, String name) throws IOException, ToolFailure {
        byte[] bytes = new byte[MAX_LINE];
        CharBuffer chars = null;
        try {
            int length = 0;
            int b;
            while ((b = in.read()) >= 0 && b != '\n') {
                if (length == MAX_LINE) {
                    throw ToolFailure.badInput("--pin-source " + name + ": the first line is too long");
                }
                bytes[length++] = (byte) b;
            }
            if (length > 0 && bytes[length - 1] == '\r') length--;
            chars = CharBuffer.allocate(length);
            CoderResult result = StandardCharsets.UTF_8.newDecoder()
                    .onMalformedInput(CodingErrorAction.REPORT)
                    .onUnmappableCharacter(CodingErrorAction.REPORT)
                    .decode(ByteBuffer.wrap(bytes, 0, length), chars, true);
            if (result.isError()) throw ToolFailure.badInput("--pin-source " + name + ": not UTF-8 text");
            return Arrays.copyOf(chars.array(), chars.position());
        } finally {
            Arrays.fill(bytes, (byte) 0);
            if (chars != null) Arrays.fill(chars.array(), '\0');
        }
    }
}
