package com.zelk.pkcs11.api;

/** No card reader is attached (card detection result 2); the status is that result. */
public class NoReaderException extends VexoException {
    private static final long serialVersionUID = 1L;

    /**
     * Makes the exception.
     *
     * @param description what failed, in plain words
     * @param status the library's status code, or {@link VexoException#NOT_CALLED}
     * @param libraryMessage the library's message (may be empty)
     */
    public NoReaderException(String description, int status, String libraryMessage) {
        super(description, status, libraryMessage);
    }
}
