// The engine's 25 built-in GLSL programs (GLSL 1.10 with attributes and varyings; fragment
// sources carry precision words, which KShader_GL removes before compiling).
#pragma once
#include <cstdint>

namespace ks::renderer {

struct KSS_BuiltInProgram {
    const char* m_Name;
    const char* m_Vertex;
    const char* m_Fragment;
};

constexpr int32_t kBuiltInProgramCount = 25;
// In build order; "DefaultUI" first.
extern const KSS_BuiltInProgram kBuiltInPrograms[kBuiltInProgramCount];

}  // namespace ks::renderer
