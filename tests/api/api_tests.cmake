# Tests of the Java API and the vexo tool: JUnit 5 in real JVMs, the tool run from an installed
# prefix with an empty environment, openssl and BouncyCastle as the peers that check the results.

set(VEXO_BC_JARS /usr/share/java/bcprov.jar /usr/share/java/bcpkix.jar /usr/share/java/bcutil.jar)
file(GLOB_RECURSE VEXO_API_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.java)
# The tool's own classes are tested in their package, in a jar of their own (below).
list(FILTER VEXO_API_TEST_SOURCES EXCLUDE REGEX "/tests/api/tool/")
add_jar(vexo-api-tests
  SOURCES ${VEXO_API_TEST_SOURCES}
  INCLUDE_JARS vexo-jni ${VEXO_BC_JARS} ${VEXO_JUNIT_DIR}/junit-jupiter-api.jar
    ${VEXO_JUNIT_DIR}/junit-jupiter-params.jar ${VEXO_JUNIT_DIR}/apiguardian-api.jar ${VEXO_JUNIT_DIR}/opentest4j.jar
  OUTPUT_DIR ${CMAKE_BINARY_DIR}/tests/java)
get_target_property(VEXO_API_TESTS_JAR vexo-api-tests JAR_FILE)
string(JOIN ":" VEXO_BC_CLASS_PATH ${VEXO_BC_JARS})
set(VEXO_API_CLASS_PATH ${VEXO_API_TESTS_JAR}:${VEXO_JNI_JAR}:${VEXO_BC_CLASS_PATH})

# Tests of the tool's classes beside picocli's reading of its annotations, in the tool's package.
file(GLOB_RECURSE VEXO_TOOL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tool/*.java)
add_jar(vexo-tool-tests
  SOURCES ${VEXO_TOOL_TEST_SOURCES}
  INCLUDE_JARS vexo-tool vexo-jni ${VEXO_PICOCLI_JAR} ${VEXO_JUNIT_DIR}/junit-jupiter-api.jar
    ${VEXO_JUNIT_DIR}/junit-jupiter-params.jar ${VEXO_JUNIT_DIR}/apiguardian-api.jar ${VEXO_JUNIT_DIR}/opentest4j.jar
  OUTPUT_DIR ${CMAKE_BINARY_DIR}/tests/java)
get_target_property(VEXO_TOOL_TESTS_JAR vexo-tool-tests JAR_FILE)
get_target_property(VEXO_TOOL_JAR_FILE vexo-tool JAR_FILE)

# The install rules, run into an empty prefix: the tool tests use what a user would install.
set(VEXO_TEST_PREFIX ${VEXO_TEST_WORK_DIR}/prefix)
add_test(NAME tool_install
  COMMAND bash -c "rm -rf \"$1\" && \"$2\" --install \"$3\" --prefix \"$1\" >/dev/null"
    tool_install ${VEXO_TEST_PREFIX} ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR})
set_tests_properties(tool_install PROPERTIES FIXTURES_SETUP tool_prefix)

# Every public member of the natives' class and of the API has Javadoc: doclint finds none missing.
add_test(NAME javadoc_complete
  COMMAND bash -c "out=$(mktemp -d) && trap 'rm -rf \"$out\"' EXIT && \"$@\" -Werror -d \"$out\"" javadoc
    ${VEXO_JAVADOC_COMMAND})

# One JUnit class in its own JVM, with the driver folder on the loader's search path, the tool's
# prefix, and any further NAME=value settings.
function(vexo_add_api_junit name class driver_dir)
  add_test(NAME ${name}
    COMMAND ${VEXO_API_LAUNCH_PREFIX} ${VEXO_JVM_PREFIX} ${Java_JAVA_EXECUTABLE} -XX:-UsePerfData
      -Djava.library.path=${CMAKE_BINARY_DIR}/lib ${VEXO_TOOL_JAVA_HOME_OPTION}
      -Dvexo.test.work=${VEXO_TEST_WORK_DIR}
      -Dvexo.test.source=${PROJECT_SOURCE_DIR}/tests
      -Dvexo.test.fixtures=${CMAKE_BINARY_DIR}/tests/fixtures
      -Dvexo.test.softtokens=${VEXO_SOFT_TOKENS_DIR}
      -Dvexo.test.softhsm=${VEXO_SOFTHSM_TOKEN_DIR}
      -Dvexo.test.prefix=${VEXO_TEST_PREFIX}
      -Dvexo.test.drivers=${CMAKE_BINARY_DIR}/tests/fixtures/drivers
      -jar ${VEXO_JUNIT_LAUNCHER}
      --disable-banner --fail-if-no-tests --details=tree
      --class-path ${VEXO_API_CLASS_PATH}
      --select-class ${class}
    WORKING_DIRECTORY ${VEXO_TEST_WORK_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "LD_LIBRARY_PATH=${driver_dir};${ARGN}"
    FIXTURES_REQUIRED "soft_tokens;tool_prefix")
endfunction()

vexo_add_api_junit(api_no_token vexo.api.tests.ApiTest ${VEXO_DRIVERS_NONE})
vexo_add_api_junit(api_threads vexo.api.tests.ConcurrentCallersTest ${VEXO_DRIVERS_NONE})
vexo_add_api_junit(tool_no_token vexo.api.tests.ToolTest ${VEXO_DRIVERS_NONE})
vexo_add_api_junit(tool_verification_table vexo.api.tests.VerificationTableTest ${VEXO_DRIVERS_NONE})
vexo_add_api_junit(api_signature_forms vexo.api.tests.SignatureFormsTest ${VEXO_DRIVERS_NONE})
set(VEXO_API_CLASS_PATH ${VEXO_TOOL_TESTS_JAR}:${VEXO_TOOL_JAR_FILE}:${VEXO_JNI_JAR}:${VEXO_PICOCLI_JAR})
vexo_add_api_junit(tool_quick_line com.zelk.pkcs11.tool.QuickLineTest ${VEXO_DRIVERS_NONE})
set(VEXO_API_CLASS_PATH ${VEXO_API_TESTS_JAR}:${VEXO_JNI_JAR}:${VEXO_BC_CLASS_PATH})

# With pcscd showing the virtual reader and SoftHSM (or the fault module) behind the driver names.
set(VEXO_API_LAUNCH_PREFIX ${VEXO_WITH_PCSCD})
vexo_add_api_junit(api_card vexo.api.tests.HardwareTokenTest ${VEXO_DRIVERS_SOFTHSM}
  SOFTHSM2_CONF=${VEXO_SOFTHSM_TOKEN_DIR}/softhsm2.conf)
vexo_add_api_junit(tool_card vexo.api.tests.ToolCardTest ${VEXO_DRIVERS_SOFTHSM}
  SOFTHSM2_CONF=${VEXO_SOFTHSM_TOKEN_DIR}/softhsm2.conf)
set_tests_properties(api_card tool_card PROPERTIES FIXTURES_REQUIRED "soft_tokens;tool_prefix;softhsm_token"
  RESOURCE_LOCK softhsm_token)
unset(VEXO_API_LAUNCH_PREFIX)

# Two SoftHSM tokens at once, written with pkcs11-tool and p11tool, and the driver modules named by
# their paths (SoftHSM's, OpenSC's, the fault module's).
set(VEXO_TWO_TOKENS_DIR ${VEXO_TEST_WORK_DIR}/two-tokens)
add_test(NAME two_tokens
  COMMAND bash -c "rm -rf '${VEXO_TWO_TOKENS_DIR}' && mkdir -p '${VEXO_TWO_TOKENS_DIR}' && \
'${PROJECT_SOURCE_DIR}/tests/fixtures/make_two_tokens.sh' '${VEXO_TWO_TOKENS_DIR}'")
set_tests_properties(two_tokens PROPERTIES FIXTURES_SETUP two_tokens
  ENVIRONMENT "SOFTHSM2_MODULE=${VEXO_SOFTHSM_MODULE}")
find_file(VEXO_OPENSC_MODULE opensc-pkcs11.so PATHS /usr/lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/pkcs11
  /usr/lib NO_DEFAULT_PATH)
set(VEXO_API_LAUNCH_PREFIX ${VEXO_WITH_PCSCD})
vexo_add_api_junit(tool_token_choice vexo.api.tests.TokenChoiceTest ${VEXO_DRIVERS_NONE}
  SOFTHSM2_CONF=${VEXO_TWO_TOKENS_DIR}/softhsm2.conf VEXO_TEST_TWO_TOKENS=${VEXO_TWO_TOKENS_DIR}
  VEXO_TEST_SOFTHSM_MODULE=${VEXO_SOFTHSM_MODULE} VEXO_TEST_OPENSC_MODULE=${VEXO_OPENSC_MODULE}
  VEXO_FAKE_P11_SCENARIO=${VEXO_TEST_WORK_DIR}/token-choice-scenario.p11)
set_tests_properties(tool_token_choice PROPERTIES FIXTURES_REQUIRED "soft_tokens;tool_prefix;two_tokens")
unset(VEXO_API_LAUNCH_PREFIX)

vexo_add_api_junit(api_file_streaming vexo.api.tests.FileStreamingTest ${VEXO_DRIVERS_NONE})
