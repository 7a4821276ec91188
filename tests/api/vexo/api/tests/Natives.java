package vexo.api.tests;

import static org.junit.jupiter.api.Assumptions.assumeTrue;

import com.zelk.pkcs11.intf.jni.lib;

/** Whether this build of the library exports the selection and signing natives. */
final class Natives {
    private Natives() {}

    private static Boolean signing;

    static synchronized boolean signingExported() {
        if (signing == null) {
            try {
                lib.jniGetPKCS7Data();
                lib.jniGetSelectedCertB64();
                signing = true;
            } catch (UnsatisfiedLinkError missing) {
                signing = false;
            }
        }
        return signing;
    }

    /** Skips the calling test, with the reason, when the natives it needs are missing. */
    static void assumeSigning() {
        assumeTrue(signingExported(), "the library does not export the selection and signing natives yet");
    }
}
