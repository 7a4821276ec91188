package com.zelk.pkcs11.api;

import com.zelk.pkcs11.intf.jni.ext.Natives;
import com.zelk.pkcs11.intf.jni.lib;
import java.nio.ByteBuffer;
import java.nio.CharBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.Charset;
import java.nio.charset.CharsetEncoder;
import java.nio.charset.CoderResult;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Base64;
import java.util.Objects;
import java.util.concurrent.locks.ReentrantLock;

/**
 * The one door to the natives. They keep one state for the process, and an operation's results
 * are read by later getter calls, so every use holds {@link #LOCK} across the operation and its
 * getters. The fields below describe what this API last asked of that state; they are guarded by
 * the same lock.
 */
final class Library {
    private Library() {}

    private static final ReentrantLock LOCK = new ReentrantLock();

    /** The token kind this API last set; null before it set any. */
    private static TokenKind tokenKind;
    /** The crypto library's tables are loaded (verification needs them). */
    private static boolean cryptoReady;
    /** The hardware token whose card the library holds, or null. */
    static HardwareToken openHardware;
    /** The software token whose file the library holds, or null. */
    static SoftwareToken loggedInSoftware;
    /** The hardware token whose certificate selection the library holds, or null. */
    static HardwareToken selectionOwner;

    /** A piece of work done under the lock. */
    interface Call<T> {
        T run() throws VexoException;
    }

    static <T> T locked(Call<T> call) throws VexoException {
        LOCK.lock();
        try {
            return call.run();
        } finally {
            LOCK.unlock();
        }
    }

    /** Sets the token type of the kind and returns the driver probe's status. */
    static int setTokenKind(TokenKind kind) {
        int status = lib.jniSetTokenType(kind.code);
        tokenKind = kind;
        return status;
    }

    /** The extension's driver-module call set the hardware token type too. */
    static void hardwareKindSet() {
        tokenKind = TokenKind.HARDWARE;
    }

    /** A text as the library's byte arguments take it: UTF-8. */
    static byte[] text(String text) {
        return text.getBytes(StandardCharsets.UTF_8);
    }

    /** Sets the kind when the library has another one; the driver probe's answer is not needed then. */
    static void useTokenKind(TokenKind kind) {
        if (tokenKind != kind) setTokenKind(kind);
    }

    static void check(int status) throws VexoException {
        if (status != 0) throw VexoException.forStatus(status, message());
    }

    static String message() {
        return text(lib.jniGetErrorMsg());
    }

    /** The library's texts are 8-bit; certificate names carry their values' bytes, mostly UTF-8. */
    static String text(byte[] bytes) {
        return new String(bytes, StandardCharsets.UTF_8);
    }

    static byte[] base64(byte[] der) {
        return Base64.getEncoder().encode(der);
    }

    static byte[] fromBase64(byte[] text) {
        return Base64.getDecoder().decode(text);
    }

    /**
     * Verification needs the crypto library's tables, which only a driver load or a PKCS#12 login
     * loads. A software-token login without a file loads them and fails before it touches a loaded
     * key; the token kind is put back afterwards.
     */
    static void ensureCryptoReady() {
        if (cryptoReady) return;
        TokenKind previous = tokenKind;
        useTokenKind(TokenKind.SOFTWARE);
        lib.jniLogin(new byte[0], 0, new byte[0], 0);
        if (previous != null) useTokenKind(previous);
        cryptoReady = true;
    }

    /** Every software-token login loads the crypto library's tables, whatever its outcome. */
    static void cryptoLoaded() {
        cryptoReady = true;
    }

    /** A path as the library opens it: in the system's file name encoding. */
    static byte[] pathBytes(Path path) throws BadInputException {
        String name = path.toString();
        Charset charset;
        try {
            charset = Charset.forName(System.getProperty("sun.jnu.encoding", Charset.defaultCharset().name()));
        } catch (RuntimeException unknown) {
            charset = Charset.defaultCharset();
        }
        try {
            ByteBuffer encoded = strictEncoder(charset).encode(CharBuffer.wrap(name));
            return Arrays.copyOfRange(encoded.array(), encoded.position(), encoded.limit());
        } catch (CharacterCodingException e) {
            throw new BadInputException("the file name cannot be written in the system's file name encoding ("
                    + charset.name() + "): " + name, VexoException.NOT_CALLED, "");
        }
    }

    /**
     * A PIN as UTF-8 bytes. The characters are zeroed at once; the caller zeroes the bytes after use.
     * A zero character would end the PIN early inside the library, so it is refused.
     */
    static byte[] pinBytes(char[] pin) throws BadInputException {
        // Sized for the worst case, so that the encoder leaves no copy behind in a grown buffer.
        ByteBuffer encoded = ByteBuffer.allocate(pin.length * 3);
        try {
            for (char c : pin) {
                if (c == 0) throw new BadInputException("a PIN or password must not contain a zero character",
                        VexoException.NOT_CALLED, "");
            }
            CharsetEncoder encoder = strictEncoder(StandardCharsets.UTF_8);
            CoderResult result = encoder.encode(CharBuffer.wrap(pin), encoded, true);
            if (!result.isUnderflow()) result.throwException();
            encoder.flush(encoded);
            return Arrays.copyOf(encoded.array(), encoded.position());
        } catch (CharacterCodingException e) {
            throw new BadInputException("the PIN or password is not valid text", VexoException.NOT_CALLED, "");
        } finally {
            Arrays.fill(pin, '\0');
            Arrays.fill(encoded.array(), (byte) 0);
        }
    }

    private static CharsetEncoder strictEncoder(Charset charset) {
        return charset.newEncoder()
                .onMalformedInput(CodingErrorAction.REPORT)
                .onUnmappableCharacter(CodingErrorAction.REPORT);
    }

    /** Signs with whatever the library's current token kind signs with; under the lock. */
    static byte[] signData(byte[] data) throws VexoException {
        check(lib.jniSignPKCS7(data, data.length));
        return fromBase64(lib.jniGetPKCS7Data());
    }

    /** Signs data in a form: the default form as signData does, the others through the extension natives. */
    static byte[] signData(byte[] data, SignatureForm form) throws VexoException {
        if (form.isDefault()) return signData(data);
        check(Natives.jniSignInForm(data, data.length, form.detached(), form.signedAttributes(), form.includeChain()));
        return Natives.jniGetFormSignedData();
    }

    /** Signs a file's whole content in a form; under the lock. */
    static byte[] signFile(Path file, SignatureForm form) throws VexoException {
        if (form.isDefault()) return signFile(file);
        byte[] path = pathBytes(file);
        check(Natives.jniSignFileInForm(path, path.length, form.detached(), form.signedAttributes(),
                form.includeChain()));
        return Natives.jniGetFormSignedData();
    }

    /** Signs a file's whole content; under the lock. */
    static byte[] signFile(Path file) throws VexoException {
        byte[] path = pathBytes(file);
        check(lib.jniSignPKCS7ByFile(path, path.length));
        return fromBase64(lib.jniGetPKCS7Data());
    }

    /** The arguments of a file-to-file signature, checked before the lock is taken. */
    static void requireFileSigning(Path in, Path out, SignatureForm form, Encoding encoding) {
        Objects.requireNonNull(in, "in");
        Objects.requireNonNull(out, "out");
        Objects.requireNonNull(form, "form");
        Objects.requireNonNull(encoding, "encoding");
    }

    /** Signs a file into a signature file in blocks; under the lock. */
    static void signFileToFile(Path in, Path out, SignatureForm form, Encoding encoding) throws VexoException {
        byte[] inPath = pathBytes(in);
        byte[] outPath = pathBytes(out);
        check(Natives.jniSignFileToFile(inPath, inPath.length, outPath, outPath.length, form.detached(),
                form.signedAttributes(), form.includeChain(), encoding.pem()));
    }
}
