// UIEffect unit: its block and its emitter.
#include "ui/KS_UI_Unit_UIEffect.h"

#include "base/K_ObjPool.h"
#include "effect/KS_Emitter.h"
#include "file/KS_Json.h"
#include "ui/KSS_JsonBlock.h"
#include "ui/SceneBudget.h"

using ks::base::K_ObjPool;
using ks::effect::KS_Emitter;

namespace ks::ui {

namespace {

void DestroyEmitter(KS_Emitter*& emitter)
{
    if (!emitter)
        return;
    emitter->Release();
    K_ObjPool::Destroy(emitter);
    emitter = nullptr;
}

}  // namespace

KS_UI_Unit_UIEffect::~KS_UI_Unit_UIEffect()
{
    DestroyEmitter(m_Emitter);
    m_File.clear();
}

void KS_UI_Unit_UIEffect::Rebuild()
{
    DestroyEmitter(m_Emitter);
    m_Emitter = K_ObjPool::Construct<KS_Emitter>();
    if (m_Emitter)
        m_Emitter->Build(m_File.c_str());
}

void KS_UI_Unit_UIEffect::Save(ks::file::KS_Json* json)
{
    KSS_JsonBlock block(json, "UIEffect");
    if (!block.IsOpen())
        return;
    SaveHead(block, false);
    block.Text("File", m_File.c_str());
}

void KS_UI_Unit_UIEffect::Load(ks::file::KS_Json* json)
{
    if (!json)
        return;
    LoadHead(json, false);
    m_File = json->Get_char("File");
    // The emitter at its most particles is weighed with the tree being built (with a budget of
    // its own when none runs): with no room for it, the unit keeps its file and no emitter.
    const SceneBudget budget;
    Rebuild();
    if (!SceneBudget::Take(SceneBudget::Effect(m_Emitter), "ks::ui::KS_UI_Unit_UIEffect::Load"))
        DestroyEmitter(m_Emitter);
}

void KS_UI_Unit_UIEffect::Copy(KS_UI_Unit* destination)
{
    if (!destination)
        return;
    auto* effect = static_cast<KS_UI_Unit_UIEffect*>(destination);
    effect->m_File = m_File;
    // A copy holds what this unit holds, as it was weighed: an emitter only where this one has one.
    if (m_Emitter)
        effect->Rebuild();
    else
        DestroyEmitter(effect->m_Emitter);
}

}  // namespace ks::ui
