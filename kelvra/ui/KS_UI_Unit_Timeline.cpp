// Timeline unit: its block, its shared timeline and the play state the scene tree drives.
#include "ui/KS_UI_Unit_Timeline.h"

#include "file/KS_Json.h"
#include "timeline/KS_Timeline.h"
#include "timeline/KS_TimelineManager.h"
#include "ui/KSS_JsonBlock.h"

using ks::file::KS_Json;
using ks::timeline::KS_TimelineManager;

namespace ks::ui {

// Gives the shared timeline back through ReleaseTimeline, so a unit destroyed mid-play drops its
// manager reference.
KS_UI_Unit_Timeline::~KS_UI_Unit_Timeline() { ReleaseTimeline(); }

void KS_UI_Unit_Timeline::ReleaseTimeline()
{
    // The manager is asked only when it still exists; without one the pointer and name are cleared
    // all the same. The play flag is left as it was.
    if (m_Timeline)
        if (KS_TimelineManager* timelines = KS_TimelineManager::GetInstance())
            timelines->Give(m_Timeline);
    m_Timeline = nullptr;
    m_TimelineFile.clear();
    m_Time = 0.0f;
}

void KS_UI_Unit_Timeline::LoadTimeline(const char* name)
{
    // Releasing first means a reload never holds two references. A null name counts as empty and
    // returns early, with no timeline and the play flag untouched.
    ReleaseTimeline();
    m_TimelineFile = name ? name : "";
    if (m_TimelineFile.empty())
        return;
    if (KS_TimelineManager* timelines = KS_TimelineManager::GetInstance())
        m_Timeline = timelines->Load(m_TimelineFile.c_str());
    m_Playing = false;
    m_Time = 0.0f;
}

void KS_UI_Unit_Timeline::Save(KS_Json* json)
{
    if (!m_Timeline)
        return;
    KSS_JsonBlock block(json, "Timeline");
    block.Text("Timeline File", m_TimelineFile.c_str());
}

void KS_UI_Unit_Timeline::Load(KS_Json* json)
{
    if (json)
        LoadTimeline(json->Get_char("Timeline File"));
}

void KS_UI_Unit_Timeline::Copy(KS_UI_Unit* destination)
{
    if (!m_Timeline || !destination)
        return;
    // The destination loads the same file and takes its own manager reference. It starts stopped
    // at 0, whatever this unit's time is.
    static_cast<KS_UI_Unit_Timeline*>(destination)->LoadTimeline(m_TimelineFile.c_str());
}

void KS_UI_Unit_Timeline::Control(int32_t command)
{
    // Commands outside PLAY..STOP are ignored.
    if (command < PLAY || command > STOP)
        return;
    m_Playing = command == PLAY;
    // PLAY sets playing and rewinds to 0. PAUSE clears playing and keeps the time. STOP clears
    // playing and rewinds.
    if (command != PAUSE) {
        m_Time = 0.0f;
        if (m_Timeline)
            m_Timeline->SetTime(0.0f);
    }
}

bool KS_UI_Unit_Timeline::Advance(float seconds)
{
    if (!m_Playing || !m_Timeline)
        return false;
    // For example, 0.5 + 0.016 gives 0.516. The shared timeline is set to this unit's own time on
    // every frame.
    m_Time += seconds;
    m_Timeline->SetTime(m_Time);
    return true;
}

}  // namespace ks::ui
