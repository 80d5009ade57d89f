// The real entry points behind the GL call table.
#include "renderer/KSS_GLTable.h"

namespace ks::renderer {

namespace {

uint64_t s_RealCalls = 0;

// One forwarding function per entry: GLEW's pointers are only known once a context exists,
// and the real functions' calling convention stays out of the table's types.
#define KS_GL_TABLE_REAL(result, member, real, parameters, arguments) \
    result Real_##member parameters                                   \
    {                                                                 \
        ++s_RealCalls;                                                \
        return real arguments;                                        \
    }
KS_GL_TABLE(KS_GL_TABLE_REAL)
#undef KS_GL_TABLE_REAL

const KSS_GLTable kRealTable = {
#define KS_GL_TABLE_ENTRY(result, member, real, parameters, arguments) Real_##member,
    KS_GL_TABLE(KS_GL_TABLE_ENTRY)
#undef KS_GL_TABLE_ENTRY
};

}  // namespace

const KSS_GLTable& RealGL() { return kRealTable; }

uint64_t RealGLCalls() { return s_RealCalls; }

KSS_GLTable& GL()
{
    static KSS_GLTable table = kRealTable;
    return table;
}

}  // namespace ks::renderer
