package com.zelk.pkcs11.tool;

import java.io.PrintWriter;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import picocli.CommandLine;
import picocli.CommandLine.Command;
import picocli.CommandLine.IVersionProvider;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Spec;
import picocli.CommandLine.UnmatchedArgumentException;

/** The {@code vexo} command: signing, verification, enveloping and digests through the native library. */
@Command(name = "vexo", mixinStandardHelpOptions = true, versionProvider = Vexo.Version.class,
        description = "Signs, verifies and envelopes with a smart card (through its Cryptoki driver) or a PKCS#12 "
                + "file, and computes SHA-1 digests.",
        subcommands = {StatusCommand.class, ListCommand.class, CertCommand.class, SignCommand.class, VerifyCommand.class,
            EnvelopeCommand.class, DigestCommand.class, CommandLine.HelpCommand.class})
public final class Vexo implements Runnable {
    /** Options that would carry a PIN or password on the command line; they are refused, never read. */
    private static final Set<String> SECRET_OPTIONS =
            Set.of("--pin", "--password", "--pass", "--passin", "-pin", "-password", "-pass", "-passin");

    @Spec
    CommandSpec spec;

    private Vexo() {}

    /**
     * Runs the tool and ends the process with its exit status.
     *
     * @param args the command line
     */
    public static void main(String[] args) {
        System.exit(run(args));
    }

    static int run(String[] args) {
        for (String arg : args) {
            if (arg.equals("--")) break;
            String name = arg.contains("=") ? arg.substring(0, arg.indexOf('=')) : arg;
            if (SECRET_OPTIONS.contains(name)) {
                reportFailure(null, name + ": a PIN or password is never taken from the command line; leave it out to "
                        + "be asked on the terminal, or use --pin-source " + PinSource.FORMS);
                return ExitCode.USAGE;
            }
        }
        try {
            // A plain signing, verification, enveloping or digest line starts without picocli.
            Integer quick = QuickStart.run(args);
            if (quick != null) return withStandardOutputChecked(quick);
            CommandLine commandLine = picocliLine();
            int exit = commandLine.execute(args);
            commandLine.getOut().flush();
            return withStandardOutputChecked(exit);
        } catch (LinkageError e) {
            reportFailure(null, "the native library VEXOPKCS11JNIV3 cannot be loaded (" + e.getMessage() + ")");
            return ExitCode.OTHER_FAILURE;
        }
    }

    /** The tool's commands as picocli reads them, with the tool's failure handling and exit codes. */
    static CommandLine picocliLine() {
        CommandLine commandLine = new CommandLine(new Vexo())
                .setCaseInsensitiveEnumValuesAllowed(true)
                .setExecutionExceptionHandler((failure, line, parsed) -> {
                    reportFailure(line.getCommandName(), failure.getMessage());
                    return ExitCode.of(failure);
                })
                .setParameterExceptionHandler(Vexo::usageFailure);
        Map<String, String> exitCodes = new LinkedHashMap<>();
        for (String entry : ExitCode.LIST) {
            String[] parts = entry.split(":", 2);
            exitCodes.put(parts[0], parts[1]);
        }
        commandLine.getCommandSpec().usageMessage().exitCodeListHeading("%nExit codes:%n").exitCodeList(exitCodes);
        for (CommandLine sub : commandLine.getSubcommands().values()) {
            sub.getCommandSpec().usageMessage().exitCodeListHeading("%nExit codes:%n").exitCodeList(exitCodes);
        }
        return commandLine;
    }

    /**
     * What was printed reached standard output: a write that failed there (a full disk, /dev/full)
     * makes a run that succeeded end with a failure, since its result is lost.
     */
    private static int withStandardOutputChecked(int exit) {
        System.out.flush();
        if (!System.out.checkError()) return exit;
        reportFailure(null, "standard output cannot be written");
        return exit == ExitCode.SUCCESS ? ExitCode.OTHER_FAILURE : exit;
    }

    /**
     * A usage error. An argument that was not understood is never repeated, since it may be a
     * secret given by mistake (-pS3cr3t): unmatched ones are only counted as options or values, and
     * any argument the parser's message quotes is left out of it; option and command names stay.
     */
    private static int usageFailure(ParameterException failure, String[] args) {
        CommandLine line = failure.getCommandLine();
        String message = failure.getMessage();
        if (failure instanceof UnmatchedArgumentException unmatched) {
            List<String> shown = new ArrayList<>();
            for (String arg : unmatched.getUnmatched()) {
                shown.add(arg.startsWith("-") ? "(an option, not shown)" : "(a value, not shown)");
            }
            message = "not understood: " + String.join(", ", shown);
        } else {
            message = withoutArguments(message, args, knownNames(line.getCommandSpec().root()));
        }
        reportFailure(line.getCommandName(), message);
        line.getErr().println("Try '" + line.getCommandSpec().qualifiedName() + " --help' for the options.");
        return ExitCode.USAGE;
    }

    private static String withoutArguments(String message, String[] args, Set<String> known) {
        for (String arg : args) {
            List<String> parts = new ArrayList<>(List.of(arg));
            if (arg.contains("=")) parts.addAll(List.of(arg.split("=", 2)));
            for (String part : parts) {
                if (part.isEmpty() || known.contains(part)) continue;
                message = message.replace("'" + part + "'", "(an argument, not shown)");
            }
        }
        return message;
    }

    /** The names of every command and option the tool has. */
    private static Set<String> knownNames(CommandSpec command) {
        Set<String> names = new HashSet<>(command.names());
        names.addAll(command.optionsMap().keySet());
        for (CommandLine sub : command.subcommands().values()) names.addAll(knownNames(sub.getCommandSpec()));
        return names;
    }

    static void reportFailure(String command, String message) {
        PrintWriter err = new PrintWriter(System.err, true);
        err.println("vexo: " + (command == null || command.equals("vexo") ? "" : command + ": ") + message);
    }

    @Override
    public void run() {
        throw new ParameterException(spec.commandLine(),
                "a command is needed: status, list, cert, sign, verify, envelope or digest");
    }

    /** The version from the jar's manifest. */
    static final class Version implements IVersionProvider {
        @Override
        public String[] getVersion() {
            String version = Vexo.class.getPackage().getImplementationVersion();
            return new String[] {"vexo " + (version == null ? "(unknown version)" : version)};
        }
    }
}
