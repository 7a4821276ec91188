# The 32-bit Windows DLL, cross-built with mingw-w64 (cmake/mingw-w64-i686.cmake) from the same
# sources as the Linux library; only the platform seams differ (the *_windows.cpp files).
#
# OpenSSL's libcrypto is linked in statically, from scripts/build-openssl-mingw.sh.

set(VEXO_OPENSSL_MINGW_DIR ${CMAKE_BINARY_DIR}/openssl/install CACHE PATH
  "Headers and static libcrypto for mingw-w64 (made by scripts/build-openssl-mingw.sh)")
if(NOT EXISTS ${VEXO_OPENSSL_MINGW_DIR}/lib/libcrypto.a)
  message(FATAL_ERROR "No libcrypto.a in ${VEXO_OPENSSL_MINGW_DIR}: run scripts/build-openssl-mingw.sh")
endif()
add_library(OpenSSL::Crypto STATIC IMPORTED)
set_target_properties(OpenSSL::Crypto PROPERTIES
  IMPORTED_LOCATION ${VEXO_OPENSSL_MINGW_DIR}/lib/libcrypto.a
  INTERFACE_INCLUDE_DIRECTORIES ${VEXO_OPENSSL_MINGW_DIR}/include
  INTERFACE_LINK_LIBRARIES "ws2_32;gdi32;crypt32")

# Cryptoki types from p11-kit's header, which packs its structures as Windows drivers expect.
find_path(VEXO_P11KIT_INCLUDE_DIR p11-kit/pkcs11.h PATHS /usr/include/p11-kit-1 NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)
# jni.h from the JDK; its machine-dependent part comes from src/jni/win32.
find_path(VEXO_JDK_INCLUDE_DIR jni.h
  PATHS $ENV{JAVA_HOME}/include /usr/lib/jvm/java-17-openjdk-amd64/include NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)

function(vexo_windows_sources out)
  set(found)
  foreach(dir ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "_(posix|pcsclite)\\.cpp$")
    list(APPEND found ${sources})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

vexo_windows_sources(VEXO_CORE_SOURCES state util platform p11 main)
add_library(vexo_core STATIC ${VEXO_CORE_SOURCES})
target_include_directories(vexo_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_include_directories(vexo_core SYSTEM PUBLIC ${VEXO_P11KIT_INCLUDE_DIR})
target_link_libraries(vexo_core PUBLIC OpenSSL::Crypto winscard)
# The C runtime offers the POSIX re-entrant time functions (localtime_r, gmtime_r) on request.
target_compile_definitions(vexo_core PUBLIC OPENSSL_SUPPRESS_DEPRECATED WIN32_LEAN_AND_MEAN NOMINMAX
  _POSIX_THREAD_SAFE_FUNCTIONS=200112L)

vexo_windows_sources(VEXO_JNI_SOURCES jni)
add_library(VEXOPKCS11JNIV3 SHARED ${VEXO_JNI_SOURCES})
target_include_directories(VEXOPKCS11JNIV3 PRIVATE ${CMAKE_SOURCE_DIR}/src/jni/win32)
target_include_directories(VEXOPKCS11JNIV3 SYSTEM PRIVATE ${VEXO_JDK_INCLUDE_DIR})
target_link_libraries(VEXOPKCS11JNIV3 PRIVATE vexo_core)
# The natives leave the DLL under their plain JNI names (no _name@N forms), and nothing else does:
# only what is marked for export is exported, and nothing of the static libraries.
target_link_options(VEXOPKCS11JNIV3 PRIVATE -Wl,--kill-at -Wl,--exclude-libs,ALL -Wl,--no-undefined
  $<$<CONFIG:Release>:-s>)
set_target_properties(VEXOPKCS11JNIV3 PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

option(VEXO_BUILD_TESTS "Build the tests" ON)
if(VEXO_BUILD_TESTS)
  add_subdirectory(tests/windows)
endif()
