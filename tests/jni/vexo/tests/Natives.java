package vexo.tests;

import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.Paths;

/** Small helpers shared by the boundary tests. */
final class Natives {
    private Natives() {}

    static byte[] bytes(String text) {
        return text.getBytes(StandardCharsets.ISO_8859_1);
    }

    static String text(byte[] array) {
        if (array == null) throw new AssertionError("a getter returned null");
        return new String(array, StandardCharsets.ISO_8859_1);
    }

    static Path workDir() {
        return Paths.get(System.getProperty("vexo.test.work", System.getProperty("java.io.tmpdir")));
    }

    /** The PKCS#12 files of tests/fixtures/make_soft_tokens.sh, made before the JUnit runs. */
    static Path softTokensDir() {
        return Paths.get(System.getProperty("vexo.test.softtokens"));
    }

    static Path fixturesDir() {
        return Paths.get(System.getProperty("vexo.test.fixtures"));
    }
}
