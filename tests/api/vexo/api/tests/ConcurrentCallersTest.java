package vexo.api.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import com.zelk.pkcs11.api.Digest;
import com.zelk.pkcs11.api.Pkcs7;
import com.zelk.pkcs11.api.VerifiedData;
import java.security.MessageDigest;
import java.security.PrivateKey;
import java.security.SecureRandom;
import java.security.cert.X509Certificate;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Callable;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import org.bouncycastle.cert.jcajce.JcaCertStore;
import org.bouncycastle.cms.CMSEnvelopedData;
import org.bouncycastle.cms.CMSProcessableByteArray;
import org.bouncycastle.cms.CMSSignedDataGenerator;
import org.bouncycastle.cms.RecipientInformation;
import org.bouncycastle.cms.jcajce.JcaSignerInfoGeneratorBuilder;
import org.bouncycastle.cms.jcajce.JceKeyTransEnvelopedRecipient;
import org.bouncycastle.operator.jcajce.JcaContentSignerBuilder;
import org.bouncycastle.operator.jcajce.JcaDigestCalculatorProviderBuilder;
import org.junit.jupiter.api.Test;

/**
 * Eight threads hash, verify and envelope through the API at once, each with inputs of its own:
 * every caller gets exactly the result of its own input, never another thread's.
 */
class ConcurrentCallersTest {
    static final int THREADS = 8;
    static final int ROUNDS = 60;

    /** Signed data made by BouncyCastle over a thread's own content, with the fixtures' signer. */
    static byte[] signedBy(X509Certificate cert, PrivateKey key, byte[] content) throws Exception {
        CMSSignedDataGenerator generator = new CMSSignedDataGenerator();
        JcaSignerInfoGeneratorBuilder signerInfo =
                new JcaSignerInfoGeneratorBuilder(new JcaDigestCalculatorProviderBuilder().build());
        generator.addSignerInfoGenerator(
                signerInfo.build(new JcaContentSignerBuilder("SHA256withRSA").build(key), cert));
        generator.addCertificates(new JcaCertStore(List.of(cert)));
        return generator.generate(new CMSProcessableByteArray(content), true).getEncoded();
    }

    @Test
    void everyCallerGetsItsOwnResults() throws Exception {
        X509Certificate cert = Fixtures.certificate(Fixtures.cert("signer.pem"));
        PrivateKey key = Fixtures.rsaKey(Fixtures.cert("signer.key"));
        X509Certificate other = Fixtures.certificate(Fixtures.cert("expired.pem"));
        PrivateKey otherKey = Fixtures.rsaKey(Fixtures.cert("expired.key"));

        ExecutorService pool = Executors.newFixedThreadPool(THREADS);
        try {
            List<Future<Integer>> results = new ArrayList<>();
            for (int t = 0; t < THREADS; t++) {
                final int thread = t;
                // Half the threads sign with the other certificate, so that signer texts differ too.
                X509Certificate signer = thread % 2 == 0 ? cert : other;
                PrivateKey signerKey = thread % 2 == 0 ? key : otherKey;
                Callable<Integer> work = () -> {
                    SecureRandom random = new SecureRandom();
                    MessageDigest sha1 = MessageDigest.getInstance("SHA-1");
                    for (int round = 0; round < ROUNDS; round++) {
                        byte[] data = new byte[1 + random.nextInt(3000)];
                        random.nextBytes(data);
                        data[0] = (byte) thread;

                        assertArrayEquals(sha1.digest(data), Digest.sha1(data));

                        VerifiedData verified = Pkcs7.verify(signedBy(signer, signerKey, data));
                        assertArrayEquals(data, verified.content());
                        assertEquals(signer, verified.signer().certificate());
                        assertEquals(signer.getSerialNumber().toString(16).toUpperCase(),
                                verified.signer().serial().replaceFirst("^0+(?=.)", ""));

                        CMSEnvelopedData enveloped = new CMSEnvelopedData(Pkcs7.envelope(cert, data));
                        RecipientInformation recipient =
                                enveloped.getRecipientInfos().getRecipients().iterator().next();
                        assertArrayEquals(data, recipient.getContent(new JceKeyTransEnvelopedRecipient(key)));
                    }
                    return thread;
                };
                results.add(pool.submit(work));
            }
            for (int t = 0; t < THREADS; t++) assertEquals(t, results.get(t).get());
        } finally {
            pool.shutdownNow();
        }
    }
}
