// Whole records of GL pipeline state (depth, blending, alpha test, texture environment), the
// engine's blend and compare codes, and the texture-environment types.
#pragma once
#include <cstdint>

namespace ks::renderer {

// Engine blend codes (GL factors through BlendFactorOf). 12 is no factor: it means blending off
// to KS_Material::Apply and to the merger flush.
enum KS_BlendCode : int32_t {
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRC_COLOR = 3,
    BLEND_ONE_MINUS_SRC_COLOR = 4,
    BLEND_SRC_ALPHA = 5,
    BLEND_ONE_MINUS_SRC_ALPHA = 6,
    BLEND_DST_ALPHA = 7,
    BLEND_ONE_MINUS_DST_ALPHA = 8,
    BLEND_DST_COLOR = 9,
    BLEND_ONE_MINUS_DST_COLOR = 10,
    BLEND_SRC_ALPHA_SATURATE = 11,
    BLEND_OFF = 12,
};

// Texture-environment types: in the shader pipeline each selects a program (ProgramOfTexEnv).
enum KS_TexEnvType : int32_t {
    TEXENV_DEFAULT = 0,             // "DefaultUI"
    TEXENV_INTERPOLATE = 1,         // "Interpolate", second colour (1 - value) grey
    TEXENV_LIVE2D = 2,              // "Live2D"
    TEXENV_LIVE2D_INTERPOLATE = 3,  // "Live2DInterpolate", second colour as type 1
    TEXENV_LIVE2D_ADD = 4,          // "Live2DADD"
};

// GL blend factor of an engine code: 1 ZERO, 2 ONE, 4 ONE_MINUS_SRC_COLOR, 5 SRC_ALPHA,
// 6 ONE_MINUS_SRC_ALPHA, 7 DST_ALPHA, 8 ONE_MINUS_DST_ALPHA, 9 DST_COLOR, 10 ONE_MINUS_DST_COLOR,
// 11 SRC_ALPHA_SATURATE; 3 and every other value SRC_COLOR.
uint32_t BlendFactorOf(int32_t code);
// GL compare function of an engine code: 1 NEVER, 2 LESS, 3 EQUAL, 4 LEQUAL, 6 NOTEQUAL,
// 7 GEQUAL, 8 ALWAYS; 5 and every other value GREATER.
uint32_t CompareFuncOf(int32_t code);
// The program a texture-environment type makes current, or null for an unknown type.
const char* ProgramOfTexEnv(int32_t type);

// One render state.
struct KSS_RenderStateRecord {
    bool m_DepthTest;  // depth test and depth writes
    int32_t m_DepthFunc;
    bool m_Blend;
    int32_t m_BlendSrc;
    int32_t m_BlendDst;
    bool m_AlphaTest;  // fixed-function pipeline only
    int32_t m_AlphaFunc;
    float m_AlphaRef;
    int32_t m_TexEnvType;
    float m_TexEnvValue;
};

// The process-wide table: records 0 to 19 by index (0 serves 2D drawing, 2 the 3D pass, the
// rest are free for callers) and the scratch record that GL_SetBlend and GL_SetTexEnv change.
// Made by the first KS_RenderView::MakeCurrent.
class KS_RenderState {
public:
    static constexpr int32_t kCount = 20;
    static constexpr int32_t kScratch = 20;

    // The table, null before the first MakeCurrent.
    static KS_RenderState* Get();
    // Makes the table when there is none, with record 0 current (no GL call).
    static KS_RenderState* Build();

    KS_RenderState();

    // Switches to record `index`: nothing when it is current; without a current record it
    // only becomes current; otherwise depth, blending and the texture environment are all
    // issued again. An index of 20 or more is logged and changes nothing.
    void ApplyRenderState(int32_t index);
    // Makes the scratch record current, as a copy of the current one (no GL call). False when
    // no record is current.
    bool MoveToScratch();

    KSS_RenderStateRecord* Current() { return m_Current; }
    KSS_RenderStateRecord& Record(int32_t index) { return m_Records[index]; }
    KSS_RenderStateRecord& Scratch() { return m_Records[kScratch]; }

private:
    KSS_RenderStateRecord* m_Current;
    KSS_RenderStateRecord m_Records[kCount + 1];
};

}  // namespace ks::renderer
