#pragma once

#include <cstdio>
#include <string>

// The system calls behind OutputFile; each system has its own file (output_file_posix.cpp,
// output_file_windows.cpp).
namespace vexo::platform::os {

// Creates a new file for binary writing at path, failing when a file of that name exists.
std::FILE* CreateNewFileForWriting(const std::string& path);

// Puts the file at from in the place of the one at to, replacing it.
bool MoveOverTarget(const std::string& from, const std::string& to);

// Removes the file at path; nothing when there is none.
void RemoveFile(const std::string& path);

// A number that differs between processes, for temporary names.
unsigned long ProcessNumber();

}  // namespace vexo::platform::os
