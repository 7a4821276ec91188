package com.zelk.pkcs11.api;

/**
 * No certificate of the asked kind with a usable private key, or none in the PKCS#12 file (statuses
 * 32769, 32770, 32877 and 32879).
 */
public class NoCertificateException extends VexoException {
    private static final long serialVersionUID = 1L;

    /**
     * Makes the exception.
     *
     * @param description what failed, in plain words
     * @param status the library's status code, or {@link VexoException#NOT_CALLED}
     * @param libraryMessage the library's message (may be empty)
     */
    public NoCertificateException(String description, int status, String libraryMessage) {
        super(description, status, libraryMessage);
    }
}
