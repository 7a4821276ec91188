package com.zelk.pkcs11.api;

import java.nio.file.Path;

/**
 * What a hardware token and a PKCS#12 software token share: log in, select a certificate, sign,
 * log out. Signatures are PKCS#7 signed data in DER: one signer, SHA-256, the signer certificate
 * inside, the content attached.
 *
 * <p>Closing a token logs it out when it is logged in.
 */
public interface SigningToken extends AutoCloseable {
    /**
     * Logs in with a PIN (hardware token) or the file's password (software token). The array is
     * zeroed before this method returns, whatever the outcome.
     *
     * @param pin the PIN or password; zeroed on return
     * @throws WrongPinException the PIN or password is wrong
     * @throws PinLockedException the token's PIN is locked
     * @throws BadInputException the PKCS#12 file is missing or unreadable, or the PIN holds a zero character
     * @throws VexoException any other failure the library reports
     */
    void login(char[] pin) throws VexoException;

    /**
     * Whether {@link #selectCertificate(CertificateKind)} chooses among several certificates by
     * their kind. A hardware token holds a signing and an encryption certificate; a software
     * token holds one, which signs without a selection.
     *
     * @return true when the certificate kind makes a difference
     */
    boolean selectsByKind();

    /**
     * Selects the certificate to sign with and returns its details. A software token holds one
     * certificate and takes it whatever the kind.
     *
     * @param kind the signing or the encryption certificate
     * @return the selected certificate
     * @throws NoCertificateException no certificate of that kind with its private key (on a
     *     hardware token the private keys are seen only after login)
     * @throws CardFailedException the card or its driver failed while the certificates were read
     * @throws VexoException any other failure the library reports
     */
    CertificateDetails selectCertificate(CertificateKind kind) throws VexoException;

    /**
     * Signs data. A hardware token signs with the certificate selected last, or selects the
     * signing certificate first when none was selected.
     *
     * @param data the content; it is carried inside the signature
     * @return the PKCS#7 signed data, DER
     * @throws BadInputException the data is empty or too large
     * @throws NoCertificateException there is no certificate or key to sign with
     * @throws CardFailedException the card failed while its certificate was selected
     * @throws VexoException any other failure the library reports
     */
    byte[] sign(byte[] data) throws VexoException;

    /**
     * Signs the whole content of a file, as {@link #sign(byte[])} does.
     *
     * @param file the file
     * @return the PKCS#7 signed data, DER
     * @throws BadInputException the file is missing, empty or too large
     * @throws NoCertificateException there is no certificate or key to sign with
     * @throws CardFailedException the card failed while its certificate was selected
     * @throws VexoException any other failure the library reports
     */
    byte[] signFile(Path file) throws VexoException;

    /**
     * Signs data in a chosen form: detached, with the CAdES-BES signed attributes, with the
     * token's chain (see {@link SignatureForm}); the default form gives what {@link #sign(byte[])}
     * gives. On a card the key signs on the card in every form.
     *
     * @param data the content
     * @param form the form of the signature
     * @return the CMS signed data, DER
     * @throws BadInputException the data is empty or too large
     * @throws NoCertificateException there is no certificate or key to sign with
     * @throws VexoException any other failure the library reports
     */
    byte[] sign(byte[] data, SignatureForm form) throws VexoException;

    /**
     * Signs the whole content of a file in a chosen form, as {@link #sign(byte[], SignatureForm)} does.
     *
     * @param file the file
     * @param form the form of the signature
     * @return the CMS signed data, DER
     * @throws BadInputException the file is missing, empty or too large
     * @throws NoCertificateException there is no certificate or key to sign with
     * @throws VexoException any other failure the library reports
     */
    byte[] signFile(Path file, SignatureForm form) throws VexoException;

    /**
     * Signs a file into a signature file in a chosen form, reading the file in blocks: memory stays
     * small whatever the file's size. The signature is byte for byte what
     * {@link #sign(byte[], SignatureForm)} gives for the file's content (in PEM, what openssl's PEM
     * of those bytes is). The default form is read once, each block digested and copied in turn;
     * the other attached forms read the file twice, and a file that changes in between is an error,
     * as is one that fails to read part-way or shrinks or grows while it is read. The signature
     * file appears under its name only once complete.
     *
     * @param in the file to sign
     * @param out where the signature goes; an earlier file there is replaced
     * @param form the form of the signature
     * @param encoding DER or PEM
     * @throws BadInputException the file is missing or empty
     * @throws NoCertificateException there is no certificate or key to sign with
     * @throws VexoException the file failed or changed part-way, or the output cannot be written
     *     (status 36944), or any other failure the library reports
     */
    void signFile(Path in, Path out, SignatureForm form, Encoding encoding) throws VexoException;

    /**
     * Logs out. A hardware token also lets go of its card: it must be opened again to be used.
     *
     * @throws VexoException the token reported a failure while logging out (it is logged out and
     *     let go of all the same)
     */
    void logout() throws VexoException;

    /** Logs out when logged in; failures are not reported. */
    @Override
    void close();
}
