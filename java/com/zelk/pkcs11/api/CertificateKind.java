package com.zelk.pkcs11.api;

/** The kind of token certificate to select. */
public enum CertificateKind {
    /** The signing certificate: key usage digitalSignature (with nonRepudiation, or without keyEncipherment). */
    SIGNING(1),
    /** The encryption certificate: key usage keyEncipherment and dataEncipherment. */
    ENCRYPTION(2);

    private final int code;

    CertificateKind(int code) {
        this.code = code;
    }

    /**
     * The number the library knows this kind by.
     *
     * @return 1 for {@link #SIGNING}, 2 for {@link #ENCRYPTION}
     */
    public int code() {
        return code;
    }
}
