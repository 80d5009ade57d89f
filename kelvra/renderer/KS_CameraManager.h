// The pool of cameras (no lock: window thread only).
#pragma once
#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "renderer/KS_Camera.h"

namespace ks::renderer {

class KS_CameraManager : public ks::base::K_ObjPool, public ks::base::Singleton<KS_CameraManager> {
public:
    // A registered camera with the view's default perspective; given back with Release.
    KS_Camera* New() { return NewObject<KS_Camera>(); }
};

}  // namespace ks::renderer
