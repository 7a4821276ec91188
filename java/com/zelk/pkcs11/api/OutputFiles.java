package com.zelk.pkcs11.api;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.security.SecureRandom;

/** Files this API writes: kept under a temporary name beside their place until they are wanted there. */
final class OutputFiles {
    private OutputFiles() {}

    /** A name beside the target that no file has yet (none is made: the library writes it). */
    static Path temporaryBeside(Path target) {
        Path folder = target.toAbsolutePath().getParent();
        for (;;) {
            Path candidate =
                    folder.resolve("." + target.getFileName() + "." + Long.toHexString(Names.RANDOM.nextLong()) + ".part");
            if (!Files.exists(candidate)) return candidate;
        }
    }

    /** Gives a finished file its name, replacing an earlier file there. */
    static void moveInPlace(Path finished, Path target) throws VexoException {
        try {
            Files.move(finished, target, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
        } catch (IOException | UncheckedIOException e) {
            throw new VexoException(target + ": cannot be written (" + e.getMessage() + ")", VexoException.NOT_CALLED,
                    "");
        }
    }

    /** Copies a file to a name that no file has yet. */
    static void copy(Path from, Path to) throws VexoException {
        try {
            Files.copy(from, to);
        } catch (IOException | UncheckedIOException e) {
            throw new VexoException(to + ": cannot be written (" + e.getMessage() + ")", VexoException.NOT_CALLED, "");
        }
    }

    static void deleteQuietly(Path file) {
        try {
            Files.deleteIfExists(file);
        } catch (IOException e) {
            // Left behind under its temporary name; nothing reads it.
        }
    }

    /** Made on first use: seeding it costs a call that never writes a file several milliseconds. */
    private static final class Names {
        static final SecureRandom RANDOM = new SecureRandom();
    }
}
