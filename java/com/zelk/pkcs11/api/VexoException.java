package com.zelk.pkcs11.api;

import java.security.GeneralSecurityException;
import java.util.Map;

/**
 * A failure reported by the native library, with the library's status code and message.
 *
 * <p>Subclasses mark the failures a caller handles differently: {@link WrongPinException},
 * {@link PinLockedException}, {@link NoReaderException}, {@link NoTokenException},
 * {@link NoDriverException}, {@link NoCertificateException}, {@link BadInputException} and
 * {@link VerificationFailedException}. Any other status gives a plain {@code VexoException}.
 *
 * <p>{@link #getMessage()} says in plain words what went wrong and adds the status and the
 * library's message, e.g. {@code wrong PIN (status 36897: PINCode Error!!)}.
 */
public class VexoException extends GeneralSecurityException {
    private static final long serialVersionUID = 1L;

    /** The status of a refusal made by this API before the library was called. */
    public static final int NOT_CALLED = 0;

    private static final Map<Integer, String> DESCRIPTIONS = Map.ofEntries(
            Map.entry(8001, "a driver module cannot be loaded"),
            Map.entry(8002, "the file is missing, unreadable or empty"),
            Map.entry(32769, "no certificate of that kind with its private key"),
            Map.entry(32770, "the certificate's private key cannot be used"),
            Map.entry(32786, "the recipient certificate cannot be read"),
            Map.entry(32787, "the data cannot be enveloped for that certificate"),
            Map.entry(32868, "the PKCS#12 file cannot be opened"),
            Map.entry(32869, "no PKCS#12 password"),
            Map.entry(32870, "the file is not a readable PKCS#12 file"),
            Map.entry(32871, "wrong PKCS#12 password"),
            Map.entry(32877, "no certificate in the PKCS#12 file"),
            Map.entry(32879, "no private key in the PKCS#12 file"),
            Map.entry(36865, "the signature cannot be made"),
            Map.entry(36866, "the driver module cannot be loaded as a Cryptoki module"),
            Map.entry(36868, "the driver lists no token"),
            Map.entry(36869, "the token cannot be selected"),
            Map.entry(36870, "the login failed"),
            Map.entry(36871, "the logout failed"),
            Map.entry(36875, "triple-DES encryption failed"),
            Map.entry(36876, "triple-DES decryption failed"),
            Map.entry(36879, "the signed data does not verify"),
            Map.entry(36880, "the certificate cannot be read"),
            Map.entry(36896, "the PIN is locked"),
            Map.entry(36897, "wrong PIN"),
            Map.entry(36898, "the token is not ready"),
            Map.entry(36899, "the token's certificates cannot be listed"),
            Map.entry(36900, "an input is missing or empty"),
            Map.entry(36915, "the card number cannot be read"),
            Map.entry(36928, "the library ran out of memory"),
            Map.entry(36929, "internal error in the library"),
            Map.entry(36930, "the input is too large"),
            Map.entry(36944, "a file failed or changed part-way, or the output cannot be written"));

    /** The library's status code, or {@link #NOT_CALLED}. */
    private final int status;
    /** The library's message, never null. */
    private final String libraryMessage;

    /**
     * Makes an exception for a status and message of the library.
     *
     * @param description what failed, in plain words
     * @param status the library's status code, or {@link #NOT_CALLED}
     * @param libraryMessage the library's message (may be empty)
     */
    public VexoException(String description, int status, String libraryMessage) {
        super(describe(description, status, libraryMessage));
        this.status = status;
        this.libraryMessage = libraryMessage == null ? "" : libraryMessage;
    }

    private static String describe(String description, int status, String libraryMessage) {
        if (status == NOT_CALLED) return description;
        String message = libraryMessage == null || libraryMessage.isEmpty() ? "" : ": " + libraryMessage;
        return description + " (status " + status + message + ")";
    }

    /**
     * The library's status code.
     *
     * @return the status (never 0 for a failure the library reported; {@link #NOT_CALLED} when
     *     this API refused the call itself)
     */
    public int status() {
        return status;
    }

    /**
     * The library's own message for the failure, exactly as it reported it.
     *
     * @return the message, possibly empty
     */
    public String libraryMessage() {
        return libraryMessage;
    }

    /**
     * The exception type and plain description that belong to a status of the library.
     *
     * @param status a non-zero status
     * @param libraryMessage the library's message
     * @return the exception to throw
     */
    static VexoException forStatus(int status, String libraryMessage) {
        String description = DESCRIPTIONS.getOrDefault(status, "the library reported a failure");
        return switch (status) {
            case 36897, 32871 -> new WrongPinException(description, status, libraryMessage);
            case 36896 -> new PinLockedException(description, status, libraryMessage);
            case 8001, 36866 -> new NoDriverException(description, status, libraryMessage);
            case 32769, 32770, 32877, 32879 -> new NoCertificateException(description, status, libraryMessage);
            case 8002, 32786, 32787, 32868, 32869, 32870, 36880, 36900, 36930 ->
                    new BadInputException(description, status, libraryMessage);
            case 36879 -> new VerificationFailedException(description, status, libraryMessage);
            default -> new VexoException(description, status, libraryMessage);
        };
    }
}
