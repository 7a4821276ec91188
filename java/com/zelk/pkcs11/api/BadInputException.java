package com.zelk.pkcs11.api;

/**
 * An input is missing, empty, unreadable, too large or of the wrong form (statuses 8002, 32786,
 * 32787, 32868 to 32870, 36880, 36900 and 36930, or {@link VexoException#NOT_CALLED} when this API
 * refused it).
 */
public class BadInputException extends VexoException {
    private static final long serialVersionUID = 1L;

    /**
     * Makes the exception.
     *
     * @param description what failed, in plain words
     * @param status the library's status code, or {@link VexoException#NOT_CALLED}
     * @param libraryMessage the library's message (may be empty)
     */
    public BadInputException(String description, int status, String libraryMessage) {
        super(description, status, libraryMessage);
    }
}
