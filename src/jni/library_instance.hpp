#pragma once

#include "state/library.hpp"

namespace vexo::jni {

// The one library record the natives share; only the native call helper hands it out, under the
// natives' lock.
Library& TheLibrary();

}  // namespace vexo::jni
