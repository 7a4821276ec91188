#pragma once

#include <cstdint>
#include <cstdio>

// The system calls behind FileStream; each system has its own file (file_stream_posix.cpp,
// file_stream_windows.cpp). FileStream checks the arguments before any of them is called.
namespace vexo::platform::os {

// Opens the regular file at a non-empty 8-bit path for binary reading; none when it cannot, or
// when the path names anything but a regular file (a folder, a device, a FIFO or socket). The open
// itself never waits: a FIFO without a writer is refused at once, not waited on.
std::FILE* OpenRegularFileForReading(const char* path);

// Size in bytes of an open file, taken from the file itself; -1 when the system cannot tell.
std::int64_t OpenFileSize(std::FILE* file);

}  // namespace vexo::platform::os
