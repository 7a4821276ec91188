package com.zelk.pkcs11.api;

/** The PIN or the PKCS#12 password is wrong (statuses 36897 and 32871). */
public class WrongPinException extends VexoException {
    private static final long serialVersionUID = 1L;

    /**
     * Makes the exception.
     *
     * @param description what failed, in plain words
     * @param status the library's status code, or {@link VexoException#NOT_CALLED}
     * @param libraryMessage the library's message (may be empty)
     */
    public WrongPinException(String description, int status, String libraryMessage) {
        super(description, status, libraryMessage);
    }
}
