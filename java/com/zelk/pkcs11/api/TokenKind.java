package com.zelk.pkcs11.api;

/**
 * The kinds of token the library serves: the token type the natives take for each, and whether a
 * certificate kind chooses among the token's certificates. Nothing else in this package or the
 * tool tells the kinds apart.
 */
enum TokenKind {
    /** A PKCS#12 file: one certificate, taken whatever kind is asked for. */
    SOFTWARE(1, false),
    /** A card reached through a driver module: a signing and an encryption certificate. */
    HARDWARE(2, true);

    /** The token type the natives take. */
    final int code;
    /** A certificate kind chooses among several certificates. */
    final boolean selectsByKind;

    TokenKind(int code, boolean selectsByKind) {
        this.code = code;
        this.selectsByKind = selectsByKind;
    }
}
