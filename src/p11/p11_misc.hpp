#pragma once

#include <cstddef>

#include "p11/p11_records.hpp"

namespace vexo {

// Loads a driver module by file name (handed to the system loader unchanged) and stores its
// function list at functionList. None when the file does not load, exports no
// "C_GetFunctionList", or that call answers anything but CKR_OK.
Pkcs11ModulePtr PKCS11_load_module(const char* fileName, CK_FUNCTION_LIST_PTR* functionList);

// size zeroed bytes from the crypto library's allocator; none for size 0 or no memory.
CryptoBytes PKCS11_alloc_zeroed(std::size_t size);

// A zero-terminated copy of a fixed-width, blank-padded Cryptoki field without its trailing
// blanks; none when memory runs out.
CryptoText PKCS11_dup_trimmed(const unsigned char* field, std::size_t width);

}  // namespace vexo
