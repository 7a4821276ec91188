package com.zelk.pkcs11.api;

import com.zelk.pkcs11.intf.jni.lib;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Objects;

/**
 * A password-protected PKCS#12 file used as a token: its private key signs and its certificate is
 * the selected certificate.
 *
 * <pre>{@code
 * try (SoftwareToken token = new SoftwareToken(Path.of("signer.p12"))) {
 *     token.login(password);
 *     byte[] p7s = token.sign(data);
 * }
 * }</pre>
 *
 * <p>The library holds one PKCS#12 file at a time: while one software token is logged in, the
 * login of another is refused until the first logs out or is closed.
 */
public final class SoftwareToken implements SigningToken {
    private static final TokenKind KIND = TokenKind.SOFTWARE;

    private final Path file;

    /**
     * A software token for a PKCS#12 file; nothing is read before {@link #login(char[])}.
     *
     * @param file the PKCS#12 file
     */
    public SoftwareToken(Path file) {
        this.file = Objects.requireNonNull(file, "file");
    }

    /**
     * The PKCS#12 file of this token.
     *
     * @return the file
     */
    public Path file() {
        return file;
    }

    /**
     * Reads the PKCS#12 file with its password and keeps its key and certificate.
     *
     * @param password the file's password; zeroed on return
     * @throws WrongPinException the password is wrong (status 32871)
     * @throws BadInputException the file is missing, cannot be opened, or is not PKCS#12
     * @throws IllegalStateException another software token is logged in
     * @throws VexoException any other failure the library reports
     */
    @Override
    public void login(char[] password) throws VexoException {
        Objects.requireNonNull(password, "password");
        try {
            Library.locked(() -> {
                if (Library.loggedInSoftware != null && Library.loggedInSoftware != this) {
                    throw new IllegalStateException("another software token is logged in; log it out first");
                }
                byte[] path = Library.pathBytes(file);
                byte[] bytes = Library.pinBytes(password);
                try {
                    Library.useTokenKind(KIND);
                    // A failed login may have dropped the key of an earlier one: count as logged out.
                    Library.loggedInSoftware = null;
                    int status = lib.jniLogin(bytes, bytes.length, path, path.length);
                    Library.cryptoLoaded();
                    Library.check(status);
                    Library.loggedInSoftware = this;
                } finally {
                    Arrays.fill(bytes, (byte) 0);
                }
                return null;
            });
        } finally {
            Arrays.fill(password, '\0');
        }
    }

    private void requireLoggedIn() {
        if (Library.loggedInSoftware != this) throw new IllegalStateException("the software token is not logged in");
        Library.useTokenKind(KIND);
    }

    /**
     * A software token holds one certificate.
     *
     * @return false
     */
    @Override
    public boolean selectsByKind() {
        return KIND.selectsByKind;
    }

    /**
     * Takes the file's certificate; the kind is not looked at.
     *
     * @param kind not looked at by a software token (but not null)
     * @return the file's certificate
     * @throws NoCertificateException the file holds no certificate
     * @throws IllegalStateException the token is not logged in
     * @throws VexoException the certificate cannot be read (status 36880)
     */
    @Override
    public CertificateDetails selectCertificate(CertificateKind kind) throws VexoException {
        Objects.requireNonNull(kind, "kind");
        return Library.locked(() -> {
            requireLoggedIn();
            Library.selectionOwner = null;  // the library's selection is now none
            Library.check(lib.jniSelectCert(kind.code()));
            return CertificateDetails.selected();
        });
    }

    /**
     * Signs data with the file's key; no selection is needed.
     *
     * @throws IllegalStateException the token is not logged in
     */
    @Override
    public byte[] sign(byte[] data) throws VexoException {
        Objects.requireNonNull(data, "data");
        return Library.locked(() -> {
            requireLoggedIn();
            return Library.signData(data);
        });
    }

    /**
     * Signs a file's whole content with the file's key.
     *
     * @throws IllegalStateException the token is not logged in
     */
    @Override
    public byte[] signFile(Path content) throws VexoException {
        Objects.requireNonNull(content, "content");
        return Library.locked(() -> {
            requireLoggedIn();
            return Library.signFile(content);
        });
    }

    /**
     * Signs data in a form with the file's key; the chain is the file's other certificates.
     *
     * @throws IllegalStateException the token is not logged in
     */
    @Override
    public byte[] sign(byte[] data, SignatureForm form) throws VexoException {
        Objects.requireNonNull(data, "data");
        Objects.requireNonNull(form, "form");
        return Library.locked(() -> {
            requireLoggedIn();
            return Library.signData(data, form);
        });
    }

    /**
     * Signs a file's whole content in a form with the file's key.
     *
     * @throws IllegalStateException the token is not logged in
     */
    @Override
    public byte[] signFile(Path content, SignatureForm form) throws VexoException {
        Objects.requireNonNull(content, "content");
        Objects.requireNonNull(form, "form");
        return Library.locked(() -> {
            requireLoggedIn();
            return Library.signFile(content, form);
        });
    }

    /**
     * Signs a file into a signature file in a form with the file's key.
     *
     * @throws IllegalStateException the token is not logged in
     */
    @Override
    public void signFile(Path in, Path out, SignatureForm form, Encoding encoding) throws VexoException {
        Library.requireFileSigning(in, out, form, encoding);
        Library.locked(() -> {
            requireLoggedIn();
            Library.signFileToFile(in, out, form, encoding);
            return null;
        });
    }

    /**
     * Forgets the key and the certificate; a later login reads the file again.
     *
     * @throws IllegalStateException the token is not logged in
     */
    @Override
    public void logout() throws VexoException {
        Library.locked(() -> {
            requireLoggedIn();
            Library.loggedInSoftware = null;
            Library.check(lib.jniLogout());
            return null;
        });
    }

    /** Logs out when logged in. */
    @Override
    public void close() {
        try {
            Library.locked(() -> {
                if (Library.loggedInSoftware == this) {
                    Library.useTokenKind(KIND);
                    Library.loggedInSoftware = null;
                    lib.jniLogout();
                }
                return null;
            });
        } catch (VexoException e) {
            throw new AssertionError(e);  // nothing above throws it
        }
    }
}
