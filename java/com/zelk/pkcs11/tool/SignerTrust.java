package com.zelk.pkcs11.tool;

import java.io.ByteArrayInputStream;
import java.security.GeneralSecurityException;
import java.security.KeyStore;
import java.security.cert.CertPathBuilder;
import java.security.cert.CertStore;
import java.security.cert.Certificate;
import java.security.cert.CertificateFactory;
import java.security.cert.CollectionCertStoreParameters;
import java.security.cert.PKIXBuilderParameters;
import java.security.cert.TrustAnchor;
import java.security.cert.X509CertSelector;
import java.security.cert.X509Certificate;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import javax.net.ssl.TrustManagerFactory;
import javax.net.ssl.X509TrustManager;

/**
 * Whether a verified signer's certificate leads to a trusted root. The library checks the signature
 * against the certificate the signed data carries, whoever made it; the tool then checks that
 * certificate, at the present time, against the given roots or the Java runtime's default trust
 * store, as {@code openssl cms -verify} does unless told {@code -noverify}. Revocation is not
 * looked up (that would need the network).
 */
final class SignerTrust {
    private SignerTrust() {}

    /** The certificates of a PEM (one or more blocks) or DER file; all of them are trusted. */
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

    static List<X509Certificate> systemRoots() throws ToolFailure {
        try {
            TrustManagerFactory factory = TrustManagerFactory.getInstance(TrustManagerFactory.getDefaultAlgorithm());
            factory.init((KeyStore) null);
            List<X509Certificate> roots = new ArrayList<>();
            for (var manager : factory.getTrustManagers()) {
                if (manager instanceof X509TrustManager x509) roots.addAll(List.of(x509.getAcceptedIssuers()));
            }
            return roots;
        } catch (GeneralSecurityException e) {
            throw new ToolFailure(ExitCode.OTHER_FAILURE, "the system's trusted certificates cannot be read");
        }
    }

    /** Refuses a signer whose certificate does not lead to one of the trusted certificates. */
    static void check(X509Certificate signer, List<X509Certificate> trusted) throws ToolFailure {
        if (trusted.contains(signer)) {
            try {
                signer.checkValidity();
                return;
            } catch (GeneralSecurityException e) {
                throw untrusted("the signer's certificate is not valid now");
            }
        }
        Set<TrustAnchor> anchors = new HashSet<>();
        for (X509Certificate root : trusted) anchors.add(new TrustAnchor(root, null));
        try {
            X509CertSelector target = new X509CertSelector();
            target.setCertificate(signer);
            PKIXBuilderParameters parameters = new PKIXBuilderParameters(anchors, target);
            parameters.setRevocationEnabled(false);
            List<X509Certificate> known = new ArrayList<>(trusted);
            known.add(signer);
            parameters.addCertStore(CertStore.getInstance("Collection", new CollectionCertStoreParameters(known)));
            CertPathBuilder.getInstance("PKIX").build(parameters);
        } catch (GeneralSecurityException e) {
            throw untrusted("the signer's certificate does not lead to a trusted certificate ("
                    + signer.getSubjectX500Principal().getName() + ")");
        }
    }

    private static ToolFailure untrusted(String reason) {
        return new ToolFailure(ExitCode.SIGNATURE_INVALID, "the signature matches, but " + reason
                + "; name the signer's root with --CAfile, or skip this check with --noverify");
    }
}
