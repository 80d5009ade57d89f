// The checks behind the pool managers' script Del.
#include "script/UIScriptGuards.h"

#include "base/Logger.h"
#include "ui/KS_GUI_Window.h"
#include "ui/KS_UIMainManager.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"

namespace ks::script {

using namespace ks::ui;

namespace {

// Whether `test` holds for some live object of the pool, under the pool's lock.
template <class T, class Test>
bool AnyLive(ks::base::K_ObjPool* pool, Test test)
{
    // A null pool counts as having nothing live, so every guard built on it answers false and the
    // Del goes ahead.
    if (!pool)
        return false;
    // The lock is held for the whole scan and released when hold leaves scope, on each of the
    // three returns.
    ks::base::K_Lock::Scope hold(pool->m_PoolLock);
    for (const auto& entry : pool->m_Live) {
        // Each caller pairs a manager's pool with that manager's object type, for example
        // KS_UIMainManager with KS_UIMain, which is what the cast relies on.
        if (test(static_cast<const T*>(entry.second)))
            return true;
    }
    return false;
}

}  // namespace

bool IsContextRoot(const KS_UIModelDraw* node)
{
    // A null node answers false without taking any lock.
    return node && AnyLive<KS_UIMain>(KS_UIMainManager::GetInstance(),
                                      [node](const KS_UIMain* context) { return context->m_Root == node; });
}

bool IsOtherContextRoot(const KS_UIMain* context, const KS_UIModelDraw* node)
{
    // context is read only when node is non-null, and must then be non-null. If node is this
    // context's own root the answer is false; if it is the root of some other live context, the
    // answer is true.
    return node && node != context->m_Root && IsContextRoot(node);
}

bool IsModelInUse(const KS_UIModel* model)
{
    return model && AnyLive<KS_UIModelDraw>(KS_UIModelDrawManager::GetInstance(),
                                            [model](const KS_UIModelDraw* node) { return node->m_Model == model; });
}

bool IsMeshInUse(const KS_UIMesh* mesh)
{
    if (!mesh)
        return false;
    // Live models are checked first, then the mesh draws of live nodes; a match in either one
    // refuses the Del.
    if (AnyLive<KS_UIModel>(KS_UIModelManager::GetInstance(),
                            [mesh](const KS_UIModel* model) { return model->m_Mesh == mesh; }))
        return true;
    return AnyLive<KS_UIModelDraw>(KS_UIModelDrawManager::GetInstance(), [mesh](const KS_UIModelDraw* node) {
        // Nodes with no mesh draw are skipped rather than dereferenced.
        return node->m_MeshDraw && node->m_MeshDraw->m_Mesh == mesh;
    });
}

bool IsMeshDrawInUse(const KS_UIMeshDraw* draw)
{
    return draw && AnyLive<KS_UIModelDraw>(KS_UIModelDrawManager::GetInstance(),
                                           [draw](const KS_UIModelDraw* node) { return node->m_MeshDraw == draw; });
}

bool IsContextOfWindow(const KS_UIMain* context)
{
    // There is no null check here: a null context goes to FindByUI as is.
    return ks::win32::KS_GUI_Window::FindByUI(context) != nullptr;
}

void ReportRefusedDel(const char* function, const char* what)
{
    // With what = "mesh", the line reads "# Del refused: the mesh is still in use."
    ks::base::Logger::Report(nullptr, function, "# Del refused: the %s is still in use.", what);
}

}  // namespace ks::script
