# JUnit classes, each in a JVM of its own.
vexo_add_junit(jni_initial_state vexo.tests.InitialStateTest ${VEXO_DRIVERS_NONE})
vexo_add_junit(jni_digest vexo.tests.DigestBoundaryTest ${VEXO_DRIVERS_NONE})
vexo_add_junit(jni_probe_both vexo.tests.DriverProbeTest ${VEXO_DRIVERS_BOTH} VEXO_EXPECT_MISSING=)
vexo_add_junit(jni_probe_first_missing vexo.tests.DriverProbeTest ${VEXO_DRIVERS_SECOND_ONLY}
  VEXO_EXPECT_MISSING=VEXOPKCS11V3.dll)
vexo_add_junit(jni_probe_second_missing vexo.tests.DriverProbeTest ${VEXO_DRIVERS_FIRST_ONLY}
  VEXO_EXPECT_MISSING=VEXODaVARPKCS11V3.dll)
vexo_add_junit(jni_probe_none vexo.tests.DriverProbeTest ${VEXO_DRIVERS_NONE}
  VEXO_EXPECT_MISSING=VEXOPKCS11V3.dll)
vexo_add_junit(jni_soft_token_login vexo.tests.SoftTokenLoginTest ${VEXO_DRIVERS_NONE})
vexo_add_junit(jni_sym_cipher vexo.tests.SymCipherBoundaryTest ${VEXO_DRIVERS_NONE})
vexo_add_junit(jni_cert_encrypt vexo.tests.CertEncryptTest ${VEXO_DRIVERS_NONE})
vexo_add_junit(jni_verify_pkcs7 vexo.tests.VerifyPKCS7Test ${VEXO_DRIVERS_NONE} TZ=UTC0)
