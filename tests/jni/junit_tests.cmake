# JUnit classes, each in a JVM of its own.
vexo_add_junit(cert_encrypt_junit com.zelk.pkcs11.intf.jni.tests.CertEncryptTest ${VEXO_DRIVERS_NONE})
# Needs the exported jniLogin (software-token login) to initialise the crypto library:
# vexo_add_junit(verify_pkcs7_junit com.zelk.pkcs11.intf.jni.tests.VerifyPKCS7Test ${VEXO_DRIVERS_NONE} TZ=UTC0)
