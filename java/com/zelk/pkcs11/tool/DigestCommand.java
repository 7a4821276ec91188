package com.zelk.pkcs11.tool;

import com.zelk.pkcs11.api.Digest;
import java.util.ArrayList;
import java.util.HexFormat;
import java.util.List;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Parameters;

@Command(name = "digest", mixinStandardHelpOptions = true, versionProvider = Vexo.Version.class,
        description = {"Prints the SHA-1 digest of each file in sha1sum's format.",
        "The library refuses empty input, so an empty file is an error (3)."})
final class DigestCommand implements Callable<Integer> {
    @Parameters(arity = "1..*", paramLabel = "FILE", description = "The files, or - for standard input.")
    List<String> inputs;

    /** The same positionals for a quick start without picocli (QuickLine). */
    static QuickLine<DigestCommand> quickLine() {
        return new QuickLine<>(DigestCommand::new).positionals(1, Integer.MAX_VALUE, (c, v) -> {
            if (c.inputs == null) c.inputs = new ArrayList<>();
            c.inputs.add(v);
        });
    }

    @Override
    public Integer call() {
        int exit = ExitCode.SUCCESS;
        for (String input : inputs) {
            try {
                byte[] digest = input.equals(Output.STANDARD)
                        ? Digest.sha1(Output.readInput(input)) : Digest.sha1(Output.readable(input));
                System.out.println(line(HexFormat.of().formatHex(digest), input));
            } catch (ToolFailure e) {
                Vexo.reportFailure("digest", e.getMessage());
                if (exit == ExitCode.SUCCESS) exit = e.exitCode();
            } catch (Exception e) {
                Vexo.reportFailure("digest", input + ": " + e.getMessage());
                if (exit == ExitCode.SUCCESS) exit = ExitCode.of(e);
            }
        }
        return exit;
    }

    /** sha1sum's line: the digest, two blanks, the name; a name with a backslash or line end is escaped. */
    static String line(String hex, String name) {
        if (name.indexOf('\\') < 0 && name.indexOf('\n') < 0) return hex + "  " + name;
        return "\\" + hex + "  " + name.replace("\\", "\\\\").replace("\n", "\\n");
    }
}
