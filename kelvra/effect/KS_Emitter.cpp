// Emitter: spawning, the particle start, the per-frame pass and the draw.
#include "effect/KS_Emitter.h"

#include <algorithm>
#include <cmath>

#include "effect/EffectRandom.h"
#include "effect/KS_ParticleData.h"
#include "effect/KS_ParticleDataManager.h"
#include "effect/KS_ParticleInstance.h"
#include "effect/KS_ParticlePool.h"
#include "renderer/KS_RenderState.h"
#include "renderer/KS_Texture.h"
#include "renderer/KS_VertexMerger.h"
#include "renderer/KS_VertexMergerManager.h"
#include "renderer/KS_WinGL.h"
#include "renderer/TextureAccess.h"

using ks::renderer::KS_RenderState;
using ks::renderer::KS_VertexMergerManager;
using ks::renderer::KS_WinGL;

namespace ks::effect {

namespace {

const float kTwoPi = 6.28318530717958647692f;
const float kHalfSqrt2 = 0.70710678118654752440f;
const float kShortest = 1.1920929e-7f;  // 2^-23

// A random angle in tenths of a degree, as radians.
float RandomAngle() { return static_cast<float>(EffectRand() % 3600) / 360.0f * kTwoPi / 10.0f; }

void Normalise(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (length < kShortest)
        return;
    v[0] /= length;
    v[1] /= length;
}

}  // namespace

KS_Emitter::KS_Emitter()
    : m_Elapsed(0), m_SpawnTime(0), m_Centre{0, 0}, m_SpawnRect{0, 0, 0, 0}, m_Texture(nullptr), m_ParticleCount(0),
      m_Data(nullptr), m_Merger(nullptr)
{
}

KS_Emitter::~KS_Emitter() { Release(); }

void KS_Emitter::Build(const char* file)
{
    Release();
    m_Elapsed = 0.0f;
    m_SpawnTime = 0.0f;
    m_Centre[0] = m_Centre[1] = 0.0f;
    if (KS_VertexMergerManager* mergers = KS_VertexMergerManager::GetInstance()) {
        m_Merger = mergers->New();
        if (m_Merger)
            m_Merger->Init();
    }
    if (KS_ParticleDataManager* pool = KS_ParticleDataManager::GetInstance())
        m_Data = pool->Load(file);
    if (m_Data && !m_Data->Texture.empty())
        ks::renderer::LoadTextureAndAtlas(m_Data->Texture.c_str(), m_Texture);
}

void KS_Emitter::Release()
{
    if (KS_ParticlePool* particles = KS_ParticlePool::GetInstance())
        for (KS_ParticleInstance* particle : m_Particles)
            particles->Give(particle);
    m_Particles.clear();
    m_ParticleCount = 0;
    if (m_Merger)
        if (KS_VertexMergerManager* mergers = KS_VertexMergerManager::GetInstance())
            mergers->Release(m_Merger);
    m_Merger = nullptr;
    if (m_Data)
        if (KS_ParticleDataManager* pool = KS_ParticleDataManager::GetInstance())
            pool->Release(m_Data);
    m_Data = nullptr;
    ks::renderer::ReleaseTexture(m_Texture);
}

void KS_Emitter::Place(KS_ParticleInstance* particle) const
{
    const float left = m_SpawnRect[0], bottom = m_SpawnRect[1];
    const int32_t w = static_cast<int32_t>(m_SpawnRect[2] - left);
    const int32_t h = static_cast<int32_t>(m_SpawnRect[3] - bottom);
    const int32_t radius = std::max(static_cast<int32_t>(w * 0.5f), static_cast<int32_t>(h * 0.5f));
    float* p = particle->m_Position;
    switch (m_Data->EmitterShape) {
    case KS_ParticleData::SHAPE_RECT:
        p[0] = left + (w > 0 ? static_cast<float>(EffectRand() % w) : 0.0f);
        p[1] = bottom + (h > 0 ? static_cast<float>(EffectRand() % h) : 0.0f);
        break;
    case KS_ParticleData::SHAPE_DISC: {
        const float d = radius > 0 ? static_cast<float>(EffectRand() % radius) : 0.0f;
        const float a = RandomAngle();
        p[0] = m_Centre[0] + d * std::cos(a);
        p[1] = m_Centre[1] + d * std::sin(a);
        break;
    }
    case KS_ParticleData::SHAPE_RING: {
        const float a = RandomAngle();
        p[0] = m_Centre[0] + radius * std::cos(a);
        p[1] = m_Centre[1] + radius * std::sin(a);
        break;
    }
    default:
        // A shape this emitter does not know spawns at the centre.
        p[0] = m_Centre[0];
        p[1] = m_Centre[1];
        break;
    }
}

void KS_Emitter::InitParticle(KS_ParticleInstance* particle, const float* centre)
{
    const KS_ParticleData& data = *m_Data;
    particle->m_Age = 0.0f;
    particle->m_FallSpeed = 0.0f;
    particle->m_Data = m_Data;
    particle->m_Direction[0] = particle->m_Direction[1] = kHalfSqrt2;
    particle->m_UV[0] = particle->m_UV[1] = 0.0f;
    particle->m_UV[2] = particle->m_UV[3] = 1.0f;
    particle->m_Life = data.ParticleLife;

    float* dir = particle->m_Direction;
    const float* p = particle->m_Position;
    switch (data.EmitterDirection) {
    case KS_ParticleData::DIR_STILL:
        dir[0] = dir[1] = 0.0f;
        break;
    case KS_ParticleData::DIR_ANGLE: {
        const int32_t v = static_cast<int32_t>(data.EmitterRotationVariation);
        const float degrees = v > 0 ? static_cast<float>(EffectRand() % v) - v * 0.5f : 0.0f;
        const float a = degrees / 360.0f * kTwoPi;
        dir[0] = std::cos(a);
        dir[1] = std::sin(a);
        break;
    }
    case KS_ParticleData::DIR_INWARD:
        dir[0] = centre[0] - p[0];
        dir[1] = centre[1] - p[1];
        Normalise(dir);
        break;
    case KS_ParticleData::DIR_OUTWARD:
        dir[0] = p[0] - centre[0];
        dir[1] = p[1] - centre[1];
        Normalise(dir);
        break;
    default:
        break;
    }

    const int32_t type = data.ParticleRotationType;
    if (type < 0 || type > 7) {
        // A rotation type this emitter does not know: upright and still.
        particle->m_RotationStart = 0.0f;
        particle->m_RotationSpeed = 0.0f;
        return;
    }
    particle->m_RotationStart = type <= 3 ? data.ParticleRotationStart : static_cast<float>(EffectRand() % 360);
    const float variation = data.ParticleRotationSpeedVariation;
    float spread = variation;
    if (variation > 0.0f) {
        // A spread below 0.01 has no step of its own: its modulus is 1.
        const int32_t steps = std::max(1, static_cast<int32_t>(variation * 100.0f));
        spread = static_cast<float>(EffectRand() % steps) * 0.01f - variation * 0.5f;
    }
    const float speed = data.ParticleRotationSpeed + spread;
    if (type <= 1)
        particle->m_RotationSpeed = 0.0f;
    else if (type <= 3)
        particle->m_RotationSpeed = speed;
    else if (type <= 5)
        particle->m_RotationSpeed = -speed;
    else
        particle->m_RotationSpeed = (EffectRand() % 2 == 0) ? -speed : speed;
}

void KS_Emitter::Update(float dt)
{
    if (!m_Data)
        return;
    const KS_ParticleData& data = *m_Data;
    m_Elapsed += dt;
    m_SpawnTime += dt;
    const float interval = static_cast<float>(1.0 / static_cast<double>(data.EmittingRate));
    if (!data.Loop && m_Elapsed > data.EmitterDuration)
        m_SpawnTime = 0.0f;
    const int32_t limit = static_cast<int32_t>(data.ParticleLimit);
    if (m_ParticleCount < limit) {
        if (data.Follow)
            m_Centre[0] = m_Centre[1] = 0.0f;
        m_SpawnRect[0] = m_Centre[0] - data.EmitterSizeWidth / 2;
        m_SpawnRect[2] = m_Centre[0] + data.EmitterSizeWidth / 2;
        m_SpawnRect[1] = m_Centre[1] - data.EmitterSizeHeight / 2;
        m_SpawnRect[3] = m_Centre[1] + data.EmitterSizeHeight / 2;
        KS_ParticlePool* pool = KS_ParticlePool::GetInstance();
        while (pool && m_SpawnTime > interval && m_ParticleCount + 1 <= limit) {
            KS_ParticleInstance* particle = pool->Take();
            if (!particle)
                break;
            particle->m_Life = data.ParticleLife;
            Place(particle);
            InitParticle(particle, m_Centre);
            m_Particles.push_back(particle);
            ++m_ParticleCount;
            m_SpawnTime -= interval;
        }
    }

    if (m_Merger)
        m_Merger->Init();
    KS_ParticlePool* pool = KS_ParticlePool::GetInstance();
    size_t kept = 0;
    for (KS_ParticleInstance* particle : m_Particles) {
        particle->Step(dt);
        if (particle->m_Age > particle->m_Life) {
            if (pool)
                pool->Give(particle);
            --m_ParticleCount;
            continue;
        }
        m_Particles[kept++] = particle;
        if (!m_Merger)
            continue;
        const float(*c)[2] = particle->m_Corners;
        const float* uv = particle->m_UV;
        const float* colour = particle->m_Colour;
        m_Merger->AddVertex(c[0][0], c[0][1], 0.0f, uv[0], uv[1], colour);
        m_Merger->AddVertex(c[1][0], c[1][1], 0.0f, uv[2], uv[1], colour);
        m_Merger->AddVertex(c[2][0], c[2][1], 0.0f, uv[0], uv[3], colour);
        m_Merger->AddVertex(c[2][0], c[2][1], 0.0f, uv[0], uv[3], colour);
        m_Merger->AddVertex(c[1][0], c[1][1], 0.0f, uv[2], uv[1], colour);
        m_Merger->AddVertex(c[3][0], c[3][1], 0.0f, uv[2], uv[3], colour);
    }
    m_Particles.resize(kept);
}

void KS_Emitter::Draw()
{
    if (!m_Data || !m_Merger)
        return;
    KS_RenderState* states = KS_RenderState::Get();
    ks::renderer::KSS_RenderStateRecord saved{};
    const bool haveSaved = states && states->Current();
    if (haveSaved)
        saved = *states->Current();
    KS_WinGL::GL_SetBlend(m_Data->ParticleSrcBlend, m_Data->ParticleDstBlend);
    m_Merger->Draw(m_Texture);
    if (!haveSaved)
        return;
    if (saved.m_Blend)
        KS_WinGL::GL_SetBlend(saved.m_BlendSrc, saved.m_BlendDst);
    else
        KS_WinGL::GL_BlendOff();
}

}  // namespace ks::effect
