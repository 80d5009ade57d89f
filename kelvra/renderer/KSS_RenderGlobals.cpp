// The one instance of the process-wide render state.
#include "renderer/KSS_RenderGlobals.h"

namespace ks::renderer {

KSS_RenderGlobals& RenderGlobals()
{
    static KSS_RenderGlobals globals;
    return globals;
}

void ForgetLastBoundTextures()
{
    KSS_RenderGlobals& globals = RenderGlobals();
    globals.m_LastBound[0] = globals.m_LastBound[1] = nullptr;
}

}  // namespace ks::renderer
