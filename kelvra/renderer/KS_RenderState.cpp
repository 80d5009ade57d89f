// The render-state table, the code maps and the switch between records.
#include "renderer/KS_RenderState.h"

#include "base/Logger.h"
#include "renderer/KSS_GLTable.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KSystem.h"

#include <new>

namespace ks::renderer {

using ks::base::Logger;

// Any code not listed, BLEND_OFF among them, yields GL_SRC_COLOR.
uint32_t BlendFactorOf(int32_t code)
{
    switch (code) {
    case BLEND_ZERO:
        return GL_ZERO;
    case BLEND_ONE:
        return GL_ONE;
    case BLEND_ONE_MINUS_SRC_COLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRC_ALPHA:
        return GL_SRC_ALPHA;
    case BLEND_ONE_MINUS_SRC_ALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DST_ALPHA:
        return GL_DST_ALPHA;
    case BLEND_ONE_MINUS_DST_ALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DST_COLOR:
        return GL_DST_COLOR;
    case BLEND_ONE_MINUS_DST_COLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRC_ALPHA_SATURATE:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_SRC_COLOR;
    }
}

// Code 5, and any code not listed, yields GL_GREATER. For example, the depth funcs used in the
// records map as 2 to GL_LESS and 4 to GL_LEQUAL.
uint32_t CompareFuncOf(int32_t code)
{
    switch (code) {
    case 1:
        return GL_NEVER;
    case 2:
        return GL_LESS;
    case 3:
        return GL_EQUAL;
    case 4:
        return GL_LEQUAL;
    case 6:
        return GL_NOTEQUAL;
    case 7:
        return GL_GEQUAL;
    case 8:
        return GL_ALWAYS;
    default:
        return GL_GREATER;
    }
}

// Types not listed have no program and return null.
const char* ProgramOfTexEnv(int32_t type)
{
    switch (type) {
    case TEXENV_DEFAULT:
        return "DefaultUI";
    case TEXENV_INTERPOLATE:
        return "Interpolate";
    case TEXENV_LIVE2D:
        return "Live2D";
    case TEXENV_LIVE2D_INTERPOLATE:
        return "Live2DInterpolate";
    case TEXENV_LIVE2D_ADD:
        return "Live2DADD";
    default:
        return nullptr;
    }
}

KS_RenderState* KS_RenderState::Get() { return RenderGlobals().m_RenderStates; }

// If the nothrow allocation fails, null is returned and the next Build tries again.
KS_RenderState* KS_RenderState::Build()
{
    KSS_RenderGlobals& globals = RenderGlobals();
    if (!globals.m_RenderStates) {
        globals.m_RenderStates = new (std::nothrow) KS_RenderState;
        // No record is current yet: this only makes record 0 current, without a GL call.
        if (globals.m_RenderStates)
            globals.m_RenderStates->ApplyRenderState(0);
    }
    return globals.m_RenderStates;
}

// Record 0 draws without depth. Record 1 tests depth with func 4 (LEQUAL), and record 2 with func
// 2 (LESS). The scratch record starts as a copy of record 2.
KS_RenderState::KS_RenderState() : m_Current(nullptr), m_Records{}
{
    // depth, func, blend, src, dst, alpha test, alpha func, alpha ref, tex-env type, value
    const KSS_RenderStateRecord twoD = {false, 2, true, BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA, false, 5, 0, 0, 0};
    m_Records[0] = twoD;
    m_Records[1] = twoD;
    m_Records[1].m_DepthTest = true;
    m_Records[1].m_DepthFunc = 4;
    m_Records[2] = twoD;
    m_Records[2].m_DepthTest = true;
    m_Records[kScratch] = m_Records[2];
}

void KS_RenderState::ApplyRenderState(int32_t index)
{
    // An out-of-range index logs the error and leaves the current record and the GL state as they
    // were.
    if (index < 0 || index >= kCount) {
        Logger::Report(nullptr, "ks::renderer::KS_RenderState::ApplyRenderState", "### ApplyRenderState Index Error");
        return;
    }
    KSS_RenderStateRecord* record = &m_Records[index];
    // Switching to the record already current makes no GL call.
    if (m_Current == record)
        return;
    if (!m_Current) {
        m_Current = record;
        return;
    }
    KSS_GLTable& gl = GL();
    // Depth writes follow the depth test: they are on only while testing.
    if (record->m_DepthTest) {
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(CompareFuncOf(record->m_DepthFunc));
        gl.DepthMask(GL_TRUE);
    } else {
        gl.Disable(GL_DEPTH_TEST);
        gl.DepthMask(GL_FALSE);
    }
    KSystem* system = KSystem::GetInstance();
    if (record->m_Blend) {
        if (system)
            system->EnableBlend(record->m_BlendSrc, record->m_BlendDst);
    } else {
        gl.Disable(GL_BLEND);
    }
    // The alpha test belongs to the fixed-function pipeline, which this renderer never runs.
    RenderGlobals().m_TexEnvType = record->m_TexEnvType;
    if (system)
        system->ApplyTexEnv(record->m_TexEnvValue, record->m_TexEnvType);
    // Leaving the scratch record overwrites it with the target's values, so anything it held
    // before is lost.
    if (m_Current == &m_Records[kScratch])
        m_Records[kScratch] = *record;
    m_Current = record;
}

// This returns false before any record is current. It needs no GL call, because the scratch record
// then holds the same values as the record that was current.
bool KS_RenderState::MoveToScratch()
{
    if (!m_Current)
        return false;
    if (m_Current != &m_Records[kScratch]) {
        m_Records[kScratch] = *m_Current;
        m_Current = &m_Records[kScratch];
    }
    return true;
}

}  // namespace ks::renderer
