package bench;

import java.io.BufferedInputStream;
import java.io.BufferedOutputStream;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.KeyStore;
import java.security.PrivateKey;
import java.security.cert.X509Certificate;
import java.util.List;
import org.bouncycastle.cert.X509CertificateHolder;
import org.bouncycastle.cert.jcajce.JcaCertStore;
import org.bouncycastle.cms.CMSSignedDataParser;
import org.bouncycastle.cms.CMSSignedDataStreamGenerator;
import org.bouncycastle.cms.SignerInformation;
import org.bouncycastle.cms.jcajce.JcaSignerInfoGeneratorBuilder;
import org.bouncycastle.cms.jcajce.JcaSimpleSignerInfoVerifierBuilder;
import org.bouncycastle.operator.jcajce.JcaContentSignerBuilder;
import org.bouncycastle.operator.jcajce.JcaDigestCalculatorProviderBuilder;
import org.bouncycastle.util.Store;

/**
 * BouncyCastle's streaming CMS, the peer of the tool's file signing and verification, run as a
 * process of its own by bench/stream.sh (wall time and peak RSS of the whole process):
 *
 * <pre>
 *   sign P12 PASSWORD IN OUT    CMSSignedDataStreamGenerator, SHA256withRSA, the content inside
 *   verify SIGNATURE OUT        CMSSignedDataParser: the content written out, then every signer
 *                               checked against its certificate (no chain check)
 * </pre>
 */
public final class BcStream {
    private BcStream() {}

    static final int BLOCK = 1 << 16;

    static void copy(InputStream in, OutputStream out) throws Exception {
        byte[] block = new byte[BLOCK];
        for (int n; (n = in.read(block)) > 0;) out.write(block, 0, n);
    }

    static void sign(Path p12, char[] password, Path in, Path out) throws Exception {
        KeyStore store = KeyStore.getInstance("PKCS12");
        try (InputStream file = Files.newInputStream(p12)) {
            store.load(file, password);
        }
        String alias = store.aliases().nextElement();
        PrivateKey key = (PrivateKey) store.getKey(alias, password);
        X509Certificate cert = (X509Certificate) store.getCertificate(alias);
        CMSSignedDataStreamGenerator generator = new CMSSignedDataStreamGenerator();
        generator.addSignerInfoGenerator(new JcaSignerInfoGeneratorBuilder(new JcaDigestCalculatorProviderBuilder().build())
                .build(new JcaContentSignerBuilder("SHA256withRSA").build(key), cert));
        generator.addCertificates(new JcaCertStore(List.of(cert)));
        try (OutputStream target = new BufferedOutputStream(Files.newOutputStream(out), BLOCK);
                OutputStream signed = generator.open(target, true);
                InputStream content = Files.newInputStream(in)) {
            copy(content, signed);
        }
    }

    static void verify(Path signature, Path out) throws Exception {
        try (InputStream in = new BufferedInputStream(Files.newInputStream(signature), BLOCK)) {
            CMSSignedDataParser parser = new CMSSignedDataParser(new JcaDigestCalculatorProviderBuilder().build(), in);
            try (InputStream content = parser.getSignedContent().getContentStream();
                    OutputStream target = Files.newOutputStream(out)) {
                copy(content, target);
            }
            @SuppressWarnings("unchecked")
            Store<X509CertificateHolder> certs = parser.getCertificates();
            for (SignerInformation signer : parser.getSignerInfos().getSigners()) {
                X509CertificateHolder holder = (X509CertificateHolder) certs.getMatches(signer.getSID()).iterator().next();
                if (!signer.verify(new JcaSimpleSignerInfoVerifierBuilder().build(holder)))
                    throw new IllegalStateException("signature not verified");
            }
        }
    }

    public static void main(String[] args) throws Exception {
        switch (args[0]) {
            case "sign" -> sign(Path.of(args[1]), args[2].toCharArray(), Path.of(args[3]), Path.of(args[4]));
            case "verify" -> verify(Path.of(args[1]), Path.of(args[2]));
            default -> throw new IllegalArgumentException("mode: sign or verify");
        }
    }
}
