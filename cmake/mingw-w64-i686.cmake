# Cross build for 32-bit Windows (PE32, i386) with Debian's mingw-w64: the DLL for a 32-bit JVM.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VEXO_MINGW_HOST i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# 64-bit time_t in the C runtime's time functions, as in the OpenSSL build, so that certificate
# times after 2038 are read right and both sides agree on the type (x86-64 has no other time_t).
add_compile_definitions(__MINGW_USE_VC2005_COMPAT)
