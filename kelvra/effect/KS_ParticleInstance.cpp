// Particle: reset and one step.
#include "effect/KS_ParticleInstance.h"

#include <cmath>

#include "effect/KS_ParticleData.h"

namespace ks::effect {

namespace {

const float kTwoPi = 6.28318530717958647692f;
const float kHalfSqrt2 = 0.70710678118654752440f;

}  // namespace

KS_ParticleInstance::KS_ParticleInstance()
    : m_Position{0, 0}, m_Velocity{0, 0}, m_RotationStart(0), m_RotationSpeed(0), m_HalfSize{0, 0}, m_Speed(0),
      m_Colour{1, 1, 1, 1}, m_Corners{}
{
    // Reset leaves position, rotation, size, colour and corners alone. Place, InitParticle and
    // Step write each of them before it is read.
    Reset();
}

void KS_ParticleInstance::Reset()
{
    m_Age = 0.0f;
    m_Life = 0.0f;
    m_FallSpeed = 0.0f;
    m_Direction[0] = kHalfSqrt2;
    m_Direction[1] = kHalfSqrt2;
    m_UV[0] = 0.0f;
    m_UV[1] = 0.0f;
    m_UV[2] = 1.0f;
    m_UV[3] = 1.0f;
    m_Data = nullptr;
    K_Object::Reset();
}

void KS_ParticleInstance::Step(float dt)
{
    // A particle with no data, as after Reset, does nothing.
    if (m_Age > m_Life || !m_Data)
        return;
    const KS_ParticleData& data = *m_Data;
    m_Age += dt;
    // Size, speed and colour are copied from the data on every step, so changing the data changes
    // live particles. The corners sit at plus and minus the size, which makes the quad twice the
    // data's width and height.
    m_HalfSize[0] = data.ParticleSizeWidth;
    m_HalfSize[1] = data.ParticleSizeHeight;
    m_Speed = data.ParticleSpeed;
    m_Colour[0] = data.ParticleColorR;
    m_Colour[1] = data.ParticleColorG;
    m_Colour[2] = data.ParticleColorB;
    m_Colour[3] = 1.0f;
    m_Velocity[0] = m_Speed * m_Direction[0];
    m_Velocity[1] = m_Speed * m_Direction[1];
    m_Position[0] += m_Velocity[0];
    m_Position[1] += m_Velocity[1];
    // Gravity accumulates: -100 at dt 0.016 makes the fall speed -1.6 after one step and -3.2
    // after two.
    m_FallSpeed += dt * data.EmitterGravity;
    m_Position[1] += m_FallSpeed;

    // With start 90 and speed 0, c is 0 and s is 1, so corner c0 at (-w, -h) lands at (x + h, y -
    // w).
    const float theta = (m_RotationSpeed * m_Age + m_RotationStart) / 360.0f * kTwoPi;
    const float c = std::cos(theta), s = std::sin(theta);
    const float w = m_HalfSize[0], h = m_HalfSize[1];
    const float offsets[4][2] = {{-w, -h}, {w, -h}, {-w, h}, {w, h}};
    for (int i = 0; i < 4; ++i) {
        const float dx = offsets[i][0], dy = offsets[i][1];
        m_Corners[i][0] = m_Position[0] + dx * c - dy * s;
        m_Corners[i][1] = m_Position[1] + dy * c + dx * s;
    }
}

}  // namespace ks::effect
