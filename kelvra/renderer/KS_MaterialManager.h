// The pool of materials (no lock: window thread only).
#pragma once
#include "base/K_ObjPool.h"
#include "base/Singleton.h"
#include "renderer/KS_Material.h"

namespace ks::renderer {

class KS_MaterialManager : public ks::base::K_ObjPool, public ks::base::Singleton<KS_MaterialManager> {
public:
    // A cached material or a new one, registered with one reference, without texture and with
    // blend 5/6; given back with Release. Null when memory runs out.
    KS_Material* New();
};

}  // namespace ks::renderer
