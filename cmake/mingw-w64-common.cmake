# What both mingw-w64 cross builds share (Debian's POSIX threads flavour, for std::mutex); the
# toolchain file of each architecture sets CMAKE_SYSTEM_PROCESSOR and VEXO_MINGW_HOST first.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${VEXO_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEXO_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${VEXO_MINGW_HOST}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VEXO_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own runtime (libgcc, libstdc++, winpthread) goes inside each binary, so that
# nothing but system DLLs is needed next to it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
