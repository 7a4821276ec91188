/**
 * VEXOPKCS11JNIV3 for Java: the API ({@code com.zelk.pkcs11.api}) and the classes that declare the
 * library's natives. The jar works on the module path as on the class path; the native library is
 * loaded from {@code java.library.path}, else from the build the jar carries for the platform.
 */
// The name is the one the jar has always carried as its automatic module name.
@SuppressWarnings("module")
module com.zelk.pkcs11 {
    exports com.zelk.pkcs11.api;
    exports com.zelk.pkcs11.intf.jni;
    exports com.zelk.pkcs11.intf.jni.ext;
}
