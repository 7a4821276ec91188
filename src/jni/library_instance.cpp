#include "jni/library_instance.hpp"

#include "main/crypto/crypto_init.hpp"

namespace vexo::jni {

Library& TheLibrary() {
    // Never destroyed: at process exit a loaded driver may already have torn itself down, so
    // nothing of ours calls into it then.
    static Library* const library = [] {
        // Before any native touches the crypto library, so that no call of it reads a
        // configuration file on its own.
        PrepareCryptoLibrary();
        return new Library;
    }();
    return *library;
}

}  // namespace vexo::jni
