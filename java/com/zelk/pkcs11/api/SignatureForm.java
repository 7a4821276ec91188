package com.zelk.pkcs11.api;

/**
 * The form of a signature: the content attached or left out, the content's digest signed directly
 * or the CAdES-BES signed attributes (content type, message digest, signing time and ESS
 * signing-certificate-v2), the signer certificate alone or the token's chain beside it. Every
 * form has one signer, SHA-256 and the signer certificate inside.
 *
 * @param detached the content is left out: the verifier needs it beside the signature
 * @param signedAttributes the CAdES-BES signed attributes are signed
 * @param includeChain the token's other certificates go in too (a PKCS#12 file's chain; a card
 *     adds none)
 */
public record SignatureForm(boolean detached, boolean signedAttributes, boolean includeChain) {
    /** The default: content attached, no signed attributes, the signer certificate only. */
    public static final SignatureForm DEFAULT = new SignatureForm(false, false, false);

    /**
     * Whether this is the default form, which the tokens' {@code sign(byte[])} makes.
     *
     * @return true for the default form
     */
    public boolean isDefault() {
        return equals(DEFAULT);
    }
}
