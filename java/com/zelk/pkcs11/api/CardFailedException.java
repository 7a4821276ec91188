package com.zelk.pkcs11.api;

import java.util.Map;

/**
 * The card or its driver failed while the library read the card's certificates and keys (for
 * example, the card was pulled out): the library's status is that of what it could read (32769
 * "No Cert!!", or 36899 when the certificates could not be listed), but the card is not known to
 * lack a certificate. {@link #cardError()} is the driver's Cryptoki answer.
 */
public class CardFailedException extends VexoException {
    private static final long serialVersionUID = 1L;

    private static final Map<Long, String> NAMES = Map.of(
            0x05L, "CKR_GENERAL_ERROR",
            0x06L, "CKR_FUNCTION_FAILED",
            0x30L, "CKR_DEVICE_ERROR",
            0x31L, "CKR_DEVICE_MEMORY",
            0x32L, "CKR_DEVICE_REMOVED",
            0xB0L, "CKR_SESSION_CLOSED",
            0xB3L, "CKR_SESSION_HANDLE_INVALID",
            0xE0L, "CKR_TOKEN_NOT_PRESENT");

    /** The driver's answer, an unsigned 32-bit Cryptoki return value. */
    private final long cardError;

    /**
     * Makes the exception.
     *
     * @param cardError the driver's Cryptoki answer ({@code CKR_...}), not 0
     * @param status the library's status code
     * @param libraryMessage the library's message (may be empty)
     */
    public CardFailedException(long cardError, int status, String libraryMessage) {
        super("the card failed while its certificates were read (" + errorName(cardError) + ")", status,
                libraryMessage);
        this.cardError = cardError;
    }

    /**
     * The driver's answer with which the card failed.
     *
     * @return the Cryptoki return value, for example {@code 0x32} for {@code CKR_DEVICE_REMOVED}
     */
    public long cardError() {
        return cardError;
    }

    private static String errorName(long cardError) {
        String hex = String.format("0x%X", cardError);
        String name = NAMES.get(cardError);
        return name == null ? "Cryptoki error " + hex : name + ", " + hex;
    }
}
