package vexo.api.tests;

import java.math.BigInteger;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.KeyPair;
import java.security.KeyPairGenerator;
import java.security.PrivateKey;
import java.security.cert.X509Certificate;
import java.security.spec.ECGenParameterSpec;
import java.time.Instant;
import java.time.temporal.ChronoUnit;
import java.util.Base64;
import java.util.Date;
import org.bouncycastle.asn1.x500.X500Name;
import org.bouncycastle.asn1.x509.BasicConstraints;
import org.bouncycastle.asn1.x509.ExtendedKeyUsage;
import org.bouncycastle.asn1.x509.Extension;
import org.bouncycastle.asn1.x509.KeyPurposeId;
import org.bouncycastle.asn1.x509.KeyUsage;
import org.bouncycastle.cert.X509v3CertificateBuilder;
import org.bouncycastle.cert.jcajce.JcaX509CertificateConverter;
import org.bouncycastle.cert.jcajce.JcaX509v3CertificateBuilder;
import org.bouncycastle.operator.jcajce.JcaContentSignerBuilder;

/**
 * A small PKI made at test time in a folder: a root, an intermediate and its leaf, signers issued
 * by the root directly (a second leaf, one with emailProtection, an expired one, one not yet valid,
 * a keyEncipherment-only one, one whose extended key usage is only anyExtendedKeyUsage, an EC one),
 * and a root that trusts none of them. Each certificate is NAME.pem, each key NAME.key (PKCS#8 PEM).
 */
final class TrustPki {
    static final Instant LONG_AGO = Instant.parse("2000-01-01T00:00:00Z");
    static final Instant FAR_AHEAD = Instant.parse("2099-12-31T00:00:00Z");
    /** The validity of the expired signer: 2010 to 2012. */
    static final Instant EXPIRED_FROM = Instant.parse("2010-01-01T00:00:00Z");
    static final Instant EXPIRED_UNTIL = Instant.parse("2012-01-01T00:00:00Z");

    final Path dir;
    private long serial = 1;

    TrustPki(Path dir) throws Exception {
        this.dir = dir;
        Instant now = Instant.now();
        KeyPair root = make("root", null, null, LONG_AGO, FAR_AHEAD, true, KeyUsage.keyCertSign | KeyUsage.cRLSign);
        make("other-root", null, null, LONG_AGO, FAR_AHEAD, true, KeyUsage.keyCertSign | KeyUsage.cRLSign);
        KeyPair inter = make("inter", "root", root, LONG_AGO, FAR_AHEAD, true, KeyUsage.keyCertSign | KeyUsage.cRLSign);
        int signing = KeyUsage.digitalSignature | KeyUsage.nonRepudiation;
        make("leaf", "inter", inter, LONG_AGO, FAR_AHEAD, false, signing);
        make("leaf2", "root", root, LONG_AGO, FAR_AHEAD, false, KeyUsage.digitalSignature);
        make("email", "root", root, LONG_AGO, FAR_AHEAD, false, KeyUsage.digitalSignature,
                KeyPurposeId.id_kp_emailProtection, KeyPurposeId.id_kp_clientAuth);
        make("expired", "root", root, EXPIRED_FROM, EXPIRED_UNTIL, false, signing);
        make("future", "root", root, now.plus(365, ChronoUnit.DAYS), FAR_AHEAD, false, signing);
        make("kenc", "root", root, LONG_AGO, FAR_AHEAD, false, KeyUsage.keyEncipherment);
        make("anyeku", "root", root, LONG_AGO, FAR_AHEAD, false, KeyUsage.digitalSignature,
                KeyPurposeId.anyExtendedKeyUsage);
        KeyPairGenerator ec = KeyPairGenerator.getInstance("EC");
        ec.initialize(new ECGenParameterSpec("secp256r1"));
        issue("ec", ec.generateKeyPair(), "root", root, LONG_AGO, FAR_AHEAD, false, KeyUsage.digitalSignature);
    }

    Path pem(String name) {
        return dir.resolve(name + ".pem");
    }

    Path key(String name) {
        return dir.resolve(name + ".key");
    }

    X509Certificate certificate(String name) throws Exception {
        return Fixtures.certificate(pem(name));
    }

    private KeyPair make(String name, String issuer, KeyPair issuerKeys, Instant from, Instant until, boolean ca,
            int keyUsage, KeyPurposeId... extendedKeyUsage) throws Exception {
        KeyPairGenerator rsa = KeyPairGenerator.getInstance("RSA");
        rsa.initialize(2048);
        KeyPair keys = rsa.generateKeyPair();
        issue(name, keys, issuer, issuerKeys, from, until, ca, keyUsage, extendedKeyUsage);
        return keys;
    }

    private void issue(String name, KeyPair keys, String issuer, KeyPair issuerKeys, Instant from, Instant until,
            boolean ca, int keyUsage, KeyPurposeId... extendedKeyUsage) throws Exception {
        X500Name subject = new X500Name("C=XX,O=Vexo Trust Test,CN=" + name);
        X500Name issuerName = issuer == null ? subject : new X500Name("C=XX,O=Vexo Trust Test,CN=" + issuer);
        PrivateKey signingKey = issuerKeys == null ? keys.getPrivate() : issuerKeys.getPrivate();
        X509v3CertificateBuilder builder = new JcaX509v3CertificateBuilder(issuerName, BigInteger.valueOf(serial++),
                Date.from(from), Date.from(until), subject, keys.getPublic());
        if (ca) builder.addExtension(Extension.basicConstraints, true, new BasicConstraints(true));
        builder.addExtension(Extension.keyUsage, true, new KeyUsage(keyUsage));
        if (extendedKeyUsage.length > 0) {
            builder.addExtension(Extension.extendedKeyUsage, false, new ExtendedKeyUsage(extendedKeyUsage));
        }
        X509Certificate cert = new JcaX509CertificateConverter()
                .getCertificate(builder.build(new JcaContentSignerBuilder("SHA256withRSA").build(signingKey)));
        Files.write(pem(name), Fixtures.pem("CERTIFICATE", cert.getEncoded()));
        String body = Base64.getMimeEncoder(64, new byte[] {'\n'}).encodeToString(keys.getPrivate().getEncoded());
        Files.writeString(key(name), "-----BEGIN PRIVATE KEY-----\n" + body + "\n-----END PRIVATE KEY-----\n",
                StandardCharsets.US_ASCII);
    }

    /** The leaf's key and certificate with the intermediate, as the PKCS#12 file leaf.p12 under a password. */
    Path leafP12(String password) throws Exception {
        Fixtures.openssl(dir, "pkcs12", "-export", "-in", "leaf.pem", "-inkey", "leaf.key", "-certfile", "inter.pem",
                "-passout", "pass:" + password, "-out", "leaf.p12");
        return dir.resolve("leaf.p12");
    }

    /** The exit status of an openssl command run in the folder. */
    int opensslExit(String... args) throws Exception {
        java.util.List<String> command = new java.util.ArrayList<>(java.util.List.of("openssl"));
        command.addAll(java.util.List.of(args));
        Process process = new ProcessBuilder(command).directory(dir.toFile()).redirectErrorStream(true)
                .redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
        return process.waitFor();
    }
}
