package com.zelk.pkcs11.api;

/** How a signature or enveloped data written to a file is encoded. */
public enum Encoding {
    /** The DER bytes. */
    DER,
    /** PEM as openssl writes it: base64 in lines of 64 characters between "PKCS7" lines. */
    PEM;

    boolean pem() {
        return this == PEM;
    }
}
