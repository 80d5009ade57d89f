// Unit kind 16, block "2D Spine": a skeleton and its atlas, one playing instance.
#pragma once
#include <cstdint>
#include <string>

#include "ui/KS_UI_Unit.h"

class KS_SpineInstance;

namespace ks::ui {

class KS_UI_Unit_2DSpine : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_2DSPINE;

    KS_UI_Unit_2DSpine() : KS_UI_Unit(kKind) {}
    // The instance goes back to its pool.
    ~KS_UI_Unit_2DSpine() override;
    // "Type", "Spine File", "Atlas File", "Animation ID"; no "Count".
    void Save(ks::file::KS_Json* json) override;
    // Reads the block, then makes the instance and selects the animation (looping). The tree
    // being built weighs the instance (SceneBudget::Skeleton): none is made when it has no room
    // for it (logged).
    void Load(ks::file::KS_Json* json) override;
    // The destination takes both names and makes its own instance on this Animation ID; it is
    // left without one when this unit has none.
    void Copy(KS_UI_Unit* destination) override;

    void Set_SpineFilename(const char* name) { m_SpineFile = name ? name : ""; }
    void Set_AtlasFilename(const char* name) { m_AtlasFile = name ? name : ""; }
    // Makes the instance on the shared skeleton data, in its setup pose; nothing when there is
    // one, a name is empty or the data cannot be loaded.
    void Set_Spine();
    void Del_Spine();
    // Selects animation i from time 0; false for no instance, an index out of range, a nameless
    // animation or the animation already playing (nothing changes then).
    bool SetAnimation(int32_t i, bool loop);
    // Advances the time; reaching the duration starts it again at 0.
    void Update(float seconds);
    // Selects an animation by name (an unknown name selects none) at time t within its duration.
    void Update_Edit(const char* name, float t);
    void Render();
    int32_t GetAnimationCount() const;
    // The animation's length in frames at 60 a second, rounded up.
    int32_t GetAnimationFrame(int32_t i) const;
    const char* GetAnimationName(int32_t i) const;

    std::string m_SpineFile;
    std::string m_AtlasFile;
    KS_SpineInstance* m_Instance = nullptr;  // from the skeleton-instance pool, or null
    int32_t m_AnimationID = 0;
};

}  // namespace ks::ui
