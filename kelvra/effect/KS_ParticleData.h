// The settings of one particle file, shared by every emitter that names it.
#pragma once
#include "base/K_Object.h"

#include <cstdint>
#include <string>

namespace ks::file {
class KS_Json;
}

namespace ks::effect {

class KS_ParticleData : public ks::base::K_Object {
public:
    enum Shape : int32_t { SHAPE_RECT = 0, SHAPE_DISC = 1, SHAPE_RING = 2 };
    enum Direction : int32_t { DIR_STILL = 0, DIR_ANGLE = 1, DIR_INWARD = 2, DIR_OUTWARD = 3 };

    // Every key of the particle file from the document's root (missing: 0, false, empty).
    void Read(ks::file::KS_Json& json);

    float EmittingRate = 0;
    float EmitterDuration = 0;
    int32_t EmitterShape = 0;
    int32_t EmitterDirection = 0;
    float EmitterRotationVariation = 0;
    float EmitterGravity = 0;
    float EmitterSizeWidth = 0, EmitterSizeHeight = 0;
    float ParticleLimit = 0;
    float ParticleAlpha = 0, ParticleAlphaVariation = 0;
    float ParticleSpeed = 0, ParticleSpeedVariation = 0;
    float ParticleSizeWidth = 0, ParticleSizeHeight = 0;
    float ParticleColorR = 0, ParticleColorG = 0, ParticleColorB = 0;
    float ParticleColorA = 1.0f;  // always 1
    float ParticleLife = 0;
    float ParticleLifeVariation = 0;  // whole number
    float ParticleRotationStart = 0;
    int32_t ParticleRotationType = 0;
    float ParticleRotationSpeed = 0, ParticleRotationSpeedVariation = 0;
    int32_t ParticleSrcBlend = 0, ParticleDstBlend = 0;
    std::string Texture;
    bool Loop = false;
    bool Follow = false;
};

}  // namespace ks::effect
