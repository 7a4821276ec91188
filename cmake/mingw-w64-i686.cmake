# Cross build for 32-bit Windows with Debian's mingw-w64 (POSIX threads flavour, for std::mutex).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VEXO_MINGW_HOST i686-w64-mingw32)

set(CMAKE_C_COMPILER ${VEXO_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEXO_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${VEXO_MINGW_HOST}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VEXO_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# 64-bit time_t in the C runtime's time functions, as in the OpenSSL build, so that certificate
# times after 2038 are read right and both sides agree on the type.
add_compile_definitions(__MINGW_USE_VC2005_COMPAT)
# The compiler's own runtime (libgcc, libstdc++, winpthread) goes inside each binary, so that
# nothing but system DLLs is needed next to it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
