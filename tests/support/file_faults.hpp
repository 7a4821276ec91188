#pragma once

// Files that misbehave while they are read, through tests/fixtures/file_faults.c preloaded into the
// test process: a file whose name holds "read-fails-at-N", "shrinks-at-N", "grows-at-N" or
// "changes-at-N" fails, is cut, gets one more byte, or gets another first byte when a read reaches
// its byte N. Test cases that need it carry "UnderFileFaults" in their names and are run once more
// with the library preloaded.

#include <dlfcn.h>

#include <string>

namespace vexo::test {

inline bool FileFaultsLoaded() {
    return dlsym(RTLD_DEFAULT, "vexo_file_faults_loaded") != nullptr;
}

// The name of a file with that fault at byte n.
inline std::string FaultyFileName(const std::string& fault, std::size_t n) {
    return fault + "-at-" + std::to_string(n) + ".bin";
}

}  // namespace vexo::test
