package com.zelk.pkcs11.api;

import java.security.GeneralSecurityException;
import java.security.cert.CertPath;
import java.security.cert.CertPathBuilder;
import java.security.cert.CertPathValidator;
import java.security.cert.CertStore;
import java.security.cert.CertificateExpiredException;
import java.security.cert.CertificateFactory;
import java.security.cert.CertificateNotYetValidException;
import java.security.cert.CollectionCertStoreParameters;
import java.security.cert.PKIXBuilderParameters;
import java.security.cert.PKIXParameters;
import java.security.cert.TrustAnchor;
import java.security.cert.X509CertSelector;
import java.security.cert.X509Certificate;
import java.time.Instant;
import java.util.ArrayList;
import java.util.Date;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

/**
 * The trust check of one signer, in the order {@code openssl cms -verify} finds its problems: a
 * chain to a trusted certificate, then the signer's purpose, then the validity of every
 * certificate of the chain at the time of the check. The chain is built with the PKIX path
 * builder at that time; when it finds none, the certificates are walked by issuer name and key,
 * whatever their validity, to tell an untrusted signer from one whose chain is out of date.
 */
final class TrustCheck {
    private TrustCheck() {}

    /** The S/MIME purpose's extended key usage: id-kp-emailProtection. */
    private static final String EMAIL_PROTECTION = "1.3.6.1.5.5.7.3.4";
    /** Longer chains than this are not walked. */
    private static final int MAX_CHAIN = 16;

    /** A trust verdict: trusted, or the problem with its words. */
    record Judgement(boolean trusted, VerificationProblem problem, String reason) {
        static final Judgement TRUSTED = new Judgement(true, null, null);

        static Judgement refused(VerificationProblem problem, String reason) {
            return new Judgement(false, problem, reason);
        }
    }

    /** when says the time in words for the reasons: "now", "at its signing time ...". */
    static Judgement judge(X509Certificate signer, List<X509Certificate> inside, Trust trust, Instant at,
            String when) {
        List<X509Certificate> known = new ArrayList<>(inside);
        known.addAll(trust.untrusted());
        boolean built = buildsAt(signer, known, trust.trusted(), at);
        List<X509Certificate> walked = built ? List.of() : walk(signer, known, trust.trusted());
        if (!built && walked == null) {
            return Judgement.refused(VerificationProblem.UNTRUSTED,
                    "the signer's certificate does not lead to a trusted certificate (" + name(signer) + ")");
        }
        String purpose = purposeProblem(signer);
        if (purpose != null) return Judgement.refused(VerificationProblem.WRONG_PURPOSE, purpose);
        if (built) return Judgement.TRUSTED;
        return outOfDate(walked, signer, trust.trusted(), at, when);
    }

    /** Whether the PKIX builder finds a valid path at the time; revocation is not looked up. */
    private static boolean buildsAt(X509Certificate signer, List<X509Certificate> known,
            List<X509Certificate> trusted, Instant at) {
        if (trusted.isEmpty()) return false;
        if (trusted.contains(signer)) return validAt(signer, at);
        try {
            X509CertSelector target = new X509CertSelector();
            target.setCertificate(signer);
            PKIXBuilderParameters parameters = new PKIXBuilderParameters(anchors(trusted), target);
            parameters.setRevocationEnabled(false);
            parameters.setDate(Date.from(at));
            List<X509Certificate> store = new ArrayList<>(known);
            store.add(signer);
            parameters.addCertStore(CertStore.getInstance("Collection", new CollectionCertStoreParameters(store)));
            CertPathBuilder.getInstance("PKIX").build(parameters);
            return true;
        } catch (GeneralSecurityException e) {
            return false;
        }
    }

    /**
     * The chain from the signer to a trusted certificate by issuer name and signature, ignoring
     * validity; the trusted certificate is last. Null when there is none.
     */
    private static List<X509Certificate> walk(X509Certificate signer, List<X509Certificate> known,
            List<X509Certificate> trusted) {
        List<X509Certificate> chain = new ArrayList<>(List.of(signer));
        X509Certificate current = signer;
        for (int depth = 0; depth < MAX_CHAIN; depth++) {
            if (trusted.contains(current)) return chain;
            X509Certificate issuer = issuerAmong(current, trusted);
            if (issuer == null) issuer = issuerAmong(current, known);
            if (issuer == null || chain.contains(issuer)) return null;
            chain.add(issuer);
            current = issuer;
        }
        return null;
    }

    private static X509Certificate issuerAmong(X509Certificate cert, List<X509Certificate> candidates) {
        for (X509Certificate candidate : candidates) {
            if (!candidate.getSubjectX500Principal().equals(cert.getIssuerX500Principal())) continue;
            try {
                cert.verify(candidate.getPublicKey());
                return candidate;
            } catch (GeneralSecurityException | RuntimeException e) {
                // not this one
            }
        }
        return null;
    }

    /** openssl's smimesign purpose for the signer's certificate; null when it fits. */
    static String purposeProblem(X509Certificate signer) {
        boolean[] usage = signer.getKeyUsage();
        if (usage != null && !(usage.length > 1 && (usage[0] || usage[1]))) {
            return "the signer's key usage allows neither digitalSignature nor nonRepudiation (" + name(signer) + ")";
        }
        try {
            List<String> extended = signer.getExtendedKeyUsage();
            if (extended != null && !extended.contains(EMAIL_PROTECTION)) {
                return "the signer's extended key usage does not include emailProtection (" + name(signer) + ")";
            }
        } catch (java.security.cert.CertificateParsingException e) {
            return "the signer's extended key usage cannot be read (" + name(signer) + ")";
        }
        return null;
    }

    /** Why a chain that leads to a trusted certificate is refused at the time. */
    private static Judgement outOfDate(List<X509Certificate> chain, X509Certificate signer,
            List<X509Certificate> trusted, Instant at, String when) {
        for (X509Certificate cert : chain) {
            String whose = cert == signer ? "the signer's certificate" : "the certificate " + name(cert)
                    + " of the signer's chain";
            try {
                cert.checkValidity(Date.from(at));
            } catch (CertificateExpiredException e) {
                return Judgement.refused(VerificationProblem.EXPIRED, whose + " is not valid " + when + " ("
                        + name(cert) + " expired " + Times.iso(cert.getNotAfter().toInstant()) + ")");
            } catch (CertificateNotYetValidException e) {
                return Judgement.refused(VerificationProblem.NOT_YET_VALID, whose + " is not valid " + when
                        + " (" + name(cert) + " is valid from " + Times.iso(cert.getNotBefore().toInstant()) + ")");
            }
        }
        return Judgement.refused(VerificationProblem.UNTRUSTED, "the signer's chain does not validate ("
                + validatorMessage(chain, trusted, at) + ")");
    }

    private static String validatorMessage(List<X509Certificate> chain, List<X509Certificate> trusted, Instant at) {
        try {
            List<X509Certificate> path = chain.subList(0, chain.size() - 1);
            CertPath certPath = CertificateFactory.getInstance("X.509").generateCertPath(path);
            PKIXParameters parameters = new PKIXParameters(anchors(trusted));
            parameters.setRevocationEnabled(false);
            parameters.setDate(Date.from(at));
            CertPathValidator.getInstance("PKIX").validate(certPath, parameters);
            return "no reason given";
        } catch (GeneralSecurityException | RuntimeException e) {
            return e.getMessage();
        }
    }

    private static boolean validAt(X509Certificate cert, Instant at) {
        try {
            cert.checkValidity(Date.from(at));
            return true;
        } catch (GeneralSecurityException e) {
            return false;
        }
    }

    private static Set<TrustAnchor> anchors(List<X509Certificate> trusted) {
        Set<TrustAnchor> anchors = new HashSet<>();
        for (X509Certificate root : trusted) anchors.add(new TrustAnchor(root, null));
        return anchors;
    }

    private static String name(X509Certificate cert) {
        return cert.getSubjectX500Principal().getName();
    }
}
