// The pool of particle data, shared by the path key of the particle file.
#pragma once
#include "base/K_ObjPool.h"
#include "base/Singleton.h"

namespace ks::effect {

class KS_ParticleData;

class KS_ParticleDataManager : public ks::base::K_ObjPool, public ks::base::Singleton<KS_ParticleDataManager> {
public:
    // The shared data of the file with one more reference; null for a null or empty path or a
    // file that cannot be read.
    KS_ParticleData* Load(const char* path);
};

}  // namespace ks::effect
