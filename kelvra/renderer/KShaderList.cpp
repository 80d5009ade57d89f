// Programs by name, the current program and the matrix stacks.
#include "renderer/KShaderList.h"

#include "base/Logger.h"
#include "renderer/BuiltInShaders.h"
#include "renderer/KSS_GLTable.h"
#include "renderer/KShader_GL.h"

#include <new>

namespace ks::renderer {

using ks::base::Logger;
using ks::math::KSS_Matrix4;

namespace {

KSS_Matrix4 IdentityMatrix()
{
    KSS_Matrix4 m;
    m.Identity();
    return m;
}

}  // namespace

// Each list entry is one factor, and the product combines the whole list, starting from the top
// entry. An empty list gives the identity.
void KSS_MatrixStacks::Recompute(uint8_t list)
{
    const std::vector<KSS_Matrix4>& entries = m_Lists[list];
    KSS_Matrix4& product = m_Products[list];
    if (entries.empty()) {
        product.Identity();
        return;
    }
    // Top first: the top matrix is the first applied to a vertex.
    product = entries.back();
    for (size_t i = entries.size() - 1; i-- > 0;)
        product.Multiply(entries[i]);
}

void KSS_MatrixStacks::Load(const KSS_Matrix4& m)
{
    if (List().empty())
        List().push_back(m);
    else
        List().back() = m;
    Recompute(m_Mode);
}

// On a non-empty list the new top is m multiplied with the old top; on an empty list m becomes the
// only entry.
void KSS_MatrixStacks::Mult(const KSS_Matrix4& m)
{
    if (List().empty()) {
        List().push_back(m);
    } else {
        KSS_Matrix4 top = m;
        top.Multiply(List().back());
        List().back() = top;
    }
    Recompute(m_Mode);
}

// Pushing the identity adds a factor that leaves the product unchanged, and Pop removes exactly
// that factor again.
void KSS_MatrixStacks::Push()
{
    List().push_back(IdentityMatrix());
    Recompute(m_Mode);
}

void KSS_MatrixStacks::Pop()
{
    if (List().empty())
        return;
    List().pop_back();
    Recompute(m_Mode);
}

void KSS_MatrixStacks::Reset()
{
    List().assign(1, IdentityMatrix());
    Recompute(m_Mode);
}

// Both lists are emptied, both products become identity, and the mode returns to modelview.
void KSS_MatrixStacks::ResetAll()
{
    m_Lists[0].clear();
    m_Lists[1].clear();
    m_Mode = MODELVIEW;
    m_Products[0].Identity();
    m_Products[1].Identity();
}

// The stacks are allocated with nothrow, so m_MatrixStacks can be null; ClearPrograms checks for
// that.
KShaderList::KShaderList() : m_Current(nullptr), m_MatrixStacks(new (std::nothrow) KSS_MatrixStacks) {}

KShaderList::~KShaderList()
{
    ClearPrograms();
    delete m_MatrixStacks;
}

bool KShaderList::InsertShader(const char* name, const char* vertexSource, const char* fragmentSource)
{
    static const char kFunction[] = "ks::renderer::KShaderList::InsertShader";
    // A null name or a name already present is refused without a log line. A failed build is
    // logged and the program deleted.
    if (!name || m_Programs.count(name))
        return false;
    KShader_GL* program = new (std::nothrow) KShader_GL;
    if (!program || !program->Create(vertexSource, fragmentSource)) {
        Logger::Report(nullptr, kFunction, "# Create Shader Err ---------------------- name : %s", name);
        delete program;
        return false;
    }
    Logger::Report(nullptr, kFunction, "Create Shader Ok ---------------------- name : %s", name);
    m_Programs[name] = program;
    return true;
}

// An unknown or null name clears the current program and returns false. glUseProgram is called
// only when the program changes and has a non-zero GL name.
bool KShaderList::UseShader(const char* name)
{
    KShader_GL* program = name ? Find(name) : nullptr;
    if (!program) {
        m_Current = nullptr;
        return false;
    }
    if (program != m_Current) {
        m_Current = program;
        if (program->m_Program != 0)
            GL().UseProgram(program->m_Program);
    }
    return true;
}

void KShaderList::ClearPrograms()
{
    for (auto& entry : m_Programs)
        delete entry.second;
    m_Programs.clear();
    m_Current = nullptr;
    if (m_MatrixStacks)
        m_MatrixStacks->ResetAll();
}

// Every built-in program is inserted, but only the first one's success decides the result.
bool KShaderList::BuildBuiltIns()
{
    bool first = false;
    for (int32_t i = 0; i < kBuiltInProgramCount; ++i) {
        const KSS_BuiltInProgram& p = kBuiltInPrograms[i];
        const bool built = InsertShader(p.m_Name, p.m_Vertex, p.m_Fragment);
        if (i == 0)
            first = built;
    }
    return first;
}

// This returns null for a name that is not in the map.
KShader_GL* KShaderList::Find(const char* name) const
{
    const auto found = m_Programs.find(name);
    return found == m_Programs.end() ? nullptr : found->second;
}

}  // namespace ks::renderer
