package vexo.api.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.security.PrivateKey;
import java.security.cert.X509Certificate;
import java.time.Instant;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Date;
import java.util.List;
import java.util.stream.Stream;
import org.bouncycastle.asn1.ASN1EncodableVector;
import org.bouncycastle.asn1.cms.Attribute;
import org.bouncycastle.asn1.cms.AttributeTable;
import org.bouncycastle.asn1.cms.CMSAttributes;
import org.bouncycastle.asn1.cms.Time;
import org.bouncycastle.asn1.DERSet;
import org.bouncycastle.cert.jcajce.JcaCertStore;
import org.bouncycastle.cms.CMSProcessableByteArray;
import org.bouncycastle.cms.CMSSignedDataGenerator;
import org.bouncycastle.cms.DefaultSignedAttributeTableGenerator;
import org.bouncycastle.cms.jcajce.JcaSignerInfoGeneratorBuilder;
import org.bouncycastle.operator.jcajce.JcaContentSignerBuilder;
import org.bouncycastle.operator.jcajce.JcaDigestCalculatorProviderBuilder;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * vexo verify against the signatures other tools make every day, and against our own: each row
 * is one signature with the trust options, the exit status, problem and reason the tool must give,
 * and the verdict of openssl cms -verify with the same options, which must agree unless the row
 * says where vexo differs.
 */
class VerificationTableTest {
    static final String PASSWORD = "chain-pass";

    @TempDir
    static Path dir;

    static TrustPki pki;
    static Path data;

    @BeforeAll
    static void makeSignatures() throws Exception {
        pki = new TrustPki(dir);
        data = Files.write(dir.resolve("data.bin"), "signed bytes\0and more\n".getBytes());
        opensslSign("attached", "leaf", "-nodetach", "-certfile", "inter.pem");
        opensslSign("no-inter", "leaf", "-nodetach");
        opensslSign("detached", "leaf", "-certfile", "inter.pem");
        Fixtures.openssl(dir, "cms", "-sign", "-binary", "-nodetach", "-in", "data.bin", "-signer", "leaf2.pem",
                "-inkey", "leaf2.key", "-signer", "email.pem", "-inkey", "email.key", "-outform", "DER", "-out",
                "two-signers.p7s");
        opensslSign("pss", "leaf2", "-nodetach", "-keyopt", "rsa_padding_mode:pss");
        opensslSign("pss-noattr", "leaf2", "-nodetach", "-noattr", "-keyopt", "rsa_padding_mode:pss");
        opensslSign("noattr", "leaf2", "-nodetach", "-noattr");
        for (String signer : List.of("expired", "future", "kenc", "anyeku", "ec", "email")) {
            opensslSign(signer, signer, "-nodetach");
        }
        byte[] tampered = Files.readAllBytes(dir.resolve("noattr.p7s"));
        byte[] content = Files.readAllBytes(data);
        for (int i = 0; i + content.length <= tampered.length; i++) {
            if (Arrays.equals(tampered, i, i + content.length, content, 0, content.length)) {
                tampered[i] ^= 1;
                break;
            }
        }
        Files.write(dir.resolve("tampered.p7s"), tampered);
        bouncyCastleSign("bc", "leaf2", null);
        // Signed in 2011, while the expired signer was valid: its signed signing time says so.
        bouncyCastleSign("bc-expired-2011", "expired", Instant.parse("2011-06-01T00:00:00Z"));

        pki.leafP12(PASSWORD);
        oursSign("ours-default");
        oursSign("ours-chain", "--chain");
        oursSign("ours-cades-detached", "--attributes", "--detached", "--chain");
        oursSign("ours-cades", "--attributes");
    }

    static void opensslSign(String name, String signer, String... options) throws Exception {
        List<String> args = new ArrayList<>(List.of("cms", "-sign", "-binary", "-in", "data.bin", "-signer",
                signer + ".pem", "-inkey", signer + ".key", "-outform", "DER", "-out", name + ".p7s"));
        args.addAll(List.of(options));
        Fixtures.openssl(dir, args.toArray(String[]::new));
    }

    static void bouncyCastleSign(String name, String signer, Instant signingTime) throws Exception {
        X509Certificate cert = pki.certificate(signer);
        PrivateKey key = Fixtures.rsaKey(pki.key(signer));
        JcaSignerInfoGeneratorBuilder info = new JcaSignerInfoGeneratorBuilder(
                new JcaDigestCalculatorProviderBuilder().build());
        if (signingTime != null) {
            ASN1EncodableVector attributes = new ASN1EncodableVector();
            attributes.add(new Attribute(CMSAttributes.signingTime, new DERSet(new Time(Date.from(signingTime)))));
            info.setSignedAttributeGenerator(new DefaultSignedAttributeTableGenerator(new AttributeTable(attributes)));
        }
        CMSSignedDataGenerator generator = new CMSSignedDataGenerator();
        generator.addSignerInfoGenerator(info.build(new JcaContentSignerBuilder("SHA256withRSA").build(key), cert));
        generator.addCertificates(new JcaCertStore(List.of(cert)));
        byte[] der = generator.generate(new CMSProcessableByteArray(Files.readAllBytes(data)), true).getEncoded();
        Files.write(dir.resolve(name + ".p7s"), der);
    }

    static void oursSign(String name, String... options) throws Exception {
        List<String> args = new ArrayList<>(List.of("sign", "--p12", "leaf.p12", "--pin-source", "env:P12_PASSWORD",
                "-o", name + ".p7s"));
        args.addAll(List.of(options));
        args.add("data.bin");
        Tool.Result result = new Tool.Run(dir).env("P12_PASSWORD", PASSWORD).run(args.toArray(String[]::new));
        assertEquals(0, result.exit(), result::describe);
    }

    /** How openssl's verdict relates to the tool's. */
    enum Openssl { AGREES, ACCEPTS_VEXO_REFUSES, REFUSES_VEXO_ACCEPTS }

    static Arguments row(String signature, List<String> options, int exit, String problem, String reason,
            Openssl openssl) {
        return Arguments.of(signature, options, exit, problem, reason, openssl);
    }

    static Stream<Arguments> table() {
        List<String> root = List.of("--CAfile", "root.pem");
        List<String> rootAndInter = List.of("--CAfile", "root.pem", "--untrusted", "inter.pem");
        List<String> withContent = List.of("--CAfile", "root.pem", "--content", "data.bin");
        Openssl agrees = Openssl.AGREES;
        return Stream.of(
                row("attached", root, 0, null, null, agrees),
                row("no-inter", root, 7, "untrusted", "does not lead to a trusted certificate (CN=leaf", agrees),
                row("no-inter", rootAndInter, 0, null, null, agrees),
                row("detached", root, 7, "content missing", "detached signature: give the content", agrees),
                row("detached", withContent, 0, null, null, agrees),
                row("two-signers", root, 0, null, null, agrees),
                row("pss", root, 0, null, null, agrees),
                row("pss-noattr", root, 0, null, null, agrees),
                row("noattr", root, 0, null, null, agrees),
                row("email", root, 0, null, null, agrees),
                row("expired", root, 7, "expired", "the signer's certificate is not valid at its signing time", agrees),
                row("expired", List.of("--CAfile", "root.pem", "--attime", "2011-06-01T08:00:00+08:00"), 0, null, null,
                        agrees),
                row("future", root, 7, "not yet valid", "(CN=future,O=Vexo Trust Test,C=XX is valid from", agrees),
                row("kenc", root, 7, "wrong purpose", "allows neither digitalSignature nor nonRepudiation", agrees),
                row("anyeku", root, 7, "wrong purpose", "does not include emailProtection", agrees),
                row("ec", root, 7, "unsupported form", "unsupported signature algorithm ecdsa-with-SHA256",
                        Openssl.ACCEPTS_VEXO_REFUSES),
                row("tampered", root, 7, "bad signature", "the signature does not match the content", agrees),
                row("attached", List.of("--CAfile", "other-root.pem"), 7, "untrusted", "does not lead", agrees),
                row("attached", List.of("--noverify"), 0, null, null, agrees),
                row("tampered", List.of("--noverify"), 7, "bad signature", "does not match the content", agrees),
                row("bc", root, 0, null, null, agrees),
                row("bc-expired-2011", root, 0, null, null, Openssl.REFUSES_VEXO_ACCEPTS),
                row("bc-expired-2011", List.of("--CAfile", "root.pem", "--attime", "2026-01-01T00:00:00Z"), 7,
                        "expired", "is not valid at 2026-01-01T00:00:00Z", agrees),
                row("ours-default", root, 7, "untrusted", "does not lead", agrees),
                row("ours-default", rootAndInter, 0, null, null, agrees),
                row("ours-chain", root, 0, null, null, agrees),
                row("ours-cades", rootAndInter, 0, null, null, agrees),
                row("ours-cades-detached", withContent, 0, null, null, agrees),
                row("ours-cades-detached", root, 7, "content missing", "give the content", agrees));
    }

    /**
     * openssl cms -verify with the options the tool was given. openssl 3.0's cms command takes no
     * untrusted intermediates (its -certfile only finds signers), so an --untrusted file joins the
     * CAfile there.
     */
    static int opensslVerdict(String signature, List<String> options) throws Exception {
        List<String> args = new ArrayList<>(List.of("cms", "-verify", "-binary", "-inform", "DER", "-in",
                signature + ".p7s", "-out", "/dev/null"));
        StringBuilder caFile = new StringBuilder();
        for (int i = 0; i < options.size(); i++) {
            String option = options.get(i);
            switch (option) {
                case "--CAfile", "--untrusted" -> caFile.append(Files.readString(dir.resolve(options.get(++i))));
                case "--content" -> args.addAll(List.of("-content", options.get(++i)));
                case "--noverify" -> args.add("-noverify");
                case "--attime" -> args.addAll(List.of("-attime",
                        Long.toString(java.time.OffsetDateTime.parse(options.get(++i)).toEpochSecond())));
                default -> throw new AssertionError(option);
            }
        }
        if (caFile.length() > 0) {
            Path joined = Files.writeString(Files.createTempFile(dir, "ca", ".pem"), caFile);
            args.addAll(List.of("-CAfile", joined.toString()));
        }
        return pki.opensslExit(args.toArray(String[]::new));
    }

    @ParameterizedTest(name = "{0} {1}: exit {2} ({3})")
    @MethodSource("table")
    void verdictReasonAndExitAgreeWithOpenssl(String signature, List<String> options, int exit, String problem,
            String reason, Openssl openssl) throws Exception {
        List<String> args = new ArrayList<>(List.of("verify", "--format", "json"));
        args.addAll(options);
        args.add(signature + ".p7s");
        Tool.Result result = new Tool.Run(dir).run(args.toArray(String[]::new));
        assertEquals(exit, result.exit(), result::describe);
        String json = result.out();
        boolean noVerify = options.contains("--noverify");
        assertTrue(json.contains("\"trustChecked\":" + !noVerify), result::describe);
        assertTrue(json.contains("\"signers\":[{"), result::describe);
        if (problem == null) {
            assertTrue(json.contains("\"signatureValid\":true,\"trusted\":" + (noVerify ? "null" : "true")
                    + ",\"trustChecked\":" + !noVerify + ",\"reason\":null,\"problem\":null"), result::describe);
            assertEquals("", result.stderr(), result::describe);
        } else {
            assertTrue(json.contains("\"problem\":\"" + problem + "\""), result::describe);
            // A bad signature says so whatever the trust in its signer; a trust problem is a matching signature.
            boolean ofSignature = List.of("bad signature", "unsupported form", "content missing").contains(problem);
            assertTrue(json.contains("\"signatureValid\":" + !ofSignature + ",\"trusted\":"
                    + (noVerify ? "null" : ofSignature ? "" : "false")), result::describe);
            assertTrue(result.stderr().contains(reason), result::describe);
        }

        int opensslExit = opensslVerdict(signature, options);
        switch (openssl) {
            case AGREES -> assertEquals(exit == 0, opensslExit == 0, "openssl cms -verify ended with " + opensslExit);
            case ACCEPTS_VEXO_REFUSES -> assertEquals(0, opensslExit);
            case REFUSES_VEXO_ACCEPTS -> assertTrue(opensslExit != 0);
        }
    }
}
