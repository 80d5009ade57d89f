// What the Texture and Mask units do alike with their frame lists: names and the load
// directory, textures, atlas rectangles and the frames' members of the unit block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ks::file {
class KS_Json;
struct KSS_Numbered;
}

namespace ks::ui {

struct KSS_TexFrame;
struct KSS_JsonBlock;

namespace tex_frames {

typedef std::vector<KSS_TexFrame*> FrameList;

// The name a frame keeps: the load directory in front of a plain file name (no MAD File)
// while the directory is in use; sprite names as given.
std::string StoredName(const std::string& madFile, const char* name);
// A kept name as scene files and event texts carry it: without the load directory in front
// while that directory is in use, so that it is named once when read back under it.
std::string GivenName(const std::string& madFile, const std::string& stored);
// Loads the frame's texture from its name and copies the texture and image sizes. False (no
// texture) when it cannot be loaded.
bool LoadTexture(KSS_TexFrame* frame);
// The sprite's UV rectangle when the frame's texture has an atlas that knows the name.
bool SpriteRect(const KSS_TexFrame* frame, float uv[4]);
// A new frame named `stored` with its texture loaded and the UV rectangle `uv`; null when the
// texture cannot be loaded. With lookSprite an atlas sprite's rectangle wins over uv.
KSS_TexFrame* NewLoaded(const std::string& stored, const float uv[4], bool lookSprite);
// Every frame released, the list emptied, count 0.
void ReleaseAll(FrameList& frames, int32_t& count);
// The unit's Set_Atlas: MAD File := name; a non-empty name loads the description and drops
// every frame (Select is the caller's).
void SetAtlas(FrameList& frames, int32_t& count, std::string& madFile, const char* name);
// Frames whose texture has an atlas that knows their name take the sprite's rectangle.
void UpdateAtlas(FrameList& frames);
// Every frame gives its texture back; the frames stay.
void ReleaseTextures(FrameList& frames);
// "%d Name" (the given name), "%d left", "%d top", "%d right", "%d bottom" of frames 0 to
// count - 1.
void Save(KSS_JsonBlock& block, const FrameList& frames, int32_t count, const std::string& madFile);
// The frames below count that a block holds members of, as KS_Json::NumberedMembers gives them:
// a missing frame has the empty name and no rectangle.
std::vector<ks::file::KSS_Numbered> HeldFrames(ks::file::KS_Json* json, int32_t count, const char* function);
// Frame i's members from the current branch: a name beginning with "./" loses those two
// characters.
void Read(ks::file::KS_Json* json, int32_t i, std::string& name, float uv[4]);

}  // namespace tex_frames
}  // namespace ks::ui
