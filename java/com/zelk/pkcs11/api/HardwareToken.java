package com.zelk.pkcs11.api;

import com.zelk.pkcs11.intf.jni.ext.Natives;
import com.zelk.pkcs11.intf.jni.lib;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Objects;
import java.util.Optional;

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
 * <p>{@link #open(Path)} names the driver module by its path instead. {@link #tokens()} and
 * {@link #certificates()} show what the driver and the token hold without a login;
 * {@link #useToken(String)} chooses another token than the first, {@link #select(CertificateSelector)}
 * a certificate by ID, label, serial or fingerprint.
 *
 * <p>One hardware token can be open at a time; {@link #open()} refuses a second one until the
 * first is closed or logged out.
 */
public final class HardwareToken implements SigningToken {
    private static final TokenKind KIND = TokenKind.HARDWARE;

    /** The built-in driver names, looked up along the system loader's search path. */
    private static final String BUILT_IN_DRIVERS = "VEXOPKCS11V3.dll and VEXODaVARPKCS11V3.dll";

    private final TokenStatus detection;
    private boolean open = true;
    private CertificateKind selectedKind;
    private CertificateSelector selectedKey;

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
     * {@link #status()} through one driver module named by its path.
     *
     * @param module the driver module
     * @return what was found; the probe's status is 8001 when the module does not load
     * @throws IllegalStateException a hardware token is open
     * @throws VexoException only for a failure of the library itself
     */
    public static TokenStatus status(Path module) throws VexoException {
        Objects.requireNonNull(module, "module");
        return Library.locked(() -> {
            refuseWhileOpen();
            byte[] path = Library.pathBytes(module);
            int probe = Natives.useDriverModule(path, path.length);
            Library.hardwareKindSet();
            TokenStatus status = detectWithProbe(probe, probe == 0 ? "" : Library.message());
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
            return opened(detect(), null);
        });
    }

    /**
     * Detects the card through one driver module named by its path, instead of the built-in
     * names, with the same probe: the module must load as a shared library.
     *
     * @param module the driver module (the vendor's Cryptoki {@code .so} or {@code .dll})
     * @return the open token
     * @throws NoDriverException there is no file at the path, or it does not load (status 8001)
     * @throws NoReaderException no card reader is attached
     * @throws NoTokenException a reader is attached but the module shows no token
     * @throws IllegalStateException a hardware token is open
     * @throws VexoException any other failure the library reports
     */
    public static HardwareToken open(Path module) throws VexoException {
        Objects.requireNonNull(module, "module");
        return Library.locked(() -> {
            refuseWhileOpen();
            if (!Files.exists(module)) {
                throw new NoDriverException("no driver module at " + module, VexoException.NOT_CALLED, "");
            }
            byte[] path = Library.pathBytes(module);
            int probe = Natives.useDriverModule(path, path.length);
            Library.hardwareKindSet();
            if (probe != 0) {
                throw new NoDriverException("the driver module at " + module + " cannot be loaded", probe,
                        Library.message());
            }
            return opened(detectWithProbe(probe, ""), module);
        });
    }

    /** The token of a detection, or the exception that says what is missing; under the lock. */
    private static HardwareToken opened(TokenStatus status, Path module) throws VexoException {
        if (!status.readerPresent()) {
            throw new NoReaderException("no card reader is attached", 2, Library.message());
        }
        if (!status.tokenFound()) {
            String message = Library.message();
            lib.jniLogout();  // lets go of a driver that loaded but showed no token
            if (module != null) {
                throw new NoTokenException("no token found in the reader through the driver module " + module, 1,
                        message);
            }
            if (status.driverProbeStatus() != 0) {
                throw new NoDriverException("no token found, and a driver module cannot be loaded (" + BUILT_IN_DRIVERS
                        + " are looked up along the system loader's search path" + searchPathNote()
                        + "; or name the module's path)", status.driverProbeStatus(), status.driverProbeMessage());
            }
            throw new NoTokenException("no token found in the reader", 1, message);
        }
        HardwareToken token = new HardwareToken(status);
        Library.openHardware = token;
        return token;
    }

    private static String searchPathNote() {
        String variable = System.getProperty("os.name", "").startsWith("Windows") ? "PATH" : "LD_LIBRARY_PATH";
        String value = System.getenv(variable);
        return ", " + variable + "=" + (value == null ? "(not set)" : value);
    }

    private static void refuseWhileOpen() {
        if (Library.openHardware != null) {
            throw new IllegalStateException("a hardware token is open; close it first");
        }
    }

    /** Runs the probe and the card detection; under the lock. Detection empties any selection. */
    private static TokenStatus detect() {
        int probe = Library.setTokenKind(KIND);
        return detectWithProbe(probe, probe == 0 ? "" : Library.message());
    }

    private static TokenStatus detectWithProbe(int probe, String probeMessage) {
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
                    selectedKey = null;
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
        selectedKey = null;
        return CertificateDetails.selected();
    }

    /**
     * Selects the certificate the selector names, with its RSA private key, for {@link #sign} and
     * {@link #signFile}: as {@link #selectCertificate(CertificateKind)}, but by ID, label, serial or
     * fingerprint (see {@link #certificates()}). Cards that hide private objects show the key only
     * after {@link #login(char[])}.
     *
     * @param selector which certificate
     * @return the selected certificate's details
     * @throws NoCertificateException no certificate (or more than one) has that key on the token
     *     (status 32769, the message names what was looked for and the token), or its key is not
     *     RSA or not visible (32770)
     * @throws IllegalStateException the token is closed
     * @throws VexoException the token's certificates cannot be listed (36899)
     */
    public CertificateDetails select(CertificateSelector selector) throws VexoException {
        Objects.requireNonNull(selector, "selector");
        return Library.locked(() -> {
            requireOpen();
            return selectByKey(selector);
        });
    }

    private CertificateDetails selectByKey(CertificateSelector selector) throws VexoException {
        Library.useTokenKind(KIND);
        Library.selectionOwner = null;
        byte[] value = Library.text(selector.value());
        int status = Natives.selectCertificate(selector.key().code, value, value.length);
        if (status == 32769 || status == 32770) {
            throw new NoCertificateException("the certificate cannot be selected", status, Library.message());
        }
        Library.check(status);
        Library.selectionOwner = this;
        selectedKind = null;
        selectedKey = selector;
        return CertificateDetails.selected();
    }

    /** Makes sure the library's selection is this token's; another token's selection replaces it. */
    private void useOwnSelection() throws VexoException {
        Library.useTokenKind(KIND);
        if (Library.selectionOwner == this && (selectedKind != null || selectedKey != null)) return;
        if (selectedKey != null) {
            selectByKey(selectedKey);
        } else {
            select(selectedKind == null ? CertificateKind.SIGNING : selectedKind);
        }
    }

    /**
     * The tokens the driver shows, in slot order; no login is needed.
     *
     * @return the tokens, the one in use marked {@link TokenInfo#current()}
     * @throws IllegalStateException the token is closed
     * @throws VexoException the library cannot list them
     */
    public List<TokenInfo> tokens() throws VexoException {
        return Library.locked(() -> {
            requireOpen();
            byte[] text = Natives.listTokens();
            Library.check(lib.jniGetErrorCode());
            List<TokenInfo> tokens = new ArrayList<>();
            for (List<String> f : Records.parse(text)) {
                tokens.add(new TokenInfo(Long.parseLong(f.get(0)), f.get(1), f.get(2), f.get(3), f.get(4),
                        Records.flag(f.get(5)), Records.flag(f.get(6)), Records.flag(f.get(7))));
            }
            return tokens;
        });
    }

    /**
     * Works with another token of the driver than the first: the one whose label, or else whose
     * serial, is exactly this text. Call it before {@link #login(char[])}; a selection made before
     * is dropped.
     *
     * @param labelOrSerial the token's label or serial, as {@link #tokens()} shows it
     * @throws NoTokenException no token has that label or serial (the message names those there are)
     * @throws IllegalStateException the token is closed
     * @throws VexoException any other failure the library reports
     */
    public void useToken(String labelOrSerial) throws VexoException {
        Objects.requireNonNull(labelOrSerial, "labelOrSerial");
        Library.locked(() -> {
            requireOpen();
            Library.useTokenKind(KIND);
            Library.selectionOwner = null;
            selectedKind = null;
            selectedKey = null;
            byte[] wanted = Library.text(labelOrSerial);
            int status = Natives.chooseToken(3, wanted, wanted.length);
            if (status == 36869) {
                throw new NoTokenException("the token cannot be chosen", status, Library.message());
            }
            Library.check(status);
            return null;
        });
    }

    /**
     * The certificates on the token in use, read without a login (certificates are public objects).
     *
     * @return the certificates in the token's order
     * @throws IllegalStateException the token is closed
     * @throws VexoException the token's objects cannot be listed or read (status 36899 with the
     *     token's reason; nothing is listed then)
     */
    public List<TokenCertificate> certificates() throws VexoException {
        return Library.locked(() -> {
            requireOpen();
            Library.useTokenKind(KIND);
            byte[] text = Natives.listCertificates();
            Library.check(lib.jniGetErrorCode());
            List<TokenCertificate> certificates = new ArrayList<>();
            for (List<String> f : Records.parse(text)) {
                boolean readable = Records.flag(f.get(2));
                certificates.add(new TokenCertificate(f.get(0), f.get(1),
                        readable ? Optional.of(CertificateDetails.parse(Library.text(f.get(3)))) : Optional.empty(),
                        f.get(4), f.get(5), f.get(6), f.get(7), f.get(8), f.get(9),
                        f.get(10).isEmpty() ? List.of() : List.of(f.get(10).split(",")), Records.flag(f.get(11)),
                        Records.flag(f.get(12)), f.get(13), f.get(14), Records.flag(f.get(15))));
            }
            return certificates;
        });
    }

    /**
     * The GPKI card number: the token's 16-character serial field as the driver fills it. Needs no
     * login.
     *
     * @return the number; empty on a card of type 2, which has none
     * @throws IllegalStateException the token is closed
     * @throws VexoException the driver refuses (status 36915)
     */
    public String gpkiCardNumber() throws VexoException {
        return Library.locked(() -> {
            requireOpen();
            Library.useTokenKind(KIND);
            byte[] number = lib.jniGetGPKICardNo();
            Library.check(lib.jniGetErrorCode());
            return Library.text(number);
        });
    }

    /**
     * Reads the GPKI user data through the GPKI card library {@code ICCDFCDLL.dll} (found along the
     * system loader's search path), on a card of type 1.
     *
     * @param first the first text the card library is given
     * @param second the second text the card library is given
     * @return the user data without its trailing fill; empty on a card of another type
     * @throws VexoException the card library is missing (status 36916) or answers a failure (its
     *     own result as the status)
     * @throws IllegalStateException the token is closed
     */
    public byte[] readGpkiUserData(byte[] first, byte[] second) throws VexoException {
        Objects.requireNonNull(first, "first");
        Objects.requireNonNull(second, "second");
        return Library.locked(() -> {
            requireOpen();
            Library.useTokenKind(KIND);
            if (cardType() != 1) return new byte[0];
            int status = lib.jnireadGPKIUserData(first, first.length, second, second.length);
            if (status != 0) {
                throw new VexoException("the GPKI user data cannot be read", status, Library.message());
            }
            return Library.fromBase64(lib.jnigetGPKIUserData());
        });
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
    public byte[] sign(byte[] data, SignatureForm form) throws VexoException {
        Objects.requireNonNull(data, "data");
        Objects.requireNonNull(form, "form");
        return Library.locked(() -> {
            requireOpen();
            useOwnSelection();
            return Library.signData(data, form);
        });
    }

    @Override
    public byte[] signFile(Path file, SignatureForm form) throws VexoException {
        Objects.requireNonNull(file, "file");
        Objects.requireNonNull(form, "form");
        return Library.locked(() -> {
            requireOpen();
            useOwnSelection();
            return Library.signFile(file, form);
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
        selectedKey = null;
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
