#pragma once

#include <cstddef>

namespace vexo::platform {

// Asks the PC/SC service, in user scope, for the names of the attached readers, as a list of
// zero-terminated names ending in an empty one. capacity is the size announced to the service;
// buffer must hold at least that many bytes. False when there is no service or the listing fails
// (no reader, or a list longer than the capacity).
bool ListSmartCardReaders(char* buffer, std::size_t capacity);

}  // namespace vexo::platform
