// 2D Spine unit: its instance, animation choice, time and block.
#include "ui/KS_UI_Unit_2DSpine.h"

#include <cmath>
#include <cstring>

#include "KSSpine/KS_SpineData.h"
#include "KSSpine/KS_SpineDataManager.h"
#include "KSSpine/KS_SpineInstance.h"
#include "KSSpine/KS_SpineManager.h"
#include "KSSpine/SpineRuntime.h"
#include "file/KS_Json.h"
#include "ui/KSS_JsonBlock.h"
#include "ui/SceneBudget.h"

namespace ks::ui {

namespace {

// Reaches the skeleton data through the instance's shared data. It is null when either is missing,
// so callers treat a unit without an instance as having no animations.
const spSkeletonData* SkeletonDataOf(const KS_SpineInstance* instance)
{
    return instance && instance->m_Data ? instance->m_Data->m_SkeletonData : nullptr;
}

// Null for any index outside [0, animationsCount). With three animations, both -1 and 3 give null.
const spAnimation* AnimationAt(const KS_SpineInstance* instance, int32_t i)
{
    const spSkeletonData* data = SkeletonDataOf(instance);
    return data && i >= 0 && i < data->animationsCount ? data->animations[i] : nullptr;
}

// Starts an animation (none for null) from the setup pose.
void Select(KS_SpineInstance* instance, spAnimation* animation)
{
    // The skeleton goes back to its setup pose before the switch, so values set by the previous
    // animation do not carry into the new one.
    if (instance->m_Skeleton)
        spSkeleton_setToSetupPose(instance->m_Skeleton);
    instance->m_Animation = animation;
    // SetAnimation and Update_Edit compare against this name to tell whether an animation is
    // already selected. No animation, or a nameless one, leaves it empty.
    instance->m_AnimationName = animation && animation->name ? animation->name : "";
    instance->m_Duration = animation ? animation->duration : 0.0f;
}

// Wraps t into the duration with std::fmod: t 2.5 in 1.0 gives 0.5, and a negative t stays
// negative (-0.25 gives -0.25). No positive duration gives 0.
float Within(float t, float duration) { return duration > 0.0f ? std::fmod(t, duration) : 0.0f; }

}  // namespace

KS_UI_Unit_2DSpine::~KS_UI_Unit_2DSpine() { Del_Spine(); }

void KS_UI_Unit_2DSpine::Set_Spine()
{
    // A held instance stops the call, so a second call never takes another instance from the pool.
    if (m_Instance || m_SpineFile.empty() || m_AtlasFile.empty())
        return;
    KS_SpineDataManager* datas = KS_SpineDataManager::GetInstance();
    KS_SpineManager* instances = KS_SpineManager::GetInstance();
    KS_SpineData* data = datas ? datas->Get(m_SpineFile.c_str(), m_AtlasFile.c_str()) : nullptr;
    if (!data)
        return;
    KS_SpineInstance* instance = instances ? instances->Take() : nullptr;
    if (!instance) {
        // When no pool instance is free, the data Get handed out goes back through Release.
        datas->Release(data);
        return;
    }
    instance->m_Data = data;
    if (data->m_SkeletonData) {
        // Whatever skeleton the pooled instance still holds is disposed and replaced by one built
        // on this data.
        spSkeleton_dispose(instance->m_Skeleton);
        instance->m_Skeleton = spSkeleton_create(data->m_SkeletonData);
        if (instance->m_Skeleton) {
            spSkeleton_setToSetupPose(instance->m_Skeleton);
            // The world transform is computed once here, so the setup pose has world positions
            // before anything else runs.
            spSkeleton_updateWorldTransform(instance->m_Skeleton);
        }
    }
    // Stored last, so every early return above leaves m_Instance null.
    m_Instance = instance;
}

void KS_UI_Unit_2DSpine::Del_Spine()
{
    if (!m_Instance)
        return;
    // Without a manager the instance is not given back, but the pointer is still cleared.
    if (KS_SpineManager* instances = KS_SpineManager::GetInstance())
        instances->Give(m_Instance);
    m_Instance = nullptr;
}

bool KS_UI_Unit_2DSpine::SetAnimation(int32_t i, bool loop)
{
    spAnimation* animation = const_cast<spAnimation*>(AnimationAt(m_Instance, i));
    // AnimationAt already covers a null m_Instance. Re-selecting the animation that is playing
    // returns false and keeps its time and loop flag.
    if (!animation || !animation->name || m_Instance->m_AnimationName == animation->name)
        return false;
    Select(m_Instance, animation);
    m_Instance->m_Time = 0.0f;
    m_Instance->m_Loop = loop;
    // Set only on success. A failed call keeps the earlier ID, which Save then writes.
    m_AnimationID = i;
    return true;
}

void KS_UI_Unit_2DSpine::Update(float seconds)
{
    if (!m_Instance || !m_Instance->m_Animation)
        return;
    m_Instance->m_Time += seconds;
    // The time restarts at 0 and drops the overshoot: with duration 1.0, time 0.95 plus 0.1 gives
    // 1.05, which becomes 0, not 0.05.
    if (m_Instance->m_Time >= m_Instance->m_Duration)
        m_Instance->m_Time = 0.0f;
}

void KS_UI_Unit_2DSpine::Update_Edit(const char* name, float t)
{
    if (!m_Instance || !name)
        return;
    if (m_Instance->m_AnimationName != name) {
        // A name the skeleton lacks leaves no animation playing.
        Select(m_Instance, m_Instance->m_Data ? m_Instance->m_Data->FindAnimation(name) : nullptr);
        // Edit mode always loops. An unknown name gives duration 0, so the time becomes 0.
        m_Instance->m_Loop = true;
        m_Instance->m_Time = Within(t, m_Instance->m_Duration);
        return;
    }
    const float duration = m_Instance->m_Animation ? m_Instance->m_Animation->duration : 0.0f;
    m_Instance->m_Time = Within(t, duration);
    // The stored duration takes the animation's own only once the wrapped time reaches it: with
    // stored 0.5, animation 1.0 and t 0.75, the time is 0.75, so m_Duration becomes 1.0.
    if (m_Instance->m_Time >= m_Instance->m_Duration)
        m_Instance->m_Duration = duration;
}

void KS_UI_Unit_2DSpine::Render()
{
    if (m_Instance)
        m_Instance->Draw();
}

int32_t KS_UI_Unit_2DSpine::GetAnimationCount() const
{
    const spSkeletonData* data = SkeletonDataOf(m_Instance);
    return data ? data->animationsCount : 0;
}

int32_t KS_UI_Unit_2DSpine::GetAnimationFrame(int32_t i) const
{
    const spAnimation* animation = AnimationAt(m_Instance, i);
    if (!animation)
        return 0;
    // Float products such as 0.1 x 60 land a hair above a whole number: they count as it.
    const double frames = static_cast<double>(animation->duration) * 60.0;
    const double whole = std::round(frames);
    // 0.1f x 60 is about 6.00000009, within 1e-4 of 6, so the result is 6. 1.01f x 60 is about
    // 60.6, which rounds up to 61. A zero duration gives 0.
    return static_cast<int32_t>(std::fabs(frames - whole) <= 1e-4 ? whole : std::ceil(frames));
}

const char* KS_UI_Unit_2DSpine::GetAnimationName(int32_t i) const
{
    const spAnimation* animation = AnimationAt(m_Instance, i);
    return animation ? animation->name : nullptr;
}

void KS_UI_Unit_2DSpine::Save(ks::file::KS_Json* json)
{
    // Count is zeroed and SaveHead gets false, matching the header's note that this block carries
    // no Count.
    m_Count = 0;
    KSS_JsonBlock block(json, "2D Spine");
    if (!block.IsOpen())
        return;
    SaveHead(block, false);
    block.Text("Spine File", m_SpineFile.c_str());
    block.Text("Atlas File", m_AtlasFile.c_str());
    block.Int("Animation ID", m_AnimationID);
}

void KS_UI_Unit_2DSpine::Load(ks::file::KS_Json* json)
{
    if (!json)
        return;
    LoadHead(json, false);
    m_Count = 0;
    m_SpineFile = json->Get_char("Spine File");
    m_AtlasFile = json->Get_char("Atlas File");
    m_AnimationID = json->Get_int("Animation ID");
    // The old instance goes back first, since Set_Spine returns at once while one is held and
    // would keep the old files' skeleton.
    Del_Spine();
    // The instance is weighed with the tree being built (with a budget of its own when none
    // runs): with no room for it, the unit keeps its names and no instance.
    const SceneBudget budget;
    Set_Spine();
    // The function name labels the log entry when the budget has no room. The instance then
    // returns to the pool and the file names stay.
    if (!SceneBudget::Take(SceneBudget::Skeleton(m_Instance), "ks::ui::KS_UI_Unit_2DSpine::Load"))
        Del_Spine();
    // Without an instance this returns false, so m_AnimationID keeps the loaded value and the next
    // Save writes it back.
    SetAnimation(m_AnimationID, true);
}

void KS_UI_Unit_2DSpine::Copy(KS_UI_Unit* destination)
{
    if (!destination)
        return;
    auto* spine = static_cast<KS_UI_Unit_2DSpine*>(destination);
    spine->m_Count = 0;
    spine->m_SpineFile = m_SpineFile;
    spine->m_AtlasFile = m_AtlasFile;
    // The destination's own instance goes back before a new one is made.
    spine->Del_Spine();
    // A copy holds what this unit holds, as it was weighed: an instance only where this one has one.
    if (!m_Instance)
        return;
    spine->Set_Spine();
    // The destination's m_AnimationID changes only if this call succeeds on its new instance.
    spine->SetAnimation(m_AnimationID, true);
}

}  // namespace ks::ui
