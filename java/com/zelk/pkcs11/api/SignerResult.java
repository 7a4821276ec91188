package com.zelk.pkcs11.api;

import java.security.cert.X509Certificate;
import java.time.Instant;
import java.util.List;
import java.util.Optional;

/**
 * One signer of verified signed data: whether its signature is valid, whether it is trusted and
 * why not.
 *
 * @param certificate the signer's certificate, when it is inside the signature
 * @param subject the library's subject text of the certificate (empty without one)
 * @param issuer the library's issuer text (empty without one)
 * @param serial the certificate serial in upper-case hexadecimal (empty without one)
 * @param directoryAttributes the certificate's subject directory attributes, at most three
 * @param signingTime the signed signing time, when the signer signed one
 * @param signatureValid the signature matches the content (and the signed attributes hold)
 * @param trusted whether the signer is trusted; empty when the trust was not checked
 * @param problem what is wrong with the signature, else with the trust; empty when neither fails
 * @param reason the problem in words, naming the certificate or algorithm concerned; empty when
 *     there is none
 * @param checkedAt the time the certificates' validity was checked at; empty without a trust check
 */
public record SignerResult(Optional<X509Certificate> certificate, String subject, String issuer, String serial,
        List<DirectoryAttribute> directoryAttributes, Optional<Instant> signingTime, boolean signatureValid, Optional<Boolean> trusted,
        Optional<VerificationProblem> problem, Optional<String> reason, Optional<Instant> checkedAt) {
    /**
     * Whether the signature is valid and its signer trusted (or the trust not checked).
     *
     * @return true when nothing is wrong
     */
    public boolean accepted() {
        return problem.isEmpty();
    }
}
