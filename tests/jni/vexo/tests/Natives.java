package vexo.tests;

import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.Paths;
import org.junit.jupiter.api.condition.EnabledIfEnvironmentVariable;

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

    /**
     * Fails unless the case named in the environment variable selects a test of the class: a
     * misspelt name would otherwise run nothing and pass.
     */
    static void assertCaseIsKnown(Class<?> tests, String variable) {
        String name = System.getenv(variable);
        java.util.Set<String> known = new java.util.TreeSet<>();
        for (java.lang.reflect.Method method : tests.getDeclaredMethods()) {
            EnabledIfEnvironmentVariable condition = method.getAnnotation(EnabledIfEnvironmentVariable.class);
            if (condition != null && condition.named().equals(variable)) known.add(condition.matches());
        }
        if (name == null || !known.contains(name))
            throw new AssertionError(variable + "=" + name + " names no case; known: " + known);
    }

    static Path fixturesDir() {
        return Paths.get(System.getProperty("vexo.test.fixtures"));
    }
}
