package com.zelk.pkcs11.api;

import com.zelk.pkcs11.intf.jni.lib;
import java.nio.file.Path;
import java.util.Objects;

/** SHA-1 digests computed by the library. */
public final class Digest {
    private Digest() {}

    /**
     * The SHA-1 digest of data.
     *
     * @param data the data, at least one byte
     * @return the 20 digest bytes
     * @throws BadInputException the data is empty (status 36900)
     * @throws VexoException any other failure the library reports
     */
    public static byte[] sha1(byte[] data) throws VexoException {
        Objects.requireNonNull(data, "data");
        return Library.locked(() -> {
            Library.check(lib.jniHash(data, data.length, 0));
            return Library.fromBase64(lib.jniGetHashedData());
        });
    }

    /**
     * The SHA-1 digest of a file's whole content.
     *
     * @param file the file, at least one byte long
     * @return the 20 digest bytes
     * @throws BadInputException the file is missing, unreadable or empty (status 8002)
     * @throws VexoException any other failure the library reports
     */
    public static byte[] sha1(Path file) throws VexoException {
        Objects.requireNonNull(file, "file");
        byte[] path = Library.pathBytes(file);
        return Library.locked(() -> {
            Library.check(lib.jniHashFile(path, path.length, 0));
            return Library.fromBase64(lib.jniGetHashedData());
        });
    }
}
