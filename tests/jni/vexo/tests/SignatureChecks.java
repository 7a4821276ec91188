package vexo.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.zelk.pkcs11.intf.jni.lib;
import java.util.Base64;
import java.util.Collection;
import org.bouncycastle.asn1.nist.NISTObjectIdentifiers;
import org.bouncycastle.cert.X509CertificateHolder;
import org.bouncycastle.cms.CMSSignedData;
import org.bouncycastle.cms.SignerInformation;
import org.bouncycastle.cms.jcajce.JcaSimpleSignerInfoVerifierBuilder;

/** Checks of the library's signatures by BouncyCastle as a peer, and by the library's own verification. */
final class SignatureChecks {
    private SignatureChecks() {}

    /**
     * The base64 signature text carries exactly the content, attached, with one SHA-256 signer
     * without signed attributes whose certificate (the given base64 text) is included and verifies it.
     */
    static void assertSignedBy(byte[] signatureText, byte[] content, byte[] certText) throws Exception {
        CMSSignedData signed = new CMSSignedData(Base64.getDecoder().decode(signatureText));
        assertArrayEquals(content, (byte[]) signed.getSignedContent().getContent());
        Collection<SignerInformation> signers = signed.getSignerInfos().getSigners();
        assertEquals(1, signers.size());
        SignerInformation signer = signers.iterator().next();
        assertEquals(NISTObjectIdentifiers.id_sha256.getId(), signer.getDigestAlgOID());
        assertNull(signer.getSignedAttributes());

        @SuppressWarnings("unchecked")
        Collection<X509CertificateHolder> certs = signed.getCertificates().getMatches(signer.getSID());
        assertEquals(1, certs.size());
        X509CertificateHolder cert = certs.iterator().next();
        assertArrayEquals(Base64.getDecoder().decode(certText), cert.getEncoded());
        assertTrue(signer.verify(new JcaSimpleSignerInfoVerifierBuilder().build(cert)));

        assertEquals(0, lib.jniVerifyPKCS7(signatureText, signatureText.length));
        assertArrayEquals(Base64.getEncoder().encode(content), lib.jniGetVerifiedContent());
        assertArrayEquals(certText, lib.jniGetVerifiedCertB64());
    }
}
