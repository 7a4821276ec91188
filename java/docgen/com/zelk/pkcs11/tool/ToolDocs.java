package com.zelk.pkcs11.tool;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.LinkedHashMap;
import java.util.Map;
import picocli.AutoComplete;
import picocli.CommandLine;

/**
 * Writes the tool's manual page and its bash completion from the commands' own definitions, at build
 * time: {@code ToolDocs MAN_PAGE COMPLETION VERSION}. Not part of the installed tool.
 */
public final class ToolDocs {
    private ToolDocs() {}

    /**
     * Writes both files.
     *
     * @param args the manual page's path, the completion script's path, and the version
     * @throws IOException when a file cannot be written
     */
    public static void main(String[] args) throws IOException {
        if (args.length != 3) throw new IllegalArgumentException("usage: ToolDocs MAN_PAGE COMPLETION VERSION");
        CommandLine commandLine = new CommandLine(Vexo.class);
        Map<String, String> exitCodes = new LinkedHashMap<>();
        for (String entry : ExitCode.LIST) {
            String[] parts = entry.split(":", 2);
            exitCodes.put(parts[0].trim(), parts[1].trim());
        }
        Files.writeString(Path.of(args[0]), manPage(commandLine, exitCodes, args[2]), StandardCharsets.UTF_8);
        Files.writeString(Path.of(args[1]), AutoComplete.bash("vexo", commandLine), StandardCharsets.UTF_8);
    }

    /** The manual page: the tool's description, then each command's own help, then the exit codes. */
    static String manPage(CommandLine vexo, Map<String, String> exitCodes, String version) {
        StringBuilder page = new StringBuilder();
        String description = String.join(" ", vexo.getCommandSpec().usageMessage().description());
        page.append(".TH VEXO 1 \"\" \"vexo ").append(version).append("\" \"User Commands\"\n");
        page.append(".SH NAME\nvexo \\- ").append(text(lowerFirst(description))).append('\n');
        page.append(".SH SYNOPSIS\n.B vexo\n.I COMMAND\n[\\fIOPTIONS\\fR] [\\fIFILE\\fR...]\n");
        page.append(".SH DESCRIPTION\n").append(text(description)).append('\n');
        page.append(".PP\nA file name \\fB\\-\\fR means standard input, or standard output for a result.\n");
        page.append(".PP\n.nf\n").append(block(vexo.getUsageMessage(CommandLine.Help.Ansi.OFF))).append(".fi\n");
        page.append(".SH COMMANDS\n");
        for (Map.Entry<String, CommandLine> sub : vexo.getSubcommands().entrySet()) {
            CommandLine command = sub.getValue();
            if (command.getCommandSpec().usageMessage().hidden()) continue;
            page.append(".SS ").append(text(sub.getKey())).append('\n');
            page.append(".nf\n").append(block(command.getUsageMessage(CommandLine.Help.Ansi.OFF))).append(".fi\n");
        }
        page.append(".SH \"EXIT STATUS\"\n");
        for (Map.Entry<String, String> code : exitCodes.entrySet()) {
            page.append(".TP\n.B ").append(text(code.getKey())).append('\n').append(text(code.getValue())).append('\n');
        }
        page.append(".SH \"SEE ALSO\"\n.BR openssl\\-cms (1)\n");
        return page.toString();
    }

    /** Running text: troff's escape character, hyphens and a leading control character made plain. */
    private static String text(String line) {
        String escaped = line.replace("\\", "\\e").replace("-", "\\-");
        return escaped.startsWith(".") || escaped.startsWith("'") ? "\\&" + escaped : escaped;
    }

    /** Preformatted lines, each made plain as running text is; blank lines kept. */
    private static String block(String usage) {
        StringBuilder lines = new StringBuilder();
        for (String line : usage.split("\r?\n", -1)) {
            lines.append(text(line.stripTrailing())).append('\n');
        }
        return lines.toString().replaceAll("\n+$", "\n");
    }

    private static String lowerFirst(String sentence) {
        String first = sentence.endsWith(".") ? sentence.substring(0, sentence.length() - 1) : sentence;
        return first.isEmpty() ? first : Character.toLowerCase(first.charAt(0)) + first.substring(1);
    }
}
