// Test tool: a small greedy Yappy encoder for pack fixtures.
#pragma once
#include <cstdint>
#include <vector>

namespace kstest {

// Matches keep offset >= length, so every byte they copy is already decoded.
// With 'multipleOf16' the stream is lengthened by splitting literal runs until
// its size is a multiple of 16 (an enciphered version-0.1 entry has no pad);
// the result is empty when that cannot be done.
std::vector<uint8_t> YappyEncode(const std::vector<uint8_t>& data, bool multipleOf16 = false);

}  // namespace kstest
