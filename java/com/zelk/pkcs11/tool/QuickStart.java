package com.zelk.pkcs11.tool;

import java.util.Arrays;
import java.util.List;
import java.util.concurrent.Callable;

/**
 * The signing, verification, enveloping and digest commands run from a plain command line without
 * picocli (QuickLine), as picocli would run them: the same exit status for the command's result or
 * failure, and the same message; and the tool's version. Everything else goes to picocli.
 */
final class QuickStart {
    private QuickStart() {}

    /** The line's quick reading for a command of that name, or null when it has none. */
    static QuickLine<? extends Callable<Integer>> lineOf(String command) {
        return switch (command) {
            case "sign" -> SignCommand.quickLine();
            case "verify" -> VerifyCommand.quickLine();
            case "envelope" -> EnvelopeCommand.quickLine();
            case "digest" -> DigestCommand.quickLine();
            default -> null;
        };
    }

    /** The exit status of the command the line names, or null when picocli is to read the line. */
    static Integer run(String[] args) {
        if (args.length == 0) return null;
        if (args.length == 1 && (args[0].equals("--version") || args[0].equals("-V"))) {
            System.out.println(new Vexo.Version().getVersion()[0]);
            return ExitCode.SUCCESS;
        }
        QuickLine<? extends Callable<Integer>> line = lineOf(args[0]);
        if (line == null) return null;
        Callable<Integer> command = line.parse(List.of(Arrays.copyOfRange(args, 1, args.length)));
        if (command == null) return null;
        try {
            Integer exit = command.call();
            return exit == null ? ExitCode.SUCCESS : exit;
        } catch (Exception failure) {
            Vexo.reportFailure(args[0], failure.getMessage());
            return ExitCode.of(failure);
        }
    }
}
