package com.zelk.pkcs11.tool;

import com.zelk.pkcs11.api.BadInputException;
import com.zelk.pkcs11.api.CardFailedException;
import com.zelk.pkcs11.api.NoCertificateException;
import com.zelk.pkcs11.api.NoDriverException;
import com.zelk.pkcs11.api.NoReaderException;
import com.zelk.pkcs11.api.NoTokenException;
import com.zelk.pkcs11.api.PinLockedException;
import com.zelk.pkcs11.api.VerificationFailedException;
import com.zelk.pkcs11.api.WrongPinException;

/** The tool's exit statuses; the usage text lists them. */
final class ExitCode {
    private ExitCode() {}

    static final int SUCCESS = 0;
    static final int OTHER_FAILURE = 1;
    static final int USAGE = 2;
    static final int BAD_INPUT = 3;
    static final int NO_READER = 4;
    static final int NO_TOKEN = 5;
    static final int NO_DRIVER = 6;
    static final int SIGNATURE_INVALID = 7;
    static final int WRONG_PIN = 8;
    static final int PIN_LOCKED = 9;
    static final int NO_CERTIFICATE = 10;
    static final int CARD_FAILED = 11;

    /** For the usage text, in picocli's "code:meaning" form. */
    static final String[] LIST = {
        "0:success",
        "1:other failure",
        "2:usage (also a PIN or password written on the command line)",
        "3:bad input (a file missing, empty or of the wrong form)",
        "4:no card reader",
        "5:no token in the reader",
        "6:no driver module",
        "7:signature invalid, or its signer not trusted",
        "8:wrong PIN or password",
        "9:PIN locked",
        "10:no certificate of that kind",
        "11:the card or its driver failed while its certificates were read",
    };

    static int of(Throwable failure) {
        if (failure instanceof ToolFailure tool) return tool.exitCode();
        if (failure instanceof WrongPinException) return WRONG_PIN;
        if (failure instanceof PinLockedException) return PIN_LOCKED;
        if (failure instanceof NoReaderException) return NO_READER;
        if (failure instanceof NoTokenException) return NO_TOKEN;
        if (failure instanceof NoDriverException) return NO_DRIVER;
        if (failure instanceof CardFailedException) return CARD_FAILED;
        if (failure instanceof NoCertificateException) return NO_CERTIFICATE;
        if (failure instanceof VerificationFailedException) return SIGNATURE_INVALID;
        if (failure instanceof BadInputException) return BAD_INPUT;
        return OTHER_FAILURE;
    }
}
