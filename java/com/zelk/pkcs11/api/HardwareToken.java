package com.zelk.pkcs11.api;

import com.zelk.pkcs11.intf.jni.ext.Natives;
import com.zelk.pkcs11.intf.jni.lib;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Objects;

/**
 * A smart card or USB token reached through the vendor's Cryptoki driver: the library tries its
 * built-in driver list ({@code VEXOPKCS11V3.dll}, then {@code VEXODaVARPKCS11V3.dll}, found along
 * the system loader's search path) and takes the token of the first driver that shows one.
 *
 * <pre>{@code
 * try (HardwareToken token = HardwareToken.open()) {
 *     token.login(pin);
 *     CertificateDetails signer = token.selectCertificate(CertificateKind.SIGNING);
 *     byte[] p7s = token.sign(data);
 * }
 * }</pre>
 *
 * <p>One hardware token can be open at a time; {@link #open()} refuses a second one until the
 * first is closed or logged out.
 */
public final class HardwareToken implements SigningToken {
    private static final TokenKind KIND = TokenKind.HARDWARE;

    private final TokenStatus detection;
    private boolean open = true;
    private CertificateKind selectedKind;

    private HardwareToken(TokenStatus detection) {
        this.detection = detection;
    }

    /**
     * Probes the driver modules and looks for a reader and a token, without keeping anything: a
     * driver loaded for the look is let go again.
     *
     * @return what was found
     * @throws IllegalStateException a hardware token is open
     * @throws VexoException never for what is missing (the result says it); only for a failure
     *     of the library itself
     */
    public static TokenStatus status() throws VexoException {
        return Library.locked(() -> {
            refuseWhileOpen();
            TokenStatus status = detect();
            if (status.readerPresent()) lib.jniLogout();
            return status;
        });
    }

    /**
     * Detects the card and selects its token.
     *
     * @return the open token
     * @throws NoReaderException no card reader is attached
     * @throws NoDriverException no token was found and a driver module of the list cannot be loaded
     * @throws NoTokenException a reader is attached but no driver shows a token
     * @throws IllegalStateException a hardware token is open
     * @throws VexoException any other failure the library reports
     */
    public static HardwareToken open() throws VexoException {
        return Library.locked(() -> {
            refuseWhileOpen();
            TokenStatus status = detect();
            if (!status.readerPresent()) {
                throw new NoReaderException("no card reader is attached", 2, Library.message());
            }
            if (!status.tokenFound()) {
                String message = Library.message();
                lib.jniLogout();  // lets go of a driver that loaded but showed no token
                if (status.driverProbeStatus() != 0) {
                    throw new NoDriverException("no token found, and a driver module cannot be loaded",
                            status.driverProbeStatus(), status.driverProbeMessage());
                }
                throw new NoTokenException("no token found in the reader", 1, message);
            }
            HardwareToken token = new HardwareToken(status);
            Library.openHardware = token;
            return token;
        });
    }

    private static void refuseWhileOpen() {
        if (Library.openHardware != null) {
            throw new IllegalStateException("a hardware token is open; close it first");
        }
    }

    /** Runs the probe and the card detection; under the lock. Detection empties any selection. */
    private static TokenStatus detect() {
        int probe = Library.setTokenKind(KIND);
        String probeMessage = probe == 0 ? "" : Library.message();
        int card = lib.jniGetCardStatus();
        Library.selectionOwner = null;
        return new TokenStatus(probe, probeMessage, card != 2, card == 0, card == 0 ? lib.jniGetCardType() : 0);
    }

    /**
     * What the detection that opened this token found.
     *
     * @return the detection result, with the card type
     */
    public TokenStatus detection() {
        return detection;
    }

    /**
     * The card type of this token's driver.
     *
     * @return 2 for the first driver, 1 for the second (DaVAR cards)
     */
    public int cardType() {
        return detection.cardType();
    }

    private void requireOpen() {
        if (!open || Library.openHardware != this) {
            throw new IllegalStateException("the hardware token is closed; open it again");
        }
    }

    /**
     * Logs the user in with the PIN; a second login logs out and in again. A login drops any
     * certificate selection.
     *
     * @param pin the PIN; zeroed on return
     * @throws WrongPinException the PIN is wrong
     * @throws PinLockedException the PIN is locked
     * @throws IllegalStateException the token is closed
     * @throws VexoException any other failure (status 36870 carries the token's reason)
     */
    @Override
    public void login(char[] pin) throws VexoException {
        Objects.requireNonNull(pin, "pin");
        try {
            Library.locked(() -> {
                requireOpen();
                Library.useTokenKind(KIND);
                byte[] bytes = Library.pinBytes(pin);
                try {
                    Library.selectionOwner = null;
                    selectedKind = null;
                    Library.check(lib.jniLogin(bytes, bytes.length, new byte[0], 0));
                } finally {
                    Arrays.fill(bytes, (byte) 0);
                }
                return null;
            });
        } finally {
            Arrays.fill(pin, '\0');
        }
    }

    /**
     * A hardware token holds a signing and an encryption certificate.
     *
     * @return true
     */
    @Override
    public boolean selectsByKind() {
        return KIND.selectsByKind;
    }

    @Override
    public CertificateDetails selectCertificate(CertificateKind kind) throws VexoException {
        Objects.requireNonNull(kind, "kind");
        return Library.locked(() -> {
            requireOpen();
            return select(kind);
        });
    }

    private CertificateDetails select(CertificateKind kind) throws VexoException {
        Library.useTokenKind(KIND);
        Library.selectionOwner = null;
        int status = lib.jniSelectCert(kind.code());
        if (status != 0) {
            // A card that failed part-way is not a card without a certificate.
            long cardError = Natives.jniGetSelectCardFailure();
            if (cardError != 0) throw new CardFailedException(cardError, status, Library.message());
            Library.check(status);
        }
        Library.selectionOwner = this;
        selectedKind = kind;
        return CertificateDetails.selected();
    }

    /** Makes sure the library's selection is this token's; another token's selection replaces it. */
    private void useOwnSelection() throws VexoException {
        Library.useTokenKind(KIND);
        if (Library.selectionOwner != this || selectedKind == null) {
            select(selectedKind == null ? CertificateKind.SIGNING : selectedKind);
        }
    }

    @Override
    public byte[] sign(byte[] data) throws VexoException {
        Objects.requireNonNull(data, "data");
        return Library.locked(() -> {
            requireOpen();
            useOwnSelection();
            return Library.signData(data);
        });
    }

    @Override
    public byte[] signFile(Path file) throws VexoException {
        Objects.requireNonNull(file, "file");
        return Library.locked(() -> {
            requireOpen();
            useOwnSelection();
            return Library.signFile(file);
        });
    }

    /**
     * Logs out and lets go of the card (the library unloads the driver); the token is closed
     * afterwards, also when the logout fails.
     *
     * @throws IllegalStateException the token is closed
     * @throws VexoException the token refused the logout (status 36871 with the token's reason)
     */
    @Override
    public void logout() throws VexoException {
        Library.locked(() -> {
            requireOpen();
            Library.useTokenKind(KIND);
            int status = lib.jniLogout();
            release();
            Library.check(status);
            return null;
        });
    }

    private void release() {
        open = false;
        selectedKind = null;
        Library.openHardware = null;
        if (Library.selectionOwner == this) Library.selectionOwner = null;
    }

    /** Logs out and lets go of the card, when the token is still open. */
    @Override
    public void close() {
        try {
            Library.locked(() -> {
                if (open && Library.openHardware == this) {
                    Library.useTokenKind(KIND);
                    lib.jniLogout();
                    release();
                }
                return null;
            });
        } catch (VexoException e) {
            throw new AssertionError(e);  // nothing above throws it
        }
    }
}
