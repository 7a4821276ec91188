#pragma once

#include "util/progress_counter.hpp"

namespace vexo::jni {

// How far the running file-to-file operation has come. Outside the library record and its lock:
// another thread reads it while the operation holds the lock.
inline ProgressCounter& FileProgress() {
    static ProgressCounter* const progress = new ProgressCounter;  // never destroyed: natives may run at exit
    return *progress;
}

}  // namespace vexo::jni
