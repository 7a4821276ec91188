package com.zelk.pkcs11.api;

/** A driver module of the library's driver list cannot be loaded (statuses 8001 and 36866). */
public class NoDriverException extends VexoException {
    private static final long serialVersionUID = 1L;

    /**
     * Makes the exception.
     *
     * @param description what failed, in plain words
     * @param status the library's status code, or {@link VexoException#NOT_CALLED}
     * @param libraryMessage the library's message (may be empty)
     */
    public NoDriverException(String description, int status, String libraryMessage) {
        super(description, status, libraryMessage);
    }
}
