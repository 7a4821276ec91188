package com.zelk.pkcs11.api;

import com.zelk.pkcs11.intf.jni.ext.Natives;

/**
 * How far the running file-to-file operation ({@code signFile(Path, Path, ...)},
 * {@link Pkcs7#verify(java.nio.file.Path, java.util.Optional, Trust, java.util.Optional)},
 * {@code Pkcs7.envelope(Path, Path, ...)}) has come, read from another thread while it runs,
 * without waiting for it. After it ends the figures are the last operation's.
 *
 * @param done the bytes read so far
 * @param total the bytes it reads in all (an attached signature with signed attributes or the chain
 *     reads its content twice); 0 before the operation knows
 */
public record FileProgress(long done, long total) {
    /**
     * The progress now.
     *
     * @return the bytes done and the total
     */
    public static FileProgress now() {
        return new FileProgress(Natives.jniGetFileProgressDone(), Natives.jniGetFileProgressTotal());
    }
}
