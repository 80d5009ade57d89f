// Mask unit: frames, the used frame, atlases and the "Mask" block.
#include "ui/KS_UI_Unit_Mask.h"

#include "file/KS_Json.h"
#include "ui/KSS_JsonBlock.h"
#include "ui/SceneBudget.h"
#include "ui/TexFrames.h"

namespace ks::ui {

// Frames go back through the shared frame helpers, with Count passed alongside the vector.
KS_UI_Unit_Mask::~KS_UI_Unit_Mask()
{
    tex_frames::ReleaseAll(m_Frames, m_Count);
    m_MadFile.clear();
}

bool KS_UI_Unit_Mask::Add_Rect(const char* name, const float uv[4])
{
    // A null name or rectangle adds nothing; the stored name is worked out against the current MAD
    // File.
    if (!name || !uv)
        return false;
    return Append(tex_frames::StoredName(m_MadFile, name), uv);
}

bool KS_UI_Unit_Mask::Append(const std::string& stored, const float uv[4])
{
    KSS_TexFrame* frame = tex_frames::NewLoaded(stored, uv, false);
    if (!frame)
        return false;
    m_Frames.push_back(frame);
    // Count is set from the vector after each push, so it tracks the frames actually kept.
    m_Count = static_cast<int32_t>(m_Frames.size());
    return true;
}

void KS_UI_Unit_Mask::Del(int32_t i)
{
    // Both Count and the vector bound i, so a Count larger than the vector cannot index past it.
    if (i < 0 || i >= m_Count || i >= static_cast<int32_t>(m_Frames.size()))
        return;
    KS_UI_Unit_Tex::Release_Frame(m_Frames[static_cast<size_t>(i)]);
    m_Frames.erase(m_Frames.begin() + i);
    m_Count = static_cast<int32_t>(m_Frames.size());
}

void KS_UI_Unit_Mask::Select(int32_t i)
{
    // Only the upper bound is tested, so a negative i is accepted, and SelectedFrame then returns
    // null.
    if (i < m_Count)
        m_Select = i;
}

KSS_TexFrame* KS_UI_Unit_Mask::SelectedFrame() const
{
    if (m_Select < 0 || m_Select >= m_Count || m_Select >= static_cast<int32_t>(m_Frames.size()))
        return nullptr;
    return m_Frames[static_cast<size_t>(m_Select)];
}

// Always true; what SetAtlas does with the frames is left to the helper.
bool KS_UI_Unit_Mask::Set_Atlas(const char* name)
{
    tex_frames::SetAtlas(m_Frames, m_Count, m_MadFile, name);
    return true;
}

void KS_UI_Unit_Mask::Update_Atlas() { tex_frames::UpdateAtlas(m_Frames); }

void KS_UI_Unit_Mask::Del_Texture() { tex_frames::ReleaseTextures(m_Frames); }

void KS_UI_Unit_Mask::Save(ks::file::KS_Json* json)
{
    KSS_JsonBlock block(json, kUnitBlockNames[kKind]);
    if (!block.IsOpen())
        return;
    SaveHead(block);
    block.Int("Select", m_Select);
    block.Text("MAD File", m_MadFile.c_str());
    const int32_t listed = static_cast<int32_t>(m_Frames.size());
    // At most min(Count, frames held) frames are written: Count 5 with 3 frames writes 3.
    tex_frames::Save(block, m_Frames, m_Count < listed ? m_Count : listed, m_MadFile);
}

void KS_UI_Unit_Mask::Load(ks::file::KS_Json* json)
{
    if (!json)
        return;
    LoadHead(json);
    static const char kFunction[] = "ks::ui::KS_UI_Unit_Mask::Load";
    // Frames are weighed with the tree being built (with a unit of its own when none is).
    const SceneBudget budget;
    const std::vector<ks::file::KSS_Numbered> held = tex_frames::HeldFrames(json, m_Count, kFunction);
    const int32_t s = json->Get_int("Select");
    const char* mad = json->Get_char("MAD File");
    // The atlas is set before the frames are rebuilt, so each Add_Rect below stores its name
    // against the new MAD File.
    Set_Atlas(mad ? mad : "");
    tex_frames::ReleaseAll(m_Frames, m_Count);
    std::string name;
    float uv[4];
    // A missing frame's empty name loads nothing; the entry not held is the last.
    for (const ks::file::KSS_Numbered& member : held) {
        if (!member.m_Held)
            break;
        tex_frames::Read(json, member.m_Number, name, uv);
        // Once the budget refuses a frame, loading stops; the frames added before it stay.
        if (!SceneBudget::Take(SceneBudget::Frame(name.size()), kFunction))
            break;
        Add_Rect(name.c_str(), uv);
    }
    // A loaded Select at or past the new Count is ignored, and the previous Select stays.
    if (s < m_Count)
        m_Select = s;
}

void KS_UI_Unit_Mask::Copy(KS_UI_Unit* destination)
{
    KS_UI_Unit_Mask* d = dynamic_cast<KS_UI_Unit_Mask*>(destination);
    if (!d || d == this)
        return;
    // The destination's frames are released and its MAD File set before any Append.
    tex_frames::ReleaseAll(d->m_Frames, d->m_Count);
    d->m_MadFile = m_MadFile;
    for (int32_t i = 0; i < m_Count && i < static_cast<int32_t>(m_Frames.size()); ++i)
        if (const KSS_TexFrame* frame = m_Frames[static_cast<size_t>(i)])
            d->Append(frame->m_Name, frame->m_UV);
    // Select is copied only when it falls inside the destination's new frame count.
    if (m_Select < d->m_Count)
        d->m_Select = m_Select;
}

}  // namespace ks::ui
