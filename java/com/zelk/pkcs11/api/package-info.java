/**
 * A Java API over the native library: a hardware token reached through the vendor's Cryptoki
 * driver, a PKCS#12 file as a software token, PKCS#7 signing, verification and enveloping, and
 * SHA-1 digests, with results as Java types and failures as exceptions.
 *
 * <p>The natives keep one state for the whole process. Every call of this API holds one lock while
 * it runs an operation and reads the results that operation left, so threads may share the API
 * freely and never see each other's results. The library holds one card and one PKCS#12 file at a
 * time: a second {@link com.zelk.pkcs11.api.HardwareToken} cannot be opened, nor a second
 * {@link com.zelk.pkcs11.api.SoftwareToken} logged in, while the first is in use.
 *
 * <p>The native library {@code libVEXOPKCS11JNIV3.so} is loaded the first time any class here calls
 * it: from {@code java.library.path} when it is there, else from the build the jar carries for the
 * running platform (the jar of the Maven artifact carries them), unpacked to a folder only the user
 * can enter.
 */
package com.zelk.pkcs11.api;
