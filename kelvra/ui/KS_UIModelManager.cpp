// The pool of node data.
#include "ui/KS_UIModelManager.h"

#include "ui/UIPool.h"

namespace ks::ui {

using ks::base::K_Lock;

// The pool is built with its default capacity; models are then handed out by New and Load.
KS_UIModelManager::KS_UIModelManager() : K_ObjPool(kDefaultCap) {}

KS_UIModel* KS_UIModelManager::New(const char* name)
{
    KS_UIModel* model = NewInitialised<KS_UIModel>(*this);
    if (model && name)
        model->m_Name = name;
    return model;
}

KS_UIModel* KS_UIModelManager::Load(const char* file)
{
    // The lock is held from taking a free model until it is registered, so no other caller can
    // take or register the same model in between.
    K_Lock::Scope hold(m_PoolLock);
    KS_UIModel* model = TakeFree<KS_UIModel>();
    if (!model)
        return nullptr;
    // A cached model too: its mesh comes with Init.
    model->Init();
    // On a failed read or registration the model goes back to the pool, so a failure never leaves
    // a half-loaded model registered.
    if (!model->Load_F2D(file)) {
        Recycle(model);
        return nullptr;
    }
    model->m_ID = 0;
    if (!Register(model)) {
        Recycle(model);
        return nullptr;
    }
    return model;
}

KS_UIModelManager* Get_UIModelManager() { return KS_UIModelManager::GetInstance(); }

}  // namespace ks::ui
