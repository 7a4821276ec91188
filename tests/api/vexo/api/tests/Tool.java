package vexo.api.tests;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;

/** The installed vexo launcher, run with an empty environment plus what a case names. */
final class Tool {
    private Tool() {}

    record Result(int exit, byte[] stdout, String stderr) {
        String out() {
            return new String(stdout, StandardCharsets.UTF_8);
        }

        String describe() {
            return "exit " + exit + ", stdout:\n" + out() + "\nstderr:\n" + stderr;
        }
    }

    static Path launcher() {
        return Path.of(System.getProperty("vexo.test.prefix"), "bin", "vexo");
    }

    /** A builder for one run. */
    static final class Run {
        private final Map<String, String> environment = new HashMap<>();
        private final List<String> prefix = new ArrayList<>();
        private Path stdin;
        private File stdout;
        private final Path work;

        Run(Path work) {
            this.work = work;
        }

        Run env(String name, String value) {
            environment.put(name, value);
            return this;
        }

        Run stdin(byte[] bytes) throws Exception {
            stdin = Files.createTempFile(work, "stdin", ".bin");
            Files.write(stdin, bytes);
            return this;
        }

        /** Sends standard output to a file of its own, such as /dev/full, instead of collecting it. */
        Run stdoutTo(Path file) {
            stdout = file.toFile();
            return this;
        }

        /**
         * Runs the tool with a small tmpfs of the run's own mounted over the folder (in a mount
         * namespace of its own), after a shell command that may put files there; then lists the
         * folder into folder.listing, and copies each file into folder.NAME, where the test can see
         * them once the mount is gone.
         */
        Run onSmallTmpfs(Path folder, String before) {
            String script = String.join("\n",
                    "/usr/bin/mount -t tmpfs -o size=64k vexo-test \"$0\" || exit 99",
                    before,
                    "\"$@\"; rc=$?",
                    "/usr/bin/ls -A \"$0\" > \"$0.listing\"",
                    "for f in \"$0\"/* \"$0\"/.[!.]*; do [ -f \"$f\" ] && /usr/bin/cp \"$f\" \"$0.${f##*/}\"; done",
                    "exit $rc");
            prefix.addAll(List.of("/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/bash", "-c", script,
                    folder.toString()));
            return this;
        }

        /** Opens a file as descriptor 3 of the tool's process (through a shell that then runs it). */
        Run fd3(Path file) {
            prefix.addAll(List.of("/bin/bash", "-c", "exec 3<\"$1\"; shift; exec \"$@\"", "bash", file.toString()));
            return this;
        }

        Result run(String... args) throws Exception {
            List<String> command = new ArrayList<>(prefix);
            command.add(launcher().toString());
            command.addAll(List.of(args));
            Path out = Files.createTempFile(work, "out", ".bin");
            Path err = Files.createTempFile(work, "err", ".txt");
            ProcessBuilder builder = new ProcessBuilder(command).directory(work.toFile())
                    .redirectOutput(stdout != null ? stdout : out.toFile()).redirectError(err.toFile())
                    .redirectInput(stdin != null ? stdin.toFile() : new File("/dev/null"));
            builder.environment().clear();
            builder.environment().putAll(environment);
            // A checked build names the Java home whose java carries the sanitizer runtime.
            String javaHome = System.getProperty("vexo.test.javaHome");
            if (javaHome != null) builder.environment().putIfAbsent("JAVA_HOME", javaHome);
            Process process = builder.start();
            if (!process.waitFor(120, TimeUnit.SECONDS)) {
                process.destroyForcibly();
                throw new AssertionError("vexo " + String.join(" ", args) + " did not end");
            }
            return new Result(process.exitValue(), Files.readAllBytes(out), Files.readString(err));
        }
    }
}
