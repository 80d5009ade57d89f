// Particle files written by the test, and the random seam fed with chosen values.
#pragma once
#include <deque>
#include <map>
#include <string>

#include "effect/EffectRandom.h"
#include "effect/KS_Emitter.h"
#include "effect/KS_ParticleData.h"
#include "support/TempFolder.h"

namespace effecttest {

// The values rand() gives next; 0 once they run out.
inline std::deque<int>& Queue()
{
    static std::deque<int> values;
    return values;
}

inline int Scripted()
{
    if (Queue().empty())
        return 0;
    const int value = Queue().front();
    Queue().pop_front();
    return value;
}

// A particle file: every key given (as JSON text) over quiet defaults.
inline std::string ParticleText(const std::map<std::string, std::string>& keys)
{
    std::map<std::string, std::string> all = {
        {"EmittingRate", "10"},        {"EmitterDuration", "100"},   {"EmitterShape", "0"},
        {"EmitterDirection", "0"},     {"EmitterGravity", "0"},      {"EmitterSizeWidth", "0"},
        {"EmitterSizeHeight", "0"},    {"ParticleLimit", "100"},     {"ParticleSpeed", "0"},
        {"ParticleSizeWidth", "1"},    {"ParticleSizeHeight", "1"},  {"ParticleColorR", "1"},
        {"ParticleColorG", "1"},       {"ParticleColorB", "1"},      {"ParticleLife", "100"},
        {"ParticleRotationType", "0"}, {"Loop", "\"true\""},         {"Texture", "\"\""},
    };
    for (const auto& key : keys)
        all[key.first] = key.second;
    std::string text = "{";
    for (const auto& key : all)
        text += (text.size() > 1 ? "," : "") + std::string("\"") + key.first + "\":" + key.second;
    return text + "}";
}

class EmitterTest : public testing::Test {
protected:
    void SetUp() override
    {
        Queue().clear();
        ks::effect::SetEffectRand(Scripted);
    }
    void TearDown() override { ks::effect::SetEffectRand(nullptr); }

    // A built emitter on a new file with these keys.
    ks::effect::KS_Emitter& Build(const std::map<std::string, std::string>& keys)
    {
        const std::string path = m_Folder.Write("p" + std::to_string(m_Files++) + ".json", ParticleText(keys));
        m_Emitter.Build(path.c_str());
        return m_Emitter;
    }

    ks::test::TempFolder m_Folder;
    int m_Files = 0;
    ks::effect::KS_Emitter m_Emitter;
};

}  // namespace effecttest
