package vexo.api.tests;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The installed vexo tool on a card: SoftHSM or the fault-injecting module under the driver names,
 * pcscd showing the virtual reader (or no daemon at all for "no reader").
 */
class ToolCardTest {
    @TempDir
    Path temp;

    /** A tool run that sees the given driver folder, scenario, and the test's PC/SC daemon. */
    Tool.Run onCard(String drivers, String scenario) {
        Tool.Run run = new Tool.Run(temp).env("LD_LIBRARY_PATH", Fixtures.drivers(drivers).toString())
                .env("SOFTHSM2_CONF", Fixtures.softHsm("softhsm2.conf").toString());
        String socket = System.getenv("PCSCLITE_CSOCK_NAME");
        if (socket != null) run.env("PCSCLITE_CSOCK_NAME", socket);
        if (scenario != null) run.env("VEXO_FAKE_P11_SCENARIO", Fixtures.source(scenario).toString());
        return run;
    }

    Tool.Run noReader() {
        return onCard("softhsm", null).env("PCSCLITE_CSOCK_NAME", temp.resolve("no-pcscd.comm").toString());
    }

    static void assertExit(int expected, Tool.Result result) {
        assertEquals(expected, result.exit(), result::describe);
    }

    @Test
    void statusShowsTheReaderTheDriversAndTheCardType() throws Exception {
        Tool.Result found = onCard("softhsm", null).run("status");
        assertExit(0, found);
        assertEquals("reader: present\ndrivers: all load\ntoken: found\ncard type: 2 (VEXOPKCS11V3.dll)\n",
                found.out());

        Tool.Result noDriver = onCard("none", null).run("status");
        assertExit(6, noDriver);
        assertEquals("reader: present\ndrivers: No VEXOPKCS11V3.dll Pkcs11 driver! (status 8001)\ntoken: none\n",
                noDriver.out());
        assertExit(5, onCard("fake", "jni/scenarios/no-token.p11").run("status"));
        Tool.Result none = noReader().run("status");
        assertExit(4, none);
        assertTrue(none.out().startsWith("reader: none\n"), none::describe);
    }

    static Stream<Arguments> signingFailures() {
        return Stream.of(
                Arguments.of("softhsm", null, "000000", 8, "wrong PIN (status 36897: PINCode Error!!)"),
                Arguments.of("fake", "jni/scenarios/pin-locked.p11", "1234", 9, "(status 36896: PINCode Lock!!)"),
                Arguments.of("fake", "jni/scenarios/no-token.p11", "1234", 5, "no token found in the reader (status 1: "
                        + "No Token!)"),
                Arguments.of("none", null, "1234", 6, "(status 8001: No VEXOPKCS11V3.dll Pkcs11 driver!)"),
                // Not "no certificate": the card failed while its keys were searched.
                Arguments.of("fake", "api/scenarios/card-removed.p11", "1234", 11, "the card failed while its "
                        + "certificates were read (CKR_DEVICE_REMOVED, 0x32) (status 32769: No Cert!!)"),
                Arguments.of("no reader", null, "1234", 4, "no card reader is attached"));
    }

    @ParameterizedTest(name = "{0} {1}: exit {3}")
    @MethodSource("signingFailures")
    void signingFailuresEndWithTheirCodes(String drivers, String scenario, String pin, int exit, String message)
            throws Exception {
        Path data = Files.writeString(temp.resolve("data.txt"), "to be signed\n");
        Tool.Run run = drivers.equals("no reader") ? noReader() : onCard(drivers, scenario);
        Tool.Result result = run.env("PIN", pin).run("sign", "--pin-source", "env:PIN", data.toString());
        assertExit(exit, result);
        assertTrue(result.stderr().startsWith("vexo: sign: ") && result.stderr().contains(message), result::describe);
        assertTrue(Files.notExists(temp.resolve("data.txt.p7s")));
    }

    @Test
    void signsAndShowsTheCardsCertificates() throws Exception {
        byte[] data = Files.readAllBytes(Fixtures.cert("content.bin"));
        Path input = Files.write(temp.resolve("content.bin"), data);
        Path pinFile = Files.writeString(temp.resolve("pin"), "123456\n");
        assertExit(0, onCard("softhsm", null).run("sign", "--pin-source", "file:" + pinFile, input.toString()));
        Path signer = temp.resolve("signer.pem");
        assertArrayEquals(data, Fixtures.opensslVerified(temp, Path.of(input + ".p7s"), "DER", signer));
        assertEquals(Fixtures.certificate(Fixtures.softHsm("sign-cert.der")), Fixtures.certificate(signer));
        // The kind chooses among the card's certificates for signing too.
        Path encryptSigned = temp.resolve("encrypt.p7s");
        assertExit(0, onCard("softhsm", null).run("sign", "--kind", "encryption", "--pin-source", "file:" + pinFile,
                "-o", encryptSigned.toString(), input.toString()));
        assertArrayEquals(data, Fixtures.opensslVerified(temp, encryptSigned, "DER", signer));
        assertEquals(Fixtures.certificate(Fixtures.softHsm("encrypt-cert.der")), Fixtures.certificate(signer));

        Tool.Result texts = onCard("softhsm", null).fd3(pinFile).run("cert", "--pin-source", "fd:3");
        assertExit(0, texts);
        assertTrue(texts.out().startsWith("subject: CN=VEXO Sign,O=VEXO Test\n"), texts::describe);
        Path der = temp.resolve("encrypt.der");
        assertExit(0, onCard("softhsm", null).env("PIN", "123456")
                .run("cert", "--kind", "encryption", "--pin-source", "env:PIN", "--outform", "DER", "-o",
                        der.toString()));
        assertArrayEquals(Files.readAllBytes(Fixtures.softHsm("encrypt-cert.der")), Files.readAllBytes(der));

        Tool.Result none = onCard("fake", "api/scenarios/no-cert.p11").env("PIN", "1234")
                .run("cert", "--pin-source", "env:PIN");
        assertExit(10, none);
        assertTrue(none.stderr().contains("(status 32769: No Cert!!)"), none::describe);
        for (List<String> args : List.of(List.of("sign", "--pin-source", "env:PIN", input.toString()),
                List.of("cert", "--kind", "encryption", "--pin-source", "env:PIN"))) {
            Tool.Run run = onCard("fake", "api/scenarios/no-cert.p11").env("PIN", "1234");
            assertExit(10, run.run(args.toArray(String[]::new)));
        }
    }
}
