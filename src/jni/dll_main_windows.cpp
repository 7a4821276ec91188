#include <windows.h>

// The library keeps no per-thread data, so the system need not call in for every thread the
// Java runtime starts and ends. Nothing else happens at load or unload.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
