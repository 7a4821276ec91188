package com.zelk.pkcs11.api;

import java.security.cert.X509Certificate;
import java.util.List;
import java.util.Optional;
import java.util.OptionalLong;

/**
 * The verdict on signed data: every signer's, and the whole's. The signed data is accepted when it
 * has at least one signer and every signer's signature is valid and its signer trusted (or the
 * trust was not checked).
 *
 * @param signatureValid there is a signer and every signer's signature is valid
 * @param trusted every signer is trusted; false when one is not (or there is none); empty when the
 *     trust was not checked
 * @param problem the first problem: the first signer's signature problem, else the first trust
 *     problem; empty when the signed data is accepted
 * @param reason the first problem in words; empty when the signed data is accepted
 * @param signers every signer, in the order of the signed data
 * @param content the verified content: the content inside, or the detached content given as
 *     bytes; empty for detached content read from a file, for signed data checked from a file, and
 *     whenever a signature is not valid
 * @param detached whether the signed data leaves its content out
 * @param certificates the certificates inside the signature
 * @param contentLength the verified content's length in bytes: that of {@code content}, or of the
 *     content a check from a file read; empty when neither is known, and whenever a signature is not
 *     valid
 */
public record Verification(boolean signatureValid, Optional<Boolean> trusted, Optional<VerificationProblem> problem,
        Optional<String> reason, List<SignerResult> signers, Optional<byte[]> content, boolean detached,
        List<X509Certificate> certificates, OptionalLong contentLength) {
    /**
     * Whether every signature is valid and every signer trusted (or the trust not checked).
     *
     * @return true when accepted
     */
    public boolean accepted() {
        return problem.isEmpty();
    }
}
