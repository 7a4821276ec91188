#pragma once

#include <cstddef>

namespace vexo {

// The standard base64 alphabet.
inline constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Whether the processor runs AVX2 code (checked once).
bool CpuHasAvx2();

// Encodes whole groups of three bytes into four characters each, reading exactly groups * 3 bytes
// (eight groups a step with AVX2 where the processor has it); returns the characters written.
std::size_t EncodeBase64Groups(const unsigned char* in, std::size_t groups, char* out);

// The last group of a text: one or two bytes into four characters with '=' padding; nothing for 0.
void EncodeBase64Tail(const unsigned char* in, std::size_t left, char* out);

}  // namespace vexo
