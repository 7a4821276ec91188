package com.zelk.pkcs11.api;

/**
 * A reader is attached but no driver shows a token (card detection result 1, message "No Token!");
 * the status is that result.
 */
public class NoTokenException extends VexoException {
    private static final long serialVersionUID = 1L;

    /**
     * Makes the exception.
     *
     * @param description what failed, in plain words
     * @param status the library's status code, or {@link VexoException#NOT_CALLED}
     * @param libraryMessage the library's message (may be empty)
     */
    public NoTokenException(String description, int status, String libraryMessage) {
        super(description, status, libraryMessage);
    }
}
