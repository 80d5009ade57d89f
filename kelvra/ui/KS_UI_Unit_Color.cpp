// Colour unit: its values, the colour table and the "Color" block.
#include "ui/KS_UI_Unit_Color.h"

#include "file/KS_Json.h"
#include "timeline/KS_Timeline.h"
#include "timeline/KS_TrackVector4.h"
#include "ui/KSS_JsonBlock.h"
#include "ui/KS_UIColor.h"
#include "ui/KS_UI_Unit_Timeline.h"

namespace ks::ui {

KS_UI_Unit_Color::~KS_UI_Unit_Color() { Set_Color(1.0f, 1.0f, 1.0f, 1.0f); }

// Value kind 3 is the four-float kind that ApplyTracks checks for. The track stays null until
// BindTracks.
void KS_UI_Unit_Color::RegisterParams() { m_Params.push_back(KSS_UnitParam{"Color", 3, nullptr}); }

void KS_UI_Unit_Color::BindTracks(KS_UI_Unit_Timeline* timeline)
{
    if (!timeline)
        return;
    // Every parameter is rebound. A timeline unit without a timeline leaves each track null, which
    // ApplyTracks skips. A null timeline unit changes nothing.
    for (KSS_UnitParam& param : m_Params)
        param.m_Track = timeline->m_Timeline ? timeline->m_Timeline->FindTrack(param.m_Name.c_str()) : nullptr;
}

void KS_UI_Unit_Color::ApplyTracks()
{
    for (const KSS_UnitParam& param : m_Params) {
        // Only a four-value track fits the four channels.
        const ks::timeline::KS_Track* track = param.m_Track;
        if (param.m_ValueKind != 3 || !track || track->m_ValueKind != ks::timeline::KS_Track::VECTOR4)
            continue;
        // The colour changes only when Evaluate succeeds at the track's own time; otherwise the
        // last colour stays.
        float rgba[4] = {};
        if (static_cast<const ks::timeline::KS_TrackVector4*>(track)->Evaluate(track->m_Time, rgba))
            Set_Color(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
}

void KS_UI_Unit_Color::TakeTableColour()
{
    if (m_ID == 0)
        return;
    KS_UIColor* table = Get_UIColor();
    // An ID the table lacks, or no table at all, keeps the current R, G, B, A.
    if (const ks::math::KSS_Vector4* rgba = table ? table->Get_Data(static_cast<uint32_t>(m_ID)) : nullptr)
        Set(*rgba);
}

void KS_UI_Unit_Color::Set_ID(int32_t id)
{
    m_ID = id;
    TakeTableColour();
}

void KS_UI_Unit_Color::Save(ks::file::KS_Json* json)
{
    // The block name comes from this kind's entry in kUnitBlockNames.
    KSS_JsonBlock block(json, kUnitBlockNames[kKind]);
    if (!block.IsOpen())
        return;
    SaveHead(block);
    block.Float("R", m_R);
    block.Float("G", m_G);
    block.Float("B", m_B);
    block.Float("A", m_A);
    block.Int("ID", m_ID);
}

void KS_UI_Unit_Color::Load(ks::file::KS_Json* json)
{
    if (!json)
        return;
    LoadHead(json);
    Set_Color(json->Get_float("R"), json->Get_float("G"), json->Get_float("B"), json->Get_float("A"));
    m_ID = json->Get_int("ID");
    // The table is read after the saved floats, so an ID the table holds overrides them and one it
    // lacks leaves them.
    TakeTableColour();
}

void KS_UI_Unit_Color::Copy(KS_UI_Unit* destination)
{
    KS_UI_Unit_Color* d = dynamic_cast<KS_UI_Unit_Color*>(destination);
    if (!d || d == this)
        return;
    d->m_Count = m_Count;
    d->m_ID = m_ID;
    // The current values are copied without reading the table, so the destination matches this
    // unit even if the table entry has changed since.
    d->Set_Color(m_R, m_G, m_B, m_A);
}

}  // namespace ks::ui
