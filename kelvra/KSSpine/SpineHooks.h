// The engine's side of the runtime's hooks: engine memory, the pack file front and shared file
// textures; and the count of hook blocks still held, for checks.
#pragma once
#include <cstdint>

// Blocks the allocation hooks handed out and the free hook has not taken back.
int32_t SpineHookLiveBlocks();
