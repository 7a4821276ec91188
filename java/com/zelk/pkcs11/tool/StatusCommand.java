package com.zelk.pkcs11.tool;

import com.zelk.pkcs11.api.TokenStatus;
import java.io.PrintStream;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;

@Command(name = "status", mixinStandardHelpOptions = true, versionProvider = Vexo.Version.class,
        description = {"Shows whether a card reader is attached, whether the driver modules load, "
        + "and the token and card type found.", "Ends with 0 when a token is ready, else 4 (no reader), 6 (a driver "
        + "module is missing and no token was found) or 5 (no token)."})
final class StatusCommand implements Callable<Integer> {
    @Mixin
    CardOptions card;

    @Override
    public Integer call() throws Exception {
        TokenStatus status = card.status();
        PrintStream out = System.out;
        out.println("reader: " + (status.readerPresent() ? "present" : "none"));
        out.println("drivers: " + (status.driverProbeStatus() == 0 ? "all load"
                : status.driverProbeMessage() + " (status " + status.driverProbeStatus() + ")"));
        if (status.readerPresent()) out.println("token: " + (status.tokenFound() ? "found" : "none"));
        if (status.tokenFound()) out.println("card type: " + status.cardType() + " (" + status.driverName() + ")");
        if (status.tokenFound()) return ExitCode.SUCCESS;
        if (!status.readerPresent()) return ExitCode.NO_READER;
        return status.driverProbeStatus() != 0 ? ExitCode.NO_DRIVER : ExitCode.NO_TOKEN;
    }
}
