package com.zelk.pkcs11.api;

/** The token's PIN is locked (status 36896). */
public class PinLockedException extends VexoException {
    private static final long serialVersionUID = 1L;

    /**
     * Makes the exception.
     *
     * @param description what failed, in plain words
     * @param status the library's status code, or {@link VexoException#NOT_CALLED}
     * @param libraryMessage the library's message (may be empty)
     */
    public PinLockedException(String description, int status, String libraryMessage) {
        super(description, status, libraryMessage);
    }
}
