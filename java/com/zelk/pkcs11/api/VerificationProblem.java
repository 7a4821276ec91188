package com.zelk.pkcs11.api;

/** Why a signer, or signed data as a whole, is not accepted. */
public enum VerificationProblem {
    /** The signature, the signed message digest or a signed attribute does not match. */
    BAD_SIGNATURE("bad signature"),
    /** An algorithm or form the library does not check, e.g. an ECDSA signer. */
    UNSUPPORTED("unsupported form"),
    /** A detached signature was given without its content. */
    CONTENT_MISSING("content missing"),
    /** The signer's certificate is not inside the signature. */
    NO_CERTIFICATE("no signer certificate"),
    /** The signed data has no signer at all. */
    NO_SIGNER("no signer"),
    /** The signer's certificate does not lead to a trusted certificate. */
    UNTRUSTED("untrusted"),
    /** A certificate of the signer's chain had expired at the time of the check. */
    EXPIRED("expired"),
    /** A certificate of the signer's chain was not yet valid at the time of the check. */
    NOT_YET_VALID("not yet valid"),
    /** The signer's key usage or extended key usage does not allow signing messages. */
    WRONG_PURPOSE("wrong purpose");

    private final String words;

    VerificationProblem(String words) {
        this.words = words;
    }

    /**
     * The problem in a few words, e.g. {@code "not yet valid"}.
     *
     * @return the words
     */
    public String words() {
        return words;
    }

    /**
     * Whether the problem lies in the signature rather than in the trust in its signer.
     *
     * @return true for the signature's own problems
     */
    public boolean ofSignature() {
        return switch (this) {
            case BAD_SIGNATURE, UNSUPPORTED, CONTENT_MISSING, NO_CERTIFICATE, NO_SIGNER -> true;
            default -> false;
        };
    }
}
