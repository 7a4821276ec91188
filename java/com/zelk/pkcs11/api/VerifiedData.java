package com.zelk.pkcs11.api;

/**
 * The result of a successful verification.
 *
 * @param content the signed content, as it was carried inside the signed data
 * @param signer the signer's certificate, read from the signed data
 */
public record VerifiedData(byte[] content, CertificateDetails signer) {}
