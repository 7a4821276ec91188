package com.zelk.pkcs11.tool;

/** A failure found by the tool itself, with the exit status it ends with. */
final class ToolFailure extends Exception {
    private static final long serialVersionUID = 1L;

    private final int exitCode;

    ToolFailure(int exitCode, String message) {
        super(message);
        this.exitCode = exitCode;
    }

    int exitCode() {
        return exitCode;
    }

    static ToolFailure usage(String message) {
        return new ToolFailure(ExitCode.USAGE, message);
    }

    static ToolFailure badInput(String message) {
        return new ToolFailure(ExitCode.BAD_INPUT, message);
    }
}
