// The path key that pack directories and file-name caches share.
#include "base/PathKey.h"

namespace ks::base {

namespace {

// '\' counts as '/', ASCII capitals as small letters; every other byte as a signed char.
inline uint32_t Normalise(char c)
{
    if (c == '\\')
        return '/';
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint32_t>(c + 32);
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
}

}  // namespace

uint32_t MakePathKeyLow(const char* text, int32_t length)
{
    if (length <= 0)
        return 0;
    const uint32_t n = static_cast<uint32_t>(length);
    return ((n & 0xFF) << 24) + n * Normalise(text[0]);
}

int64_t MakePathKey(const char* text, int32_t length)
{
    if (length <= 0)
        return 0;
    // The first byte enters twice: in the seed and in the first round.
    uint32_t high = (Normalise(text[0]) << 7) + static_cast<uint32_t>(length);
    for (int32_t i = 0; i < length; ++i)
        high = (high * 1000003u) ^ Normalise(text[i]);
    const uint64_t key = (static_cast<uint64_t>(high) << 32) | MakePathKeyLow(text, length);
    return static_cast<int64_t>(key);
}

}  // namespace ks::base
