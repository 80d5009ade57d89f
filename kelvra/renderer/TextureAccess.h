// How every user gets a file texture and gives any texture back.
#pragma once

namespace ks::renderer {

class KS_Texture;

// The file texture of a name (a file or a sprite of a loaded atlas), with one more reference;
// a texture without an atlas gets the "pack_" companion atlas of the name, when there is one.
// out is the texture or null; false when it cannot be made.
bool LoadTextureAndAtlas(const char* name, KS_Texture*& out);
// Gives one reference back to the pool of the texture's kind (a texture of no pool is
// destroyed) and clears the pointer. Null does nothing.
void ReleaseTexture(KS_Texture*& texture);

}  // namespace ks::renderer
