package com.zelk.pkcs11.api;

/** Signed data that does not verify or cannot be read as signed data with one signer (status 36879). */
public class VerificationFailedException extends VexoException {
    private static final long serialVersionUID = 1L;

    /**
     * Makes the exception.
     *
     * @param description what failed, in plain words
     * @param status the library's status code, or {@link VexoException#NOT_CALLED}
     * @param libraryMessage the library's message (may be empty)
     */
    public VerificationFailedException(String description, int status, String libraryMessage) {
        super(description, status, libraryMessage);
    }
}
