#include "jni/library_instance.hpp"

namespace vexo::jni {

Library& TheLibrary() {
    // Never destroyed: at process exit a loaded driver may already have torn itself down, so
    // nothing of ours calls into it then.
    static Library* const library = new Library;
    return *library;
}

}  // namespace vexo::jni
