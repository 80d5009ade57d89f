// The MKZ container: "MKZ", 0, the uncompressed size (uint32, little-endian), a zlib stream.
#pragma once
#include <cstdint>

namespace ks::file {

constexpr uint32_t kMkzHeaderSize = 8;
// Room a compressed block keeps beyond its input size.
constexpr uint32_t kMkzSlack = 1032;

// True when the bytes begin with the container's magic (they may still be malformed).
bool IsMKZ(const uint8_t* data, uint32_t size);

// zlib status: Z_OK (0) when the whole source became a zlib stream of at most
// destLength bytes, its length then stored in destLength; Z_BUF_ERROR when it
// does not fit; Z_STREAM_ERROR for a null destination or source.
int DeflateBuffer(uint8_t* dest, uint32_t& destLength, const uint8_t* source, uint32_t sourceLength);

// Wraps size bytes in a container in a new K_MemoryManager block of size + kMkzSlack
// bytes (the capacity). False, with nothing allocated, when the data does not compress
// to size bytes or less, for empty input, or when no block is available.
bool CompressMKZ(const uint8_t* source, uint32_t size, uint8_t*& block, uint32_t& used,
                 uint32_t& capacity);

// Inflates a whole container into a new K_MemoryManager block; outSize is the inflated
// length, which may be less than the announced size. False, with nothing allocated and
// reason set, for a missing or short header, a corrupt or truncated stream, or a stream
// that inflates to more than the announced size.
bool InflateMKZ(const uint8_t* data, uint32_t size, uint8_t*& out, uint32_t& outSize,
                const char*& reason);

}  // namespace ks::file
