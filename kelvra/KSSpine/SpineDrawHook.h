// The process-wide hook that skeleton draws go through (the mesh merger's, once the scene-node
// pool is made); null: skeletons draw their attachments directly.
#pragma once
#include <cstdint>

namespace ks::math {
struct KSS_Matrix4;
}
namespace ks::renderer {
class KS_Texture;
}

// mode 0 before a skeleton, 1 per attachment (texture, 3 floats a vertex, 2 UV floats a vertex,
// vertex count, colour of 4 floats or null, indices, index count, draw matrix or null), 2 after it.
typedef bool (*KS_SpineDrawHook)(int32_t mode, ks::renderer::KS_Texture* texture, const float* positions,
                                 const float* uvs, int32_t vertexCount, const float* colour,
                                 const uint16_t* indices, int32_t indexCount,
                                 const ks::math::KSS_Matrix4* vertexMatrix);

extern KS_SpineDrawHook SpineDrawHook;
