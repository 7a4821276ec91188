# The outside parts of the Windows DLLs, cross-built with mingw-w64 for 32-bit
# (cmake/mingw-w64-i686.cmake) and 64-bit Windows (cmake/mingw-w64-x86_64.cmake) from the same sources
# as the Linux library; only the platform seams differ (the *_windows.cpp files).

# OpenSSL's libcrypto, linked in statically, from scripts/build-openssl-mingw.sh, built for the same
# architecture into the same build folder.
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

# Cryptoki types from p11-kit's header (header only), which packs its structures as Windows
# drivers expect (one-byte packing on both architectures; CK_ULONG is unsigned long, 4 bytes on both).
find_path(VEXO_P11KIT_INCLUDE_DIR p11-kit/pkcs11.h PATHS /usr/include/p11-kit-1 NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(vexo_p11kit_header INTERFACE)
target_include_directories(vexo_p11kit_header SYSTEM INTERFACE ${VEXO_P11KIT_INCLUDE_DIR})
set(VEXO_P11KIT vexo_p11kit_header)

# The system's PC/SC client.
set(VEXO_PCSC winscard)

# jni.h from the JDK, its machine-dependent part (for both architectures) from src/jni/win32.
set(JNI_INCLUDE_DIRS ${JNI_INCLUDE_DIR} ${CMAKE_SOURCE_DIR}/src/jni/win32)

add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX
  # The C runtime offers the POSIX re-entrant time functions (localtime_r, gmtime_r) on request.
  _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
