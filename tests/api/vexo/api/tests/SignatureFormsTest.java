package vexo.api.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.zelk.pkcs11.api.BadInputException;
import com.zelk.pkcs11.api.CertificateDetails;
import com.zelk.pkcs11.api.CertificateKind;
import com.zelk.pkcs11.api.Pkcs7;
import com.zelk.pkcs11.api.SignatureForm;
import com.zelk.pkcs11.api.SignerResult;
import com.zelk.pkcs11.api.SoftwareToken;
import com.zelk.pkcs11.api.Trust;
import com.zelk.pkcs11.api.Verification;
import com.zelk.pkcs11.api.VerificationProblem;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.MessageDigest;
import java.security.cert.X509Certificate;
import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.bouncycastle.asn1.cms.AttributeTable;
import org.bouncycastle.asn1.cms.CMSAttributes;
import org.bouncycastle.asn1.ess.SigningCertificateV2;
import org.bouncycastle.asn1.pkcs.PKCSObjectIdentifiers;
import org.bouncycastle.cert.X509CertificateHolder;
import org.bouncycastle.cms.CMSProcessableByteArray;
import org.bouncycastle.cms.CMSSignedData;
import org.bouncycastle.cms.SignerInformation;
import org.bouncycastle.cms.jcajce.JcaSimpleSignerInfoVerifierBuilder;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The signature forms of the API on a PKCS#12 token (detached, CAdES-BES attributes, the file's
 * chain), checked by openssl cms -verify and BouncyCastle, and Pkcs7.verify's per-signer results.
 */
class SignatureFormsTest {
    static final String PASSWORD = "forms-pass";
    static final byte[] DATA = "form data\0with a zero byte\n".getBytes();

    @TempDir
    static Path dir;

    static TrustPki pki;
    static Path p12;

    @BeforeAll
    static void makeToken() throws Exception {
        pki = new TrustPki(dir);
        p12 = pki.leafP12(PASSWORD);
    }

    static byte[] sign(SignatureForm form) throws Exception {
        try (SoftwareToken token = new SoftwareToken(p12)) {
            token.login(PASSWORD.toCharArray());
            return token.sign(DATA, form);
        }
    }

    static Stream<Arguments> forms() {
        List<Arguments> forms = new ArrayList<>();
        for (boolean detached : new boolean[] {false, true}) {
            for (boolean attributes : new boolean[] {false, true}) {
                for (boolean chain : new boolean[] {false, true}) {
                    forms.add(Arguments.of(new SignatureForm(detached, attributes, chain)));
                }
            }
        }
        return forms.stream();
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("forms")
    void everyFormIsAcceptedByOpensslBouncyCastleAndOurVerification(SignatureForm form) throws Exception {
        byte[] signed = sign(form);
        Path file = Files.write(dir.resolve("signed-" + form.hashCode() + ".p7s"), signed);
        Path content = Files.write(dir.resolve("content.bin"), DATA);
        X509Certificate leaf = pki.certificate("leaf");

        // Without the chain inside, openssl 3.0's cms needs the intermediate among its trusted certificates.
        Path caFile = form.includeChain() ? pki.pem("root") : Files.writeString(dir.resolve("root-inter.pem"),
                Files.readString(pki.pem("root")) + Files.readString(pki.pem("inter")));
        List<String> args = new ArrayList<>(List.of("cms", "-verify", "-binary", "-inform", "DER", "-in",
                file.toString(), "-CAfile", caFile.toString(), "-out", dir.resolve("out.bin").toString()));
        if (form.detached()) args.addAll(List.of("-content", content.toString()));
        Fixtures.openssl(dir, args.toArray(String[]::new));
        assertArrayEquals(DATA, Files.readAllBytes(dir.resolve("out.bin")));

        CMSSignedData cms = form.detached() ? new CMSSignedData(new CMSProcessableByteArray(DATA), signed)
                : new CMSSignedData(signed);
        assertEquals(form.detached(), cms.getSignedContent() == null || cms.isDetachedSignature());
        assertEquals(form.includeChain() ? 2 : 1, cms.getCertificates().getMatches(null).size());
        SignerInformation signer = cms.getSignerInfos().getSigners().iterator().next();
        assertTrue(signer.verify(new JcaSimpleSignerInfoVerifierBuilder().build(leaf)));
        AttributeTable attributes = signer.getSignedAttributes();
        if (form.signedAttributes()) {
            // The CAdES-BES set and nothing more.
            assertEquals(4, attributes.size());
            assertNotNull(attributes.get(CMSAttributes.contentType));
            assertNotNull(attributes.get(CMSAttributes.messageDigest));
            assertNotNull(attributes.get(CMSAttributes.signingTime));
            SigningCertificateV2 essCert = SigningCertificateV2.getInstance(
                    attributes.get(PKCSObjectIdentifiers.id_aa_signingCertificateV2).getAttrValues().getObjectAt(0));
            byte[] hash = MessageDigest.getInstance("SHA-256").digest(leaf.getEncoded());
            assertArrayEquals(hash, essCert.getCerts()[0].getCertHash());
            assertEquals(new X509CertificateHolder(leaf.getEncoded()).getSerialNumber(),
                    essCert.getCerts()[0].getIssuerSerial().getSerial().getValue());
        } else {
            assertNull(attributes);
        }

        Trust trust = Trust.anchors(List.of(pki.certificate("root")))
                .withUntrusted(form.includeChain() ? List.of() : List.of(pki.certificate("inter")));
        Verification verified = form.detached() ? Pkcs7.verifyDetached(signed, DATA, trust) : Pkcs7.verify(signed, trust);
        assertTrue(verified.accepted(), verified::toString);
        assertArrayEquals(DATA, verified.content().orElseThrow());
        SignerResult result = verified.signers().get(0);
        assertEquals(leaf, result.certificate().orElseThrow());
        assertEquals(form.signedAttributes(), result.signingTime().isPresent());
        if (form.detached()) {
            Verification fromFile = Pkcs7.verifyDetached(signed, content, trust);
            assertTrue(fromFile.accepted(), fromFile::toString);
            assertTrue(fromFile.content().isEmpty());
        }
    }

    @Test
    void theDefaultFormIsTheSpecifiedSignatureByteForByte() throws Exception {
        try (SoftwareToken token = new SoftwareToken(p12)) {
            token.login(PASSWORD.toCharArray());
            assertArrayEquals(token.sign(DATA), token.sign(DATA, SignatureForm.DEFAULT));
            Path file = Files.write(dir.resolve("default.bin"), DATA);
            assertArrayEquals(token.signFile(file), token.signFile(file, SignatureForm.DEFAULT));
        }
    }

    @Test
    void perSignerResultsOfTwoSignersAndTheTrustProblemsOfEach() throws Exception {
        Path signed = dir.resolve("two.p7s");
        Files.write(dir.resolve("two.bin"), DATA);
        Fixtures.openssl(dir, "cms", "-sign", "-binary", "-nodetach", "-in", "two.bin", "-signer", "leaf2.pem",
                "-inkey", "leaf2.key", "-signer", "expired.pem", "-inkey", "expired.key", "-outform", "DER", "-out",
                signed.toString());
        Verification verified = Pkcs7.verify(Files.readAllBytes(signed),
                Trust.anchors(List.of(pki.certificate("root"))));
        assertTrue(verified.signatureValid());
        assertEquals(false, verified.trusted().orElseThrow());
        assertEquals(VerificationProblem.EXPIRED, verified.problem().orElseThrow());
        assertTrue(verified.reason().orElseThrow().startsWith("signer 2: the signer's certificate is not valid"),
                verified::toString);
        assertTrue(verified.content().isPresent());
        assertEquals(2, verified.signers().size());
        SignerResult first = verified.signers().get(0);
        assertTrue(first.accepted());
        assertEquals(true, first.trusted().orElseThrow());
        assertEquals(first.signingTime(), first.checkedAt());
        assertEquals("C=XX,O=Vexo Trust Test,CN=leaf2", first.subject());
        SignerResult second = verified.signers().get(1);
        assertTrue(second.signatureValid());
        assertEquals(VerificationProblem.EXPIRED, second.problem().orElseThrow());
        assertEquals(2, verified.certificates().size());

        Verification unchecked = Pkcs7.verify(Files.readAllBytes(signed), Trust.notChecked());
        assertTrue(unchecked.accepted());
        assertTrue(unchecked.trusted().isEmpty());
        assertTrue(unchecked.signers().get(1).trusted().isEmpty());

        Verification later = Pkcs7.verify(Files.readAllBytes(signed),
                Trust.anchors(List.of(pki.certificate("root"))).at(Instant.parse("2011-01-01T00:00:00Z")));
        assertTrue(later.accepted(), later::toString);
    }

    @Test
    void refusalsOfTheInput() throws Exception {
        Trust trust = Trust.notChecked();
        assertThrows(BadInputException.class, () -> Pkcs7.verify(new byte[] {0x30, 0x03, 0x02, 0x01, 0x01}, trust));
        byte[] attached = sign(new SignatureForm(false, true, false));
        BadInputException twice = assertThrows(BadInputException.class,
                () -> Pkcs7.verifyDetached(attached, DATA, trust));
        assertEquals("the signed data holds its own content: give no other", twice.libraryMessage());
        byte[] detached = sign(new SignatureForm(true, true, false));
        assertThrows(BadInputException.class, () -> Pkcs7.verifyDetached(detached, dir.resolve("missing.bin"), trust));
        Verification other = Pkcs7.verifyDetached(detached, "other content".getBytes(), trust);
        assertFalse(other.signatureValid());
        assertEquals(VerificationProblem.BAD_SIGNATURE, other.problem().orElseThrow());
        assertEquals("the signed message digest does not match the content", other.reason().orElseThrow());
        assertTrue(other.content().isEmpty());
    }

    @Test
    void validityInstantsAgreeWithTheCertificate() throws Exception {
        try (SoftwareToken token = new SoftwareToken(p12)) {
            token.login(PASSWORD.toCharArray());
            CertificateDetails details = token.selectCertificate(CertificateKind.SIGNING);
            assertEquals(details.certificate().getNotBefore().toInstant(), details.validFrom());
            assertEquals(details.certificate().getNotAfter().toInstant(), details.validUntil());
        }
    }

}
