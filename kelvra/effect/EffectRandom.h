// The particles' pseudo-random numbers: the C runtime's rand unless a test puts its own in.
#pragma once
#include <cstdint>

namespace ks::effect {

typedef int (*KS_RandFunc)();

// 0 to 32767 from the current source.
int32_t EffectRand();
// A source for EffectRand; null puts the runtime's rand back.
void SetEffectRand(KS_RandFunc source);

}  // namespace ks::effect
