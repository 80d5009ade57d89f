// The node pool and its registry of named nodes.
#include "ui/KS_UIModelDrawManager.h"

#include <mutex>

#include "ui/KS_UIMesh_MergerManager.h"
#include "ui/UIPool.h"

namespace ks::ui {

KS_UIModelDrawManager::KS_UIModelDrawManager() : K_ObjPool(kDefaultCap) {}

KS_UIModelDrawManager::~KS_UIModelDrawManager()
{
    m_Registry.clear();
    m_NameOf.clear();
}

KS_UIModelDraw* KS_UIModelDrawManager::New()
{
    KS_UIModelDraw* node = NewInitialised<KS_UIModelDraw>(*this);
    if (node)
        node->m_Made = ++m_Made;
    return node;
}

KS_UIModelDraw* KS_UIModelDrawManager::Register(const char* name)
{
    if (!name || m_Registry.count(name) != 0)
        return nullptr;
    KS_UIModelDraw* node = New();
    if (node) {
        m_Registry.emplace(name, node);
        m_NameOf[node] = name;
    }
    return node;
}

KS_UIModelDraw* KS_UIModelDrawManager::Register_Find(const char* name) const
{
    if (!name)
        return nullptr;
    auto found = m_Registry.find(name);
    return found == m_Registry.end() ? nullptr : found->second;
}

void KS_UIModelDrawManager::Unregister(const char* name)
{
    if (!name)
        return;
    auto found = m_Registry.find(name);
    if (found == m_Registry.end())
        return;
    KS_UIModelDraw* node = found->second;
    m_Registry.erase(found);
    m_NameOf.erase(node);
    if (node)
        Release(node);
}

void KS_UIModelDrawManager::Forget(const KS_UIModelDraw* node)
{
    auto found = m_NameOf.find(node);
    if (found == m_NameOf.end())
        return;
    m_Registry.erase(found->second);
    m_NameOf.erase(found);
}

KS_UIModelDrawManager* Get_UIModelDrawManager()
{
    // The skeletal draw hook goes to the mesh merger once, unless something set it before.
    static std::once_flag hook;
    std::call_once(hook, [] {
        if (!SpineDrawHook)
            SpineDrawHook = &KS_UIMesh_MergerManager::Draw_Hook;
    });
    return KS_UIModelDrawManager::GetInstance();
}

}  // namespace ks::ui
