// Texture unit: frames, the shown frame, atlases and the "Texture" block.
#include "ui/KS_UI_Unit_Tex.h"

#include <new>
#include <vector>

#include "base/K_MemoryManager.h"
#include "file/KS_Json.h"
#include "renderer/KS_FileTextureManager.h"
#include "renderer/TextureAccess.h"
#include "ui/KSS_JsonBlock.h"
#include "ui/SceneBudget.h"
#include "ui/TexFrames.h"

namespace ks::ui {

using ks::base::K_MemoryManager;

namespace {

// This rectangle covers the whole texture, with the origin first and the far edges at indexes 2
// and 3.
const float kWholeImage[4] = {0.0f, 0.0f, 1.0f, 1.0f};

}  // namespace

// The frame is built in memory from the memory manager, so it must go through Release_Frame, which
// runs the destructor and then Free, and never through delete. The result is null when there is no
// manager or the allocation fails.
KSS_TexFrame* KSS_TexFrame::New(const char* name)
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    void* block = memory ? memory->Alloc(sizeof(KSS_TexFrame)) : nullptr;
    if (!block)
        return nullptr;
    KSS_TexFrame* frame = new (block) KSS_TexFrame();
    frame->m_Name = name ? name : "";
    return frame;
}

void KSS_TexFrame::ReleaseTexture()
{
    if (!m_Texture)
        return;
    // Frames hold file textures. Once shutdown has destroyed their pool, the pool took the
    // texture with it: only the pointer is left to forget.
    if (ks::renderer::KS_FileTextureManager::GetInstance())
        ks::renderer::ReleaseTexture(m_Texture);
    m_Texture = nullptr;
}

KS_UI_Unit_Tex::~KS_UI_Unit_Tex()
{
    // Release goes by m_Count as well as the list.
    tex_frames::ReleaseAll(m_Frames, m_Count);
    m_MadFile.clear();
}

int32_t KS_UI_Unit_Tex::FrameCount() const
{
    // The lower of Count and the list size is used, so a smaller Count hides the tail frames.
    // Every index check goes through this.
    const int32_t listed = static_cast<int32_t>(m_Frames.size());
    return m_Count < listed ? m_Count : listed;
}

void KS_UI_Unit_Tex::Add(const char* name)
{
    if (!name)
        return;
    const std::string stored = tex_frames::StoredName(m_MadFile, name);
    KSS_TexFrame* frame = nullptr;
    // With Option set, the frame is made without a texture and Get_Texture loads it when it is
    // first shown. With Option 0, it is loaded now.
    if (m_Option != 0) {
        frame = KSS_TexFrame::New(stored.c_str());
    } else {
        frame = tex_frames::NewLoaded(stored, kWholeImage, true);
        // Without a sprite the frame shows the image's share of its power-of-two texture.
        if (frame && !tex_frames::SpriteRect(frame, frame->m_UV)) {
            // An image 100 wide in a 128-wide texture gives 100/128 = 0.78125. A texture width of
            // 0 gives the full 1.
            frame->m_UV[2] = frame->m_TexW > 0.0f ? frame->m_ImageW / frame->m_TexW : 1.0f;
            frame->m_UV[3] = frame->m_TexH > 0.0f ? frame->m_ImageH / frame->m_TexH : 1.0f;
        }
    }
    if (!frame)
        return;
    m_Frames.push_back(frame);
    // Count is reset to the list size, which shows again any frames a smaller Count had hidden.
    m_Count = static_cast<int32_t>(m_Frames.size());
}

bool KS_UI_Unit_Tex::Add_Rect(const char* name, const float uv[4])
{
    if (!name || !uv)
        return false;
    return Append(tex_frames::StoredName(m_MadFile, name), uv);
}

bool KS_UI_Unit_Tex::Append(const std::string& stored, const float uv[4])
{
    // The rectangle is taken as given, and no sprite lookup happens here.
    KSS_TexFrame* frame =
        m_Option != 0 ? KSS_TexFrame::New(stored.c_str()) : tex_frames::NewLoaded(stored, uv, true);
    if (!frame)
        return false;
    m_Frames.push_back(frame);
    m_Count = static_cast<int32_t>(m_Frames.size());
    return true;
}

void KS_UI_Unit_Tex::Del(int32_t i)
{
    if (i < 0 || i >= FrameCount())
        return;
    Release_Frame(m_Frames[static_cast<size_t>(i)]);
    m_Frames.erase(m_Frames.begin() + i);
    m_Count = static_cast<int32_t>(m_Frames.size());
    // Select is clamped to the last frame, or 0 when none is left. For example, with 3 frames and
    // Select 2, deleting one frame leaves Select at 1.
    if (m_Select >= m_Count)
        m_Select = m_Count > 0 ? m_Count - 1 : 0;
}

void KS_UI_Unit_Tex::Select(int32_t i)
{
    if (i < 0 || i >= FrameCount())
        return;
    // With Option 0, every frame already holds its texture, so only the index moves.
    if (m_Option == 0) {
        m_Select = i;
        return;
    }
    if (i == m_Select)
        return;
    const int32_t previous = m_Select;
    m_Select = i;
    // Select may hold anything a script stored.
    if (previous >= 0 && previous < static_cast<int32_t>(m_Frames.size()) && m_Frames[previous])
        m_Frames[previous]->ReleaseTexture();
}

bool KS_UI_Unit_Tex::Set_Atlas(const char* name)
{
    tex_frames::SetAtlas(m_Frames, m_Count, m_MadFile, name);
    // The result is true whatever SetAtlas did.
    return true;
}

void KS_UI_Unit_Tex::Update_Atlas() { tex_frames::UpdateAtlas(m_Frames); }

void KS_UI_Unit_Tex::Del_Texture() { tex_frames::ReleaseTextures(m_Frames); }

ks::renderer::KS_Texture* KS_UI_Unit_Tex::Get_Texture()
{
    if (m_Select < 0 || m_Select >= FrameCount())
        return nullptr;
    KSS_TexFrame* frame = m_Frames[static_cast<size_t>(m_Select)];
    if (!frame)
        return nullptr;
    // A lazily loaded frame gets its texture on the first request.
    if (m_Option != 0 && !frame->m_Texture)
        tex_frames::LoadTexture(frame);
    return frame->m_Texture;
}

void KS_UI_Unit_Tex::Release_Frame(KSS_TexFrame* frame)
{
    if (!frame)
        return;
    frame->ReleaseTexture();
    // The destructor is called by hand to match the placement new in New.
    frame->~KSS_TexFrame();
    if (K_MemoryManager* memory = K_MemoryManager::GetInstance())
        memory->Free(frame);
}

void KS_UI_Unit_Tex::SelectLoaded(int32_t s)
{
    if (s < 0 || s >= FrameCount())
        return;
    // With Option set, Select runs, which releases the texture of the frame previously selected.
    if (m_Option == 0)
        m_Select = s;
    else
        Select(s);
}

void KS_UI_Unit_Tex::Save(ks::file::KS_Json* json)
{
    KSS_JsonBlock block(json, kUnitBlockNames[kKind]);
    if (!block.IsOpen())
        return;
    SaveHead(block);
    block.Int("Option", m_Option);
    block.Int("Select", m_Select);
    block.Text("MAD File", m_MadFile.c_str());
    tex_frames::Save(block, m_Frames, FrameCount(), m_MadFile);
}

void KS_UI_Unit_Tex::Load(ks::file::KS_Json* json)
{
    if (!json)
        return;
    LoadHead(json);
    static const char kFunction[] = "ks::ui::KS_UI_Unit_Tex::Load";
    // Frames are weighed with the tree being built (with a unit of its own when none is).
    const SceneBudget budget;
    // Frames are collected before Option and the atlas are read.
    const std::vector<ks::file::KSS_Numbered> held = tex_frames::HeldFrames(json, m_Count, kFunction);
    m_Option = json->Get_int("Option");
    const int32_t s = json->Get_int("Select");
    const char* mad = json->Get_char("MAD File");
    // The atlas name is set before any frame is added, because Add_Rect stores names through
    // StoredName with m_MadFile.
    Set_Atlas(mad ? mad : "");
    tex_frames::ReleaseAll(m_Frames, m_Count);
    // Select starts at 0, so an out-of-range saved Select leaves it at 0 after SelectLoaded.
    m_Select = 0;
    std::string name;
    float uv[4];
    for (const ks::file::KSS_Numbered& member : held) {
        // A missing frame's empty name loads nothing; with Option set it is kept, unloaded, so
        // that the later frames keep their numbers.
        if (member.m_Missing > 0 && m_Option != 0) {
            // With m_Missing 2, two empty-named frames go in ahead of this member, so it keeps its
            // number. A refused budget stops the load with the frames added so far.
            if (!SceneBudget::Take(member.m_Missing * SceneBudget::Frame(0), kFunction))
                break;
            for (int32_t k = 0; k < member.m_Missing; ++k)
                Add_Rect("", kWholeImage);
        }
        if (!member.m_Held)
            break;
        tex_frames::Read(json, member.m_Number, name, uv);
        // When the budget refuses a frame, loading stops and the earlier frames stay.
        if (!SceneBudget::Take(SceneBudget::Frame(name.size()), kFunction))
            break;
        Add_Rect(name.c_str(), uv);
    }
    SelectLoaded(s);
}

void KS_UI_Unit_Tex::Copy(KS_UI_Unit* destination)
{
    KS_UI_Unit_Tex* d = dynamic_cast<KS_UI_Unit_Tex*>(destination);
    if (!d || d == this)
        return;
    // Option is set first, so Append loads the frames at once or lazily as this unit does.
    d->m_Option = m_Option;
    tex_frames::ReleaseAll(d->m_Frames, d->m_Count);
    d->m_MadFile = m_MadFile;
    // The names as kept: a copy names the same files whatever the load directory is now.
    for (int32_t i = 0; i < FrameCount(); ++i)
        if (const KSS_TexFrame* frame = m_Frames[static_cast<size_t>(i)])
            d->Append(frame->m_Name, frame->m_UV);
    // The destination's own SelectLoaded applies its range check and its Option rule.
    d->SelectLoaded(m_Select);
}

}  // namespace ks::ui
