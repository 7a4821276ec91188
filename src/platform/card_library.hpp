#pragma once

#include <cstdint>

namespace vexo::platform {

// The file name of the GPKI card library, handed to the system loader unchanged (so on Linux it is
// looked up along LD_LIBRARY_PATH like the driver names).
inline constexpr const char* kCardLibraryName = "ICCDFCDLL.dll";

// The card library's readUserData (C calling convention): a reserved 0, the first text, its length
// up to its first zero byte, the second text, the output buffer, and the address of a count that
// holds the buffer's capacity on entry and the number of bytes delivered on return. 0 for success.
using ReadUserDataFunction = std::int32_t (*)(std::int32_t reserved, const char* first, std::int32_t firstLength,
                                              const char* second, unsigned char* buffer, std::int32_t* count);

// The card library's readUserData, loading the library at the first call that finds it; once found
// it stays loaded for the life of the process. None while the library or the function is absent,
// so everything else works without it.
ReadUserDataFunction CardLibraryReadUserData();

}  // namespace vexo::platform
