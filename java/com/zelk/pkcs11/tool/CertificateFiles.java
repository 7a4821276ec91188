package com.zelk.pkcs11.tool;

import java.io.ByteArrayInputStream;
import java.security.GeneralSecurityException;
import java.security.cert.Certificate;
import java.security.cert.CertificateFactory;
import java.security.cert.X509Certificate;
import java.util.ArrayList;
import java.util.List;

/** The certificate files of the trust options (--CAfile, --untrusted). */
final class CertificateFiles {
    private CertificateFiles() {}

    /** The certificates of a PEM (one or more blocks) or DER file. */
    static List<X509Certificate> certificates(String name) throws ToolFailure {
        byte[] bytes = Output.readInput(name);
        try {
            List<X509Certificate> certificates = new ArrayList<>();
            for (Certificate c : CertificateFactory.getInstance("X.509")
                    .generateCertificates(new ByteArrayInputStream(bytes))) {
                certificates.add((X509Certificate) c);
            }
            if (certificates.isEmpty()) throw ToolFailure.badInput(name + ": holds no certificate");
            return certificates;
        } catch (GeneralSecurityException e) {
            throw ToolFailure.badInput(name + ": not a PEM or DER certificate file");
        }
    }
}
