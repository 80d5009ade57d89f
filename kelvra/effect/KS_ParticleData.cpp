// Particle data: the particle file's keys.
#include "effect/KS_ParticleData.h"

#include <cmath>

#include "file/KS_Json.h"

namespace ks::effect {

void KS_ParticleData::Read(ks::file::KS_Json& json)
{
    // The branch is set to the root first, so the keys come from the top level whatever branch the
    // document was left on.
    json.SetCurrentBranch(json.GetRoot());
    EmittingRate = json.Get_float("EmittingRate");
    EmitterDuration = json.Get_float("EmitterDuration");
    EmitterShape = json.Get_int("EmitterShape");
    EmitterDirection = json.Get_int("EmitterDirection");
    EmitterRotationVariation = json.Get_float("EmitterRotationVariation");
    EmitterGravity = json.Get_float("EmitterGravity");
    EmitterSizeWidth = json.Get_float("EmitterSizeWidth");
    EmitterSizeHeight = json.Get_float("EmitterSizeHeight");
    ParticleLimit = json.Get_float("ParticleLimit");
    ParticleAlpha = json.Get_float("ParticleAlpha");
    ParticleAlphaVariation = json.Get_float("ParticleAlphaVariation");
    ParticleSpeed = json.Get_float("ParticleSpeed");
    ParticleSpeedVariation = json.Get_float("ParticleSpeedVariation");
    ParticleSizeWidth = json.Get_float("ParticleSizeWidth");
    ParticleSizeHeight = json.Get_float("ParticleSizeHeight");
    ParticleColorR = json.Get_float("ParticleColorR");
    ParticleColorG = json.Get_float("ParticleColorG");
    ParticleColorB = json.Get_float("ParticleColorB");
    // Alpha is not read from the file, so the colour's fourth part is 1 for every data.
    ParticleColorA = 1.0f;
    ParticleLife = json.Get_float("ParticleLife");
    // Truncated toward zero: 2.9 gives 2 and -2.9 gives -2.
    ParticleLifeVariation = std::trunc(json.Get_float("ParticleLifeVariation"));
    ParticleRotationStart = json.Get_float("ParticleRotationStart");
    ParticleRotationType = json.Get_int("ParticleRotationType");
    ParticleRotationSpeed = json.Get_float("ParticleRotationSpeed");
    ParticleRotationSpeedVariation = json.Get_float("ParticleRotationSpeedVariation");
    ParticleSrcBlend = json.Get_int("ParticleSrcBlend");
    ParticleDstBlend = json.Get_int("ParticleDstBlend");
    // The text is copied into the std::string, so the data keeps it after the document is gone.
    Texture = json.Get_char("Texture");
    Loop = json.Get_bool("Loop");
    Follow = json.Get_bool("Follow");
}

}  // namespace ks::effect
