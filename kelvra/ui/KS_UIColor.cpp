// The colour table: "color.json" both ways.
#include "ui/KS_UIColor.h"

#include <cstdio>

#include "base/Logger.h"
#include "file/KS_Json.h"

namespace ks::ui {

using ks::base::Logger;
using ks::file::KS_Json;
using ks::file::KSS_Branch;
using ks::file::KSS_Member;
using ks::math::KSS_Vector4;

namespace {

const char kDefaultFile[] = "color.json";
const char kUIColor[] = "UI Color";

}  // namespace

KS_UIColor::KS_UIColor() {}

KS_UIColor::~KS_UIColor() {}

void KS_UIColor::Load(const char* file)
{
    const char* name = file ? file : kDefaultFile;
    Logger::Report(nullptr, "ks::file::KS_Json::LoadFileNew", "KS_Json::LoadFileNew :  %s", name);
    KS_Json json;
    // An unreadable file leaves both the colours and m_FileName untouched.
    if (!json.LoadFileName(name) || !json.GetRoot())
        return;
    m_FileName = name;
    // Entries are marked absent rather than erased, so pointers from Get_Data stay valid; ids the
    // new file lacks then read as null.
    for (auto& entry : m_Colors)
        entry.second.m_Present = false;
    KSS_Branch* colors = json.FindBranch(kUIColor, json.GetRoot());
    // Without a "UI Color" branch, the name is kept and every entry stays absent.
    if (!colors)
        return;
    for (const KSS_Member& member : colors->m_list) {
        KSS_Branch* e = member.Child();
        // Only object members are read; arrays and plain values are skipped.
        if (!e || e->m_IsList)
            continue;
        const int32_t id = json.Get_int("ID", e);
        // A new id is inserted value-initialized, so its m_Present starts false.
        Entry& entry = m_Colors[id];
        if (entry.m_Present)
            continue;  // the first entry of an id wins
        // For example, a component of 255 becomes 1.0 and 51 becomes 0.2; out-of-range values pass
        // through unclamped.
        entry.m_RGBA = KSS_Vector4{static_cast<float>(json.Get_int("R", e)) / 255.0f,
                                   static_cast<float>(json.Get_int("G", e)) / 255.0f,
                                   static_cast<float>(json.Get_int("B", e)) / 255.0f,
                                   static_cast<float>(json.Get_int("A", e)) / 255.0f};
        entry.m_Present = true;
    }
}

void KS_UIColor::Save(const char* file)
{
    KS_Json json;
    json.Create();
    KSS_Branch* colors = json.CreateBranch(kUIColor, json.GetRoot());
    if (!colors)
        return;
    for (const auto& [id, entry] : m_Colors) {
        if (!entry.m_Present)
            continue;
        char name[16];
        // The branch is named by the decimal id, for example "12", and 16 bytes hold any int32.
        std::snprintf(name, sizeof(name), "%d", id);
        KSS_Branch* e = json.CreateBranch(name, colors);
        if (!e)
            continue;
        json.Set_int("ID", id, e);
        // The cast truncates, so 0.5 becomes 127 (from 127.5).
        json.Set_int("R", static_cast<int32_t>(entry.m_RGBA.x * 255.0f), e);
        json.Set_int("G", static_cast<int32_t>(entry.m_RGBA.y * 255.0f), e);
        json.Set_int("B", static_cast<int32_t>(entry.m_RGBA.z * 255.0f), e);
        json.Set_int("A", static_cast<int32_t>(entry.m_RGBA.w * 255.0f), e);
    }
    json.SaveFileName(file ? file : kDefaultFile);
}

KSS_Vector4* KS_UIColor::Get_Data(uint32_t id)
{
    // The id is cast to a signed key, so ids above INT32_MAX look up negative keys.
    const auto found = m_Colors.find(static_cast<int32_t>(id));
    return found != m_Colors.end() && found->second.m_Present ? &found->second.m_RGBA : nullptr;
}

KS_UIColor* Get_UIColor() { return KS_UIColor::GetInstance(); }

}  // namespace ks::ui
