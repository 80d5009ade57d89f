// The node pool and its registry of named nodes.
#include "ui/KS_UIModelDrawManager.h"

#include <mutex>

#include "ui/KS_UIMesh_MergerManager.h"
#include "ui/SceneBudget.h"
#include "ui/UIPool.h"

namespace ks::ui {

KS_UIModelDrawManager::KS_UIModelDrawManager() : K_ObjPool(kDefaultCap) {}

KS_UIModelDrawManager::~KS_UIModelDrawManager()
{
    m_Registry.clear();
    m_NameOf.clear();
    // The units that the pool's nodes take down with them find no template to drop.
    m_Templates.clear();
    m_TemplateOf.clear();
}

KS_UIModelDraw* KS_UIModelDrawManager::New()
{
    // The atomic pre-increment gives each node a distinct number starting at 1, so 0 never names a
    // node and the template methods can return it for "none".
    KS_UIModelDraw* node = NewInitialised<KS_UIModelDraw>(*this);
    if (node)
        node->m_Made = ++m_Made;
    return node;
}

KS_UIModelDraw* KS_UIModelDrawManager::Register(const char* name)
{
    // A taken name is refused, not replaced, so an existing entry never loses its node.
    if (!name || m_Registry.count(name) != 0)
        return nullptr;
    KS_UIModelDraw* node = New();
    if (node) {
        m_Registry.emplace(name, node);
        // The reverse list lets Unlist erase every name of a node without scanning m_Registry.
        m_NameOf[node].push_back(name);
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
    // Every name of the node goes, not only this one, because the node itself goes back to the
    // pool.
    Unlist(node);
    if (node)
        Release(node);
}

void KS_UIModelDrawManager::Forget(const KS_UIModelDraw* node) { Unlist(node); }

void KS_UIModelDrawManager::Unlist(const KS_UIModelDraw* node)
{
    auto found = m_NameOf.find(node);
    if (found == m_NameOf.end())
        return;
    for (const std::string& name : found->second)
        m_Registry.erase(name);
    m_NameOf.erase(found);
    auto templ = m_Templates.find(node->m_Made);
    // The entry is dropped only when the node's own number still maps to this node, so another
    // template's entry is left alone.
    if (templ != m_Templates.end() && templ->second.m_Node == node) {
        m_TemplateOf.erase(templ->second.m_File);
        m_Templates.erase(templ);
    }
}

uint64_t KS_UIModelDrawManager::Use_Template(const char* name, const char* function)
{
    if (!name || !*name)
        return 0;
    auto named = m_Registry.find(name);
    KSS_Template* known = nullptr;
    std::string file;
    if (named != m_Registry.end()) {
        // A name that a plain Register made has no template under its node's number, so it gives 0
        // and is not reused as a template.
        auto templ = named->second ? m_Templates.find(named->second->m_Made) : m_Templates.end();
        if (templ == m_Templates.end() || templ->second.m_Node != named->second)
            return 0;
        known = &templ->second;
    } else {
        // Spellings meet here: "menu" and "menu.kss" both become "menu.kss" and then the file that
        // path reads, so they share one template.
        file = KS_UIModelDraw::Scene_File(name);
        auto of = m_TemplateOf.find(file);
        if (of != m_TemplateOf.end()) {
            known = &m_Templates.at(of->second);
            // The new spelling becomes an alias, so later calls with it take the registry branch.
            m_Registry.emplace(name, known->m_Node);
            m_NameOf[known->m_Node].push_back(name);
        }
    }
    if (known) {
        // A template whose file is still being built on this thread would end up holding itself.
        if (KS_UIModelDraw::Is_Building(known->m_File))
            return 0;
        ++known->m_Uses;
        return known->m_Node->m_Made;
    }
    if (!SceneBudget::Has(SceneBudget::kNode, function))
        return 0;
    KS_UIModelDraw* node = Register(name);
    if (!node)
        return 0;
    const uint64_t number = node->m_Made;
    // The caller's use is counted as the first.
    m_Templates[number] = {node, 1, file};
    m_TemplateOf[file] = number;
    // The result of the load is not checked, so a file that fails to load still leaves its empty
    // node as the template.
    node->Load_File(name);
    // Loading ran events and scripts, which may have given the node back.
    return m_Templates.count(number) != 0 ? number : 0;
}

bool KS_UIModelDrawManager::Hold_Template(uint64_t number)
{
    auto templ = m_Templates.find(number);
    if (templ == m_Templates.end())
        return false;
    ++templ->second.m_Uses;
    return true;
}

void KS_UIModelDrawManager::Drop_Template(uint64_t number)
{
    auto templ = m_Templates.find(number);
    // A use count that is still above zero after the decrement keeps the node.
    if (templ == m_Templates.end() || --templ->second.m_Uses != 0)
        return;
    KS_UIModelDraw* node = templ->second.m_Node;
    Unlist(node);
    Release(node);
}

KS_UIModelDraw* KS_UIModelDrawManager::Find_Template(uint64_t number) const
{
    auto templ = m_Templates.find(number);
    return templ == m_Templates.end() ? nullptr : templ->second.m_Node;
}

KS_UIModelDrawManager* Get_UIModelDrawManager()
{
    // The skeletal draw hook goes to the mesh merger once, unless something set it before.
    static std::once_flag hook;
    // call_once sets the hook at most once, even when several threads make the first call
    // together.
    std::call_once(hook, [] {
        if (!SpineDrawHook)
            SpineDrawHook = &KS_UIMesh_MergerManager::Draw_Hook;
    });
    return KS_UIModelDrawManager::GetInstance();
}

}  // namespace ks::ui
