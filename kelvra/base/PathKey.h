// 64-bit keys of file paths: case-insensitive, '\' equal to '/'.
#pragma once
#include <cstdint>

namespace ks::base {

// High word: multiplicative hash of the normalised bytes; low word: length and first byte.
int64_t MakePathKey(const char* text, int32_t length);
uint32_t MakePathKeyLow(const char* text, int32_t length);

}  // namespace ks::base
