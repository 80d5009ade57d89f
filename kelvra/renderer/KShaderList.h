// The programs by name, the current program, and the two matrix stacks that stand in for GL's
// projection and modelview matrices in the shader pipeline.
#pragma once
#include "math/KSS_Matrix4.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ks::renderer {

class KShader_GL;

// Two lists of matrices and the product of each: the top matrix is applied to a vertex first,
// as on GL's matrix stack. KSystem points the current program's "Projection" and "Modelview"
// slots at the products.
struct KSS_MatrixStacks {
    enum Mode : uint8_t { MODELVIEW = 0, PROJECTION = 1 };

    KSS_MatrixStacks() { ResetAll(); }

    // On the list `m_Mode` selects; each recomputes that list's product.
    // Load replaces the top matrix (pushes m on an empty list); the lower ones still count.
    void Load(const ks::math::KSS_Matrix4& m);
    // top = m x top: m applies first (pushes m on an empty list).
    void Mult(const ks::math::KSS_Matrix4& m);
    // A new identity on top.
    void Push();
    // Drops the top matrix; nothing on an empty list.
    void Pop();
    // The list becomes one identity.
    void Reset();
    // Both lists empty, both products identity, mode modelview.
    void ResetAll();

    std::vector<ks::math::KSS_Matrix4>& List() { return m_Lists[m_Mode]; }
    void Recompute(uint8_t list);

    std::vector<ks::math::KSS_Matrix4> m_Lists[2];
    uint8_t m_Mode;
    ks::math::KSS_Matrix4 m_Products[2];
};

class KShaderList {
public:
    KShaderList();
    // Releases every program.
    virtual ~KShaderList();
    KShaderList(const KShaderList&) = delete;
    KShaderList& operator=(const KShaderList&) = delete;

    // Compiles and links a program under a new name (logged either way). False, without
    // doing anything, when the name is taken; false when the program does not build.
    bool InsertShader(const char* name, const char* vertexSource, const char* fragmentSource);
    // Makes the named program current; glUseProgram only on a change. An unknown name leaves
    // no program current (draws then draw nothing) and gives false.
    bool UseShader(const char* name);
    // Releases every program; none is current.
    void ClearPrograms();
    // The 25 built-in programs in their order; the result is "DefaultUI"'s.
    bool BuildBuiltIns();
    // The program of that name, or null.
    KShader_GL* Find(const char* name) const;
    // The next UseShader issues glUseProgram again (a frame starts, or another context).
    void ForgetCurrent() { m_Current = nullptr; }

    std::map<std::string, KShader_GL*, std::less<>> m_Programs;  // found by plain text too
    KShader_GL* m_Current;
    KSS_MatrixStacks* m_MatrixStacks;
};

}  // namespace ks::renderer
