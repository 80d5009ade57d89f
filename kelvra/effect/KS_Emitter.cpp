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

// Degrees are turned into radians by dividing by 360 and multiplying by kTwoPi, here and in
// InitParticle's angle direction.
const float kTwoPi = 6.28318530717958647692f;
// Both parts of the default direction (1, 1) after normalising, so an unset direction still has
// length 1.
const float kHalfSqrt2 = 0.70710678118654752440f;
const float kShortest = 1.1920929e-7f;  // 2^-23

// A random angle in tenths of a degree, as radians.
float RandomAngle() { return static_cast<float>(EffectRand() % 3600) / 360.0f * kTwoPi / 10.0f; }

// Scales a 2D vector to length 1 in place. A vector shorter than kShortest is left as it is, so a
// particle spawned exactly at the centre with an inward or outward direction keeps (0, 0) and
// moves only by falling.
void Normalise(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (length < kShortest)
        return;
    v[0] /= length;
    v[1] /= length;
}

// Writes each particle's six vertices (c0, c1, c2, c2, c1, c3) into the merger's streams, as
// KS_VertexMerger::AddVertex would, with room made once for the whole pass.
class QuadWriter {
public:
    // Room is made for six vertices per particle counted before retirement, which is an upper
    // bound. With 100 particles and 40 vertices already written it needs 640, and it resizes to
    // 640 plus kGrowth when the capacity is short.
    QuadWriter(ks::renderer::KS_VertexMerger* merger, int32_t particles) : m_Merger(merger)
    {
        using ks::renderer::KSS_VertexStreams;
        const uint32_t wanted = KSS_VertexStreams::POSITIONS | KSS_VertexStreams::UVS | KSS_VertexStreams::COLOURS;
        // The direct path is taken only when the streams hold exactly positions, UVs and colours.
        // Any other layout sends each vertex through AddVertex.
        m_Streams = merger && merger->m_Streams && merger->m_Streams->m_Flags == wanted ? merger->m_Streams : nullptr;
        if (!m_Streams)
            return;
        m_Count = merger->m_VertexCount;
        const int32_t needed = m_Count + particles * 6;
        if (m_Streams->m_Capacity < needed)
            merger->Resize(needed + ks::renderer::KS_VertexMerger::kGrowth);
    }

    void Add(const KS_ParticleInstance& p)
    {
        if (!m_Streams) {
            if (m_Merger)
                AddEach(p);
            return;
        }
        // Two triangles per quad share corners c1 and c2. Corners 1 and 3 take U1 and corners 2
        // and 3 take V1, the same choice AddEach makes with its bit tests.
        static const int kCorner[6] = {0, 1, 2, 2, 1, 3};
        const float u[4] = {p.m_UV[0], p.m_UV[2], p.m_UV[0], p.m_UV[2]};
        const float v[4] = {p.m_UV[1], p.m_UV[1], p.m_UV[3], p.m_UV[3]};
        // m_Count stays local until Finish, so these indexes run past the merger's own vertex
        // count. The constructor's resize is what keeps them inside the streams.
        float* position = &m_Streams->m_Positions[static_cast<size_t>(m_Count) * 3];
        float* uv = &m_Streams->m_UVs[static_cast<size_t>(m_Count) * 2];
        float* colour = &m_Streams->m_Colours[static_cast<size_t>(m_Count) * 4];
        for (int i = 0; i < 6; ++i, position += 3, uv += 2, colour += 4) {
            const int c = kCorner[i];
            position[0] = p.m_Corners[c][0];
            position[1] = p.m_Corners[c][1];
            position[2] = 0.0f;
            uv[0] = u[c];
            uv[1] = v[c];
            colour[0] = p.m_Colour[0];
            colour[1] = p.m_Colour[1];
            colour[2] = p.m_Colour[2];
            colour[3] = p.m_Colour[3];
        }
        m_Count += 6;
    }

    // Only the direct path needs this: it wrote the streams without moving the merger's count, so
    // the count is stored here once.
    void Finish()
    {
        if (m_Streams)
            m_Merger->m_VertexCount = m_Count;
    }

private:
    void AddEach(const KS_ParticleInstance& p)
    {
        static const int kCorner[6] = {0, 1, 2, 2, 1, 3};
        for (int c : kCorner)
            m_Merger->AddVertex(p.m_Corners[c][0], p.m_Corners[c][1], 0.0f, (c & 1) ? p.m_UV[2] : p.m_UV[0],
                                (c & 2) ? p.m_UV[3] : p.m_UV[1], p.m_Colour);
    }

    ks::renderer::KS_VertexMerger* m_Merger;
    ks::renderer::KSS_VertexStreams* m_Streams = nullptr;
    int32_t m_Count = 0;
};

}  // namespace

KS_Emitter::KS_Emitter()
    : m_Elapsed(0), m_SpawnTime(0), m_Centre{0, 0}, m_SpawnRect{0, 0, 0, 0}, m_Texture(nullptr), m_ParticleCount(0),
      m_Data(nullptr), m_Merger(nullptr)
{
}

KS_Emitter::~KS_Emitter() { Release(); }

// Release runs first, so building over a built emitter hands back the old particles, merger and
// data before new ones are taken. A file that cannot be loaded leaves m_Data null, and Update and
// Draw then return at once. A texture is loaded only when the data names one.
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

// The particle list and the merger and data pointers are cleared after they are handed back. A
// second Release, as from Build and then the destructor, gives none of them back again.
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

// Width and height are truncated to whole units: a 10.7 by 4 rect gives x offsets 0 to 9 and y
// offsets 0 to 3. The radius is the larger half side truncated, so 30 by 10 gives 15. The disc
// places particles 0 to 14 units from m_Centre, and the ring places each exactly 15 away.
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

// Must run after Place, because the inward and outward directions read the particle's position.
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
        // The variation is truncated to whole degrees and centred on 0: 90 gives an angle from -45
        // to 44 degrees.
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

    // Types 0 to 3 start at the data's rotation, and 4 to 7 at a random whole degree from 0 to
    // 359. For speed, types 0 and 1 get none, 2 and 3 the speed, 4 and 5 its negation, and 6 and 7
    // either sign at random.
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
    // The spread moves in steps of 0.01 centred on 0: a variation of 0.5 gives 50 steps and a
    // spread from -0.25 to 0.24. A variation at or below 0 is added to the speed as it stands.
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

// Spawning comes before the step pass, so a new particle is stepped and drawn in the frame it
// appears.
void KS_Emitter::Update(float dt)
{
    if (!m_Data)
        return;
    const KS_ParticleData& data = *m_Data;
    m_Elapsed += dt;
    m_SpawnTime += dt;
    // A rate below 0 would make the interval negative and every spawn add time.
    const bool spawns = data.EmittingRate > 0.0f;
    // One interval of spawn time is spent per spawn. A rate of 20 gives 0.05 s, so 0.16 s of spawn
    // time spawns three particles and keeps 0.01 s.
    const float interval = spawns ? static_cast<float>(1.0 / static_cast<double>(data.EmittingRate)) : 0.0f;
    // Past its duration, a non-looping emitter zeroes its spawn time every frame. No interval is
    // then exceeded, so spawning stops while the live particles run out.
    if (!data.Loop && m_Elapsed > data.EmitterDuration)
        m_SpawnTime = 0.0f;
    const int32_t limit = Limit();
    // At the limit no spawn time is spent but it keeps growing. Room freed later is therefore
    // filled in a single frame, up to the limit.
    if (spawns && m_ParticleCount < limit) {
        if (data.Follow)
            m_Centre[0] = m_Centre[1] = 0.0f;
        // The rect spans half the data's size on each side of the centre. Only the rect shape
        // reads it; the disc and the ring use m_Centre.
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

    // Init has to come before QuadWriter, because the writer's constructor reads the merger's
    // vertex count.
    if (m_Merger)
        m_Merger->Init();
    QuadWriter quads(m_Merger, m_ParticleCount);
    KS_ParticlePool* pool = KS_ParticlePool::GetInstance();
    size_t kept = 0;
    // Compacts in place: survivors move down to index kept in spawn order, and the vector is cut
    // to kept after the loop.
    for (KS_ParticleInstance* particle : m_Particles) {
        particle->Step(dt);
        // Because the particle steps first, it retires in the step where its age first passes its
        // life and is not drawn in that frame.
        if (particle->m_Age > particle->m_Life) {
            if (pool)
                pool->Give(particle);
            --m_ParticleCount;
            continue;
        }
        m_Particles[kept++] = particle;
        quads.Add(*particle);
    }
    quads.Finish();
    m_Particles.resize(kept);
}

int32_t KS_Emitter::Limit() const
{
    const float limit = m_Data ? m_Data->ParticleLimit : 0.0f;
    // Compared as a float: the cast of a value past 32 bits, or not a number, is undefined.
    if (!(limit >= 1.0f))
        return 0;
    // A ParticleLimit of 2.7 gives 2, and 1e12 gives kMaxParticles.
    return limit < static_cast<float>(kMaxParticles) ? static_cast<int32_t>(limit) : kMaxParticles;
}

void KS_Emitter::Draw()
{
    if (!m_Data || !m_Merger)
        return;
    // Only the blend is restored from the saved record. Without a current record, the data's blend
    // pair stays set after the draw.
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
