// Frame lists of the Texture and Mask units.
#include "ui/TexFrames.h"

#include <cstdio>
#include <cstring>

#include "file/KS_Json.h"
#include "renderer/KS_AtlasManager.h"
#include "renderer/KS_Texture.h"
#include "renderer/TextureAccess.h"
#include "ui/KSS_JsonBlock.h"
#include "ui/KS_UI_Unit_Tex.h"
#include "ui/LoadDir.h"

namespace ks::ui::tex_frames {

using ks::renderer::KS_AtlasManager;

namespace {

// Indices 0 to 3 match the uv arrays that SpriteRect fills and that Save and Read use.
const char* const kSides[4] = {"left", "top", "right", "bottom"};

// Only plain files, with no MAD File, get the load directory.
bool UsesLoadDir(const std::string& madFile) { return madFile.empty() && Is_Load_Dir(); }

}  // namespace

std::string StoredName(const std::string& madFile, const char* name)
{
    const std::string given = name ? name : "";
    // Example: with "ui/" in use, "a.png" is kept as "ui/a.png"; a null name counts as empty.
    return UsesLoadDir(madFile) ? std::string(Get_Load_Dir()) + given : given;
}

std::string GivenName(const std::string& madFile, const std::string& stored)
{
    const std::string directory = UsesLoadDir(madFile) ? Get_Load_Dir() : "";
    // The directory is stripped only when the name begins with it: "ui/a.png" gives "a.png", while
    // "other/a.png" stays as it is.
    if (!directory.empty() && stored.compare(0, directory.size(), directory) == 0)
        return stored.substr(directory.size());
    return stored;
}

bool LoadTexture(KSS_TexFrame* frame)
{
    if (!frame)
        return false;
    ks::renderer::KS_Texture* texture = nullptr;
    if (!ks::renderer::LoadTextureAndAtlas(frame->m_Name.c_str(), texture) || !texture)
        return false;
    // The old texture is released only once a new one has loaded.
    frame->ReleaseTexture();
    frame->m_Texture = texture;
    frame->m_TexW = texture->m_TextureSize[0];
    frame->m_TexH = texture->m_TextureSize[1];
    frame->m_ImageW = texture->m_ImageSize[0];
    frame->m_ImageH = texture->m_ImageSize[1];
    return true;
}

bool SpriteRect(const KSS_TexFrame* frame, float uv[4])
{
    // The sprite is looked up by the frame's full stored name, and only when its texture has an
    // atlas.
    if (!frame || !frame->m_Texture || !frame->m_Texture->m_Atlas)
        return false;
    KS_AtlasManager* atlases = KS_AtlasManager::Get_AtlasManager();
    const ks::renderer::KSS_AtlasSprite* sprite = atlases ? atlases->FindSprite(frame->m_Name.c_str()) : nullptr;
    if (!sprite)
        return false;
    // On a false answer uv is left as it was.
    uv[0] = sprite->m_TexLeft;
    uv[1] = sprite->m_TexTop;
    uv[2] = sprite->m_TexRight;
    uv[3] = sprite->m_TexBottom;
    return true;
}

KSS_TexFrame* NewLoaded(const std::string& stored, const float uv[4], bool lookSprite)
{
    KSS_TexFrame* frame = KSS_TexFrame::New(stored.c_str());
    if (!frame)
        return nullptr;
    // A frame whose texture fails to load is released, so the caller gets null rather than a frame
    // with no texture.
    if (!LoadTexture(frame)) {
        KS_UI_Unit_Tex::Release_Frame(frame);
        return nullptr;
    }
    // The given uv is used when sprite lookup is off or finds no sprite.
    if (!lookSprite || !SpriteRect(frame, frame->m_UV))
        std::memcpy(frame->m_UV, uv, sizeof(frame->m_UV));
    return frame;
}

void ReleaseAll(FrameList& frames, int32_t& count)
{
    for (KSS_TexFrame* frame : frames)
        KS_UI_Unit_Tex::Release_Frame(frame);
    frames.clear();
    count = 0;
}

void SetAtlas(FrameList& frames, int32_t& count, std::string& madFile, const char* name)
{
    // MAD File is set even when empty, but an empty name leaves the frames as they are.
    madFile = name ? name : "";
    if (madFile.empty())
        return;
    if (KS_AtlasManager* atlases = KS_AtlasManager::Get_AtlasManager())
        atlases->GetAtlas((Is_Load_Dir() ? std::string(Get_Load_Dir()) + madFile : madFile).c_str());
    ReleaseAll(frames, count);
}

void UpdateAtlas(FrameList& frames)
{
    // Frames without a matching sprite keep their rectangle.
    for (KSS_TexFrame* frame : frames)
        if (frame)
            SpriteRect(frame, frame->m_UV);
}

void ReleaseTextures(FrameList& frames)
{
    for (KSS_TexFrame* frame : frames)
        if (frame)
            frame->ReleaseTexture();
}

void Save(KSS_JsonBlock& block, const FrameList& frames, int32_t count, const std::string& madFile)
{
    char key[32];
    // Bounded by both: with count 3 and two frames, only frames 0 and 1 are written.
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(frames.size()); ++i) {
        const KSS_TexFrame* frame = frames[static_cast<size_t>(i)];
        std::snprintf(key, sizeof(key), "%d Name", i);
        // A null entry is saved as an empty name with a zero rectangle.
        block.Text(key, frame ? GivenName(madFile, frame->m_Name).c_str() : "");
        for (int side = 0; side < 4; ++side) {
            std::snprintf(key, sizeof(key), "%d %s", i, kSides[side]);
            block.Float(key, frame ? frame->m_UV[side] : 0.0f);
        }
    }
}

std::vector<ks::file::KSS_Numbered> HeldFrames(ks::file::KS_Json* json, int32_t count, const char* function)
{
    // The suffixes are the keys Save writes after each frame's number.
    return json->NumberedMembers(count, function, "", {" Name", " left", " top", " right", " bottom"});
}

void Read(ks::file::KS_Json* json, int32_t i, std::string& name, float uv[4])
{
    char key[32];
    std::snprintf(key, sizeof(key), "%d Name", i);
    const char* text = json->Get_char(key);
    name = text ? text : "";
    // Example: "./a.png" is read as "a.png".
    if (name.compare(0, 2, "./") == 0)
        name.erase(0, 2);
    for (int side = 0; side < 4; ++side) {
        std::snprintf(key, sizeof(key), "%d %s", i, kSides[side]);
        uv[side] = json->Get_float(key);
    }
}

}  // namespace ks::ui::tex_frames
