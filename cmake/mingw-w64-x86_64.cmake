# Cross build for 64-bit Windows (PE32+, x86-64) with Debian's mingw-w64: the DLL for a 64-bit JVM.
# Its time_t is always 64 bits.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VEXO_MINGW_HOST x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
