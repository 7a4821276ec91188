#pragma once

// The system calls behind LoadedModule; each system has its own file (module_loader_posix.cpp,
// module_loader_windows.cpp). LoadedModule checks the arguments before any of them is called.
namespace vexo::platform::os {

// Loads the module of a non-empty name, handed to the system loader unchanged; none when it
// cannot.
void* LoadModule(const char* name);

// The address of a loaded module's exported symbol; none when it exports no such name.
void* ModuleSymbol(void* module, const char* name);

void UnloadModule(void* module);

}  // namespace vexo::platform::os
