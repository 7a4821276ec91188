package com.zelk.pkcs11.intf.jni.ext;

/**
 * Natives of VEXOPKCS11JNIV3 beyond those of {@link com.zelk.pkcs11.intf.jni.lib}, for the API in
 * {@code com.zelk.pkcs11.api} and the {@code vexo} tool.
 *
 * <p>They share the library's one state and run under the same process-wide lock as the natives of
 * {@code lib}; an operation here reports its status and message as an operation of {@code lib} does,
 * so {@link com.zelk.pkcs11.intf.jni.lib#jniGetErrorCode()} and
 * {@link com.zelk.pkcs11.intf.jni.lib#jniGetErrorMsg()} read them. Arguments are passed as in
 * {@code lib}: a byte array with its length.
 */
public final class Natives {
    static {
        // java.library.path first, as System.loadLibrary; else the build the jar carries for this platform.
        com.zelk.pkcs11.intf.jni.loading.NativeLibraryLoader.load();
    }

    private Natives() {}
}
