package vexo.tests;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * The GPKI tests' side of the stand-in card library (tests/fixtures/fake_card_library.cpp): the
 * answer file it reads and the call log it writes, at the paths the run names in
 * VEXO_FAKE_CARD_ANSWER and VEXO_FAKE_CARD_LOG.
 */
final class GpkiCards {
    private GpkiCards() {}

    static Path path(String variable) {
        return Paths.get(System.getenv(variable));
    }

    /** Sets what the next readUserData answers, and empties its call log. */
    static void answer(String text) {
        try {
            Files.createDirectories(path("VEXO_FAKE_CARD_ANSWER").getParent());
            Files.writeString(path("VEXO_FAKE_CARD_ANSWER"), text);
            Files.deleteIfExists(path("VEXO_FAKE_CARD_LOG"));
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    /** The calls the card library received since the last answer. */
    static String calls() {
        try {
            Path log = path("VEXO_FAKE_CARD_LOG");
            return Files.exists(log) ? Files.readString(log, StandardCharsets.ISO_8859_1) : "";
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    /** Whether a module named ICCDFCDLL.dll is loaded in this process. */
    static boolean cardLibraryLoaded() {
        try {
            return Files.readString(Paths.get("/proc/self/maps")).contains("/ICCDFCDLL.dll");
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }
}
