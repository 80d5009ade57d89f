// One live particle: its age, motion, spin and the quad it is drawn as.
#pragma once
#include "base/K_Object.h"

namespace ks::effect {

class KS_ParticleData;

class KS_ParticleInstance : public ks::base::K_Object {
public:
    KS_ParticleInstance();
    // Age, life and fall speed 0, direction (1, 1) normalised, UV rectangle (0, 0, 1, 1), no data.
    void Reset() override;

    // Ages, moves (speed per step, not scaled by dt), falls and turns the particle, and lays
    // its corners out; nothing once its age is past its life.
    void Step(float dt);

    float m_Age;
    float m_Life;
    float m_Position[2];
    float m_Direction[2];
    float m_Velocity[2];
    float m_RotationStart;  // degrees
    float m_RotationSpeed;  // degrees per second
    float m_FallSpeed;
    float m_HalfSize[2];
    float m_Speed;
    float m_Colour[4];
    KS_ParticleData* m_Data;  // not owned
    float m_Corners[4][2];    // c0 (-w, -h), c1 (+w, -h), c2 (-w, +h), c3 (+w, +h), turned
    float m_UV[4];            // U0, V0, U1, V1
};

}  // namespace ks::effect
