// The pool of projects.
#include "ui/KS_ProjectManager.h"

#include <cstring>

#include "base/PathKey.h"

namespace ks::ui {

using ks::base::K_Lock;

// Starts the pool with kDefaultCap, the capacity from K_ObjPool.h.
KS_ProjectManager::KS_ProjectManager() : K_ObjPool(kDefaultCap) {}

KS_Project* KS_ProjectManager::Load(const char* file)
{
    if (!file)
        return nullptr;
    // The key is made from the name exactly as given, before KS_Project::Load adds ".kpj".
    const int64_t key = ks::base::MakePathKey(file, static_cast<int32_t>(std::strlen(file)));
    // The lock is held through lookup, load and registration, so concurrent loads of one name end
    // with a single registered project.
    K_Lock::Scope hold(m_PoolLock);
    if (ks::base::K_ObjectBase* live = AddReference(key))
        return static_cast<KS_Project*>(live);
    KS_Project* project = TakeFree<KS_Project>();
    if (!project)
        return nullptr;
    // A failed read or registration puts the project back on the free stack.
    if (!project->Load(file) || !RegisterWithKey(key, project)) {
        Recycle(project);
        return nullptr;
    }
    return project;
}

KS_ProjectManager* Get_ProjectManager() { return KS_ProjectManager::GetInstance(); }

}  // namespace ks::ui
