package com.zelk.pkcs11.api;

import java.security.GeneralSecurityException;
import java.security.KeyStore;
import java.security.cert.X509Certificate;
import java.time.Instant;
import java.util.ArrayList;
import java.util.Collection;
import java.util.List;
import java.util.Objects;
import java.util.Optional;
import javax.net.ssl.TrustManagerFactory;
import javax.net.ssl.X509TrustManager;

/**
 * How the signers of signed data are judged, as {@code openssl cms -verify} judges them: chains
 * built through the certificates inside the signature and the further untrusted certificates
 * given here, anchored in the trusted certificates; the signer's key usage (digitalSignature or
 * nonRepudiation, when the extension is present) and extended key usage (none, or
 * emailProtection among them: openssl's {@code smimesign} purpose) checked; every certificate of
 * the chain valid at the check's time: the time given with {@link #at(Instant)}, else the
 * signer's signed signing time, else now. Revocation is not looked up.
 *
 * <pre>{@code
 * Trust trust = Trust.anchors(List.of(root)).withUntrusted(List.of(intermediate));
 * Verification v = Pkcs7.verify(p7s, trust);
 * }</pre>
 */
public final class Trust {
    private final boolean checked;
    private final List<X509Certificate> anchors;
    private final List<X509Certificate> untrusted;
    private final Instant at;

    private Trust(boolean checked, List<X509Certificate> anchors, List<X509Certificate> untrusted, Instant at) {
        this.checked = checked;
        this.anchors = List.copyOf(anchors);
        this.untrusted = List.copyOf(untrusted);
        this.at = at;
    }

    /**
     * Trust in these certificates (roots, or a self-signed signer named by its own certificate).
     *
     * @param trusted the trusted certificates
     * @return the trust
     */
    public static Trust anchors(Collection<X509Certificate> trusted) {
        return new Trust(true, new ArrayList<>(Objects.requireNonNull(trusted, "trusted")), List.of(), null);
    }

    /**
     * Trust in the Java runtime's trusted roots (its default trust store).
     *
     * @return the trust
     * @throws VexoException the runtime's trust store cannot be read
     */
    public static Trust systemRoots() throws VexoException {
        try {
            TrustManagerFactory factory = TrustManagerFactory.getInstance(TrustManagerFactory.getDefaultAlgorithm());
            factory.init((KeyStore) null);
            List<X509Certificate> roots = new ArrayList<>();
            for (var manager : factory.getTrustManagers()) {
                if (manager instanceof X509TrustManager x509) roots.addAll(List.of(x509.getAcceptedIssuers()));
            }
            return anchors(roots);
        } catch (GeneralSecurityException e) {
            throw new VexoException("the Java runtime's trusted certificates cannot be read: " + e.getMessage(),
                    VexoException.NOT_CALLED, "");
        }
    }

    /**
     * No trust check: only the signatures are checked, and every signer's trust is unknown.
     *
     * @return the absence of a trust check
     */
    public static Trust notChecked() {
        return new Trust(false, List.of(), List.of(), null);
    }

    /**
     * The same trust with further certificates that chains may pass through (not trusted
     * themselves), beside those inside the signature.
     *
     * @param certificates the untrusted intermediate certificates
     * @return the new trust
     */
    public Trust withUntrusted(Collection<X509Certificate> certificates) {
        List<X509Certificate> all = new ArrayList<>(untrusted);
        all.addAll(Objects.requireNonNull(certificates, "certificates"));
        return new Trust(checked, anchors, all, at);
    }

    /**
     * The same trust with validity checked at this time rather than at the signing time or now.
     *
     * @param time the time of the check
     * @return the new trust
     */
    public Trust at(Instant time) {
        return new Trust(checked, anchors, untrusted, Objects.requireNonNull(time, "time"));
    }

    /**
     * Whether signers are judged at all.
     *
     * @return false for {@link #notChecked()}
     */
    public boolean checked() {
        return checked;
    }

    /**
     * The trusted certificates.
     *
     * @return the anchors
     */
    public List<X509Certificate> trusted() {
        return anchors;
    }

    /**
     * The further untrusted certificates chains may pass through.
     *
     * @return the certificates
     */
    public List<X509Certificate> untrusted() {
        return untrusted;
    }

    /**
     * The time validity is checked at, when one was given.
     *
     * @return the time, or empty for the signing time or now
     */
    public Optional<Instant> time() {
        return Optional.ofNullable(at);
    }
}
