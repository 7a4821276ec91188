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
# Eight callers at once: hashing, triple DES both ways, verification and enveloping.
vexo_add_junit(jni_concurrency vexo.tests.ConcurrencyTest ${VEXO_DRIVERS_NONE})
vexo_add_junit(jni_verify_pkcs7 vexo.tests.VerifyPKCS7Test ${VEXO_DRIVERS_NONE} TZ=UTC0)
vexo_add_junit(jni_verify_pkcs7_new_york vexo.tests.VerifyPKCS7Test ${VEXO_DRIVERS_NONE} TZ=America/New_York)
vexo_add_junit(jni_verify_pkcs7_clock_change vexo.tests.VerifyPKCS7Test ${VEXO_DRIVERS_NONE}
  # clocks go forward at 15:00 on 1 March 2011, between the signer's start and its text
  TZ=XST4XDT,M3.1.2/15,M11.1.0)

# A configuration planted in the crypto library's built-in folder is not read; one named by
# OPENSSL_CONF is.
set(VEXO_JUNIT_LAUNCH_PREFIX ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/with_planted_openssl_conf.sh)
vexo_add_junit(jni_openssl_conf_planted vexo.tests.CryptoConfigurationTest ${VEXO_DRIVERS_NONE}
  VEXO_EXPECT_CONFIGURATION=ignored)
set(VEXO_JUNIT_LAUNCH_PREFIX ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/with_planted_openssl_conf.sh --named)
vexo_add_junit(jni_openssl_conf_named vexo.tests.CryptoConfigurationTest ${VEXO_DRIVERS_NONE}
  VEXO_EXPECT_CONFIGURATION=read)
unset(VEXO_JUNIT_LAUNCH_PREFIX)

# Card detection, PIN login and logout, with pcscd showing the virtual reader.
set(scenarios ${CMAKE_CURRENT_SOURCE_DIR}/jni/scenarios)
vexo_add_card_junit(jni_card_softhsm vexo.tests.SoftHsmCardTest ${VEXO_DRIVERS_SOFTHSM} VEXO_EXPECT_CARD_TYPE=2)
vexo_add_card_junit(jni_card_softhsm_second vexo.tests.SoftHsmCardTest ${VEXO_DRIVERS_FAKE_THEN_SOFTHSM}
  VEXO_EXPECT_CARD_TYPE=1 VEXO_FAKE_P11_SCENARIO=${scenarios}/no-token.p11)
foreach(case second-driver empty-first-label same-label comma-label no-token pin-locked device-error)
  vexo_add_card_junit(jni_card_${case} vexo.tests.CardScenarioTest ${VEXO_DRIVERS_FAKE}
    VEXO_CARD_CASE=${case} VEXO_FAKE_P11_SCENARIO=${scenarios}/${case}.p11)
endforeach()
# No PC/SC daemon behind the socket: no reader.
vexo_add_junit(jni_card_no_reader vexo.tests.CardScenarioTest ${VEXO_DRIVERS_FAKE}
  VEXO_CARD_CASE=no-reader VEXO_FAKE_P11_SCENARIO=${scenarios}/no-token.p11
  PCSCLITE_CSOCK_NAME=${VEXO_TEST_WORK_DIR}/no-pcscd.comm)

# GPKI card number and user data, with pcscd showing the virtual reader. The stand-in card library
# sits beside the drivers on the loader's search path unless a run leaves it out; its answer file
# and call log, and the driver's call log, are in a folder of each run's own.
vexo_add_card_junit(jni_gpki_softhsm vexo.tests.GpkiSoftHsmTest
  "${VEXO_DRIVERS_FAKE_THEN_SOFTHSM}:${VEXO_CARD_LIBRARY_DIR}" VEXO_FAKE_P11_SCENARIO=${scenarios}/no-token.p11
  VEXO_FAKE_CARD_ANSWER=${VEXO_TEST_WORK_DIR}/gpki-softhsm/answer.txt
  VEXO_FAKE_CARD_LOG=${VEXO_TEST_WORK_DIR}/gpki-softhsm/calls.log)
foreach(case card-type-2 token-info-refused no-card-library)
  set(scenario ${scenarios}/gpki-card.p11)
  set(search_path "${VEXO_DRIVERS_FAKE}:${VEXO_CARD_LIBRARY_DIR}")
  if(case STREQUAL "token-info-refused")
    set(scenario ${scenarios}/gpki-token-info-refused.p11)
  elseif(case STREQUAL "no-card-library")
    set(scenario ${scenarios}/second-driver.p11)
    set(search_path ${VEXO_DRIVERS_FAKE})
  endif()
  set(work ${VEXO_TEST_WORK_DIR}/gpki-${case})
  vexo_add_card_junit(jni_gpki_${case} vexo.tests.GpkiScenarioTest "${search_path}"
    VEXO_GPKI_CASE=${case} VEXO_FAKE_P11_SCENARIO=${scenario} VEXO_FAKE_P11_LOG=${work}/p11-calls.log
    VEXO_FAKE_CARD_ANSWER=${work}/answer.txt VEXO_FAKE_CARD_LOG=${work}/calls.log)
endforeach()

# Native allocations above 64 MiB fail in this JVM, and its heap holds the 100 MiB input but not
# a result text of that size as well (results are written straight into Java arrays).
vexo_add_junit(jni_out_of_memory vexo.tests.OutOfMemoryTest ${VEXO_DRIVERS_NONE}
  LD_PRELOAD=${CMAKE_BINARY_DIR}/tests/fixtures/libmalloc_limit.so JDK_JAVA_OPTIONS=-Xmx224m)

# Each native's copying rule; the probe finds both driver names, and no PC/SC daemon listens.
vexo_add_junit(jni_copy_rules vexo.tests.CopyRuleTest ${VEXO_DRIVERS_BOTH}
  PCSCLITE_CSOCK_NAME=${VEXO_TEST_WORK_DIR}/no-pcscd.comm)
# A case name that selects no test fails the run.
vexo_add_junit(jni_card_unknown_case vexo.tests.CardScenarioTest ${VEXO_DRIVERS_FAKE}
  VEXO_CARD_CASE=no-such-case PCSCLITE_CSOCK_NAME=${VEXO_TEST_WORK_DIR}/no-pcscd.comm)
set_tests_properties(jni_card_unknown_case PROPERTIES WILL_FAIL TRUE)

# Certificate selection and signing: the PKCS#12 software token, and the SoftHSM card with pcscd.
vexo_add_junit(jni_sign_soft_token vexo.tests.SoftTokenSignTest ${VEXO_DRIVERS_NONE})
# Once more with files that fail, shrink or grow as they are read; a checked build's JVM prefix
# preloads the sanitizer runtime, so the fault library goes in that same list.
set(plain_jvm_prefix "${VEXO_JVM_PREFIX}")
if(VEXO_SANITIZE)
  string(REPLACE "LD_PRELOAD=${asan_runtime}" "LD_PRELOAD=${VEXO_FILE_FAULTS_PRELOAD}" VEXO_JVM_PREFIX
    "${VEXO_JVM_PREFIX}")
endif()
vexo_add_junit(jni_sign_soft_token_file_faults vexo.tests.SoftTokenSignTest ${VEXO_DRIVERS_NONE}
  LD_PRELOAD=${VEXO_FILE_FAULTS_PRELOAD} VEXO_FILE_FAULTS=1)
set(VEXO_JVM_PREFIX "${plain_jvm_prefix}")
vexo_add_card_junit(jni_sign_softhsm vexo.tests.SoftHsmSignTest ${VEXO_DRIVERS_SOFTHSM})

# Beside a pcscd that listens on the system socket, as a desktop runs one: the tests' own daemon
# and the demo's still work, and the machine's daemon keeps serving its reader.
set(VEXO_CARD_LAUNCH_PREFIX ${VEXO_BESIDE_MACHINE_PCSCD})
vexo_add_card_junit(jni_card_beside_machine_pcscd vexo.tests.SoftHsmCardTest ${VEXO_DRIVERS_SOFTHSM}
  VEXO_EXPECT_CARD_TYPE=2)
unset(VEXO_CARD_LAUNCH_PREFIX)
# Without root the daemon's namespaces are made in a user namespace.
add_test(NAME pcscd_without_root
  COMMAND env VEXO_VPCD_DRIVER=${VEXO_VPCD_DRIVER} ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/pcscd_without_root.sh)
set_tests_properties(pcscd_without_root PROPERTIES SKIP_RETURN_CODE 77)
# The daemon, its virtual reader's port included, can be reached through loopback only.
add_test(NAME pcscd_loopback_only
  COMMAND ${VEXO_WITH_PCSCD} ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/pcscd_reachable_on_loopback_only.sh)
add_test(NAME demo_beside_machine_pcscd
  COMMAND ${VEXO_BESIDE_MACHINE_PCSCD} ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/demo_finds_token.sh ${CMAKE_BINARY_DIR})
if(VEXO_SANITIZE)
  # The demo starts its JVMs itself, through java on the search path and the tool's launcher.
  set_tests_properties(demo_beside_machine_pcscd PROPERTIES ENVIRONMENT
    "PATH=${VEXO_SANITIZED_JAVA_HOME}/bin:$ENV{PATH};JAVA_HOME=${VEXO_SANITIZED_JAVA_HOME}")
endif()
