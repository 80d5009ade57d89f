// Sprite draws: program choice, textures on units 0 and 1 (bound only on a change), the draw
// colour saved and restored around masked and grey draws.
#include "renderer/KS_WinGL.h"

#include "renderer/KSS_GLTable.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KS_RenderView.h"
#include "renderer/KS_Texture.h"
#include "renderer/KShader_GL.h"
#include "renderer/KSystem.h"

namespace ks::renderer {

namespace {

// The colour passed to BeginInterpolate on both grey paths.
const float kHalfGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};

// May be null. Every draw below checks for it before doing anything.
KS_RenderView* View() { return RenderGlobals().m_CurrentView; }

// Counts on the current view; nothing happens without one.
void CountDraw()
{
    if (KS_RenderView* view = View())
        ++view->m_DrawCalls;
}

// glBindTexture(GL_TEXTURE_2D, 0) on the active unit, which forgets that unit's last bind.
void BindNone(int32_t unit)
{
    // Acts on whichever unit is active. Callers must make that unit active first.
    GL().BindTexture(GL_TEXTURE_2D, 0);
    RenderGlobals().m_LastBound[unit] = nullptr;
}

// After a draw with a unit-1 texture: the unit is emptied while it still holds that texture.
void ReleaseUnit1(KS_Texture* texture)
{
    // Relies on unit 1 still being active from GL_BindTextureUnit(1, ...).
    if (RenderGlobals().m_LastBound[1] == texture)
        BindNone(1);
}

// The textured draw of arrays or elements, grey or not.
void DrawTextured(KS_Texture* texture, const float* positions, const float* uvs, const float* colours,
                  int32_t count, const uint16_t* indices, int32_t indexCount)
{
    // Returns without view or system before any program or texture state changes.
    KS_RenderView* view = View();
    KSystem* system = KSystem::GetInstance();
    if (!view || !system)
        return;
    // The indices pointer chooses indexed or plain drawing. uvs2 is the second coordinate set: the
    // same uvs on the grey path, null otherwise.
    auto draw = [&](const float* uvs2) {
        if (indices)
            system->DrawElements(positions, uvs, colours, count, indices, indexCount, uvs2);
        else
            system->DrawTriangles(positions, uvs, colours, count, uvs2);
    };
    // On a grey view, GL_BeginGray binds the texture on both units and GL_BeginGray(false) ends
    // them.
    if (view->m_Grey) {
        system->SelectProgram("GrayUI");
        KS_WinGL::GL_BeginGray(true, texture, positions, uvs);
        // "GrayUI" multiplies the alpha by its mask's, and the mask here is the same texture:
        // it is read at the same coordinates (a mask read at (0, 0) would hide the sprite).
        draw(uvs);
        KS_WinGL::GL_BeginGray(false, texture, positions, uvs);
        return;
    }
    // A null texture selects "NoTexture", and GL_BindTextureUnit(0, null) then binds texture 0.
    // Disabling afterwards leaves texturing off on unit 0, which is still active.
    system->SelectProgram(texture ? "DefaultUI" : "NoTexture");
    KS_WinGL::GL_BindTextureUnit(0, texture);
    draw(nullptr);
    GL().Disable(GL_TEXTURE_2D);
}

}  // namespace

void KS_WinGL::GL_BindTextureUnit(int32_t unit, KS_Texture* texture)
{
    KSS_GLTable& gl = GL();
    // The unit is made active even for a null texture and is left active.
    gl.ActiveTexture(GL_TEXTURE0 + unit);
    if (!texture) {
        BindNone(unit);
        return;
    }
    KSS_RenderGlobals& globals = RenderGlobals();
    if (globals.m_LastBound[unit] != texture) {
        // Bind may re-create a texture a restore marked lost, which forgets the records; the
        // record is written after it.
        texture->Bind();
        globals.m_LastBound[unit] = texture;
        // Only a real bind on unit 1 gets the wrap setting; a skipped bind keeps whatever the
        // texture had.
        if (unit == 1)
            KS_Texture::SetWrap(0);
    }
    KSystem* system = KSystem::GetInstance();
    // The sampler slot is written on every call, even when the bind was skipped, because the
    // current program may have changed since. Unit 0 maps to the first slot, unit 1 to the next.
    if (KShader_GL* program = system ? system->CurrentProgram() : nullptr) {
        KSS_Uniform& sampler = program->Uniform(SLOT_TEXTURE1 + unit);
        sampler.m_Value.m_Int = texture->m_GLName;
        sampler.m_Extra = unit;
    }
    gl.Enable(GL_TEXTURE_2D);
}

void KS_WinGL::GL_BindTexture(KS_Texture* texture)
{
    // A null texture does nothing here, not even an unbind, unlike GL_BindTextureUnit.
    if (!texture)
        return;
    GL().ActiveTexture(GL_TEXTURE0);
    KSS_RenderGlobals& globals = RenderGlobals();
    if (globals.m_LastBound[0] != texture) {
        texture->Bind();
        globals.m_LastBound[0] = texture;
    }
    // Runs even when the bind was skipped, so it applies to whatever texture unit 0 now holds.
    KS_Texture::SetFilter(1);
}

void KS_WinGL::GL_DrawTexturedArrays(KS_Texture* texture, const float* positions, const float* uvs,
                                     const float* colours, int32_t count)
{
    DrawTextured(texture, positions, uvs, colours, count, nullptr, 0);
}

void KS_WinGL::GL_DrawTexturedElements(KS_Texture* texture, const float* positions, const float* uvs,
                                       const float* colours, int32_t count, const uint16_t* indices,
                                       int32_t indexCount)
{
    // Null indices draw nothing; there is no fallback to arrays.
    if (!indices)
        return;
    DrawTextured(texture, positions, uvs, colours, count, indices, indexCount);
}

void KS_WinGL::GL_DrawMaskedSprite(KS_Texture* texture, KS_Texture* mask, const float* positions,
                                   const float* uvs, const float* maskUVs, const float* colour)
{
    KSystem* system = KSystem::GetInstance();
    if (!View() || !system)
        return;
    system->SelectProgram("MaskAlphaUI");
    // The draw colour is saved and restored, so `colour` does not carry over to later draws.
    float saved[4];
    system->ReadColour(saved);
    system->SetColour(colour);
    KS_WinGL::GL_BindTextureUnit(0, texture);
    KS_WinGL::GL_BindTextureUnit(1, mask);
    system->DrawStrip2(positions, uvs, maskUVs);
    ReleaseUnit1(mask);
    system->EndTextures();
    CountDraw();
    system->SetColour(saved);
}

void KS_WinGL::GL_DrawMaskedRect(KS_Texture* texture, const float* uvs, const float* rect, KS_Texture* mask,
                                 const float* maskRect, const float* colour)
{
    if (!View())
        return;
    // This bind sets the filter to linear. GL_DrawMaskedSprite's unit-0 bind then finds the record
    // matching and skips the rebind.
    GL_BindTexture(texture);
    const float x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
    // Strip order is (x0, y0), (x1, y0), (x0, y1), (x1, y1). Example: rect (10, 20, 30, 40) gives
    // (10, 20), (30, 20), (10, 40), (30, 40). The mask coordinates follow the same corner order.
    const float positions[12] = {x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0};
    const float left = maskRect[0], top = maskRect[1], right = maskRect[2], bottom = maskRect[3];
    const float maskUVs[8] = {left, top, right, top, left, bottom, right, bottom};
    GL_DrawMaskedSprite(texture, mask, positions, uvs, maskUVs, colour);
}

void KS_WinGL::GL_DrawMaskedMesh(KS_Texture* texture, KS_Texture* mask, const float* positions,
                                 const float* colours, const float* uvs, const float* maskUVs,
                                 const uint16_t* indices, int32_t vertexCount, int32_t indexCount,
                                 const float* colour)
{
    KSystem* system = KSystem::GetInstance();
    // Zero vertices return before the program or colour change.
    if (vertexCount == 0 || !View() || !system)
        return;
    // A mask selects "MaskAlphaUI" even when there is no texture.
    system->SelectProgram(mask ? "MaskAlphaUI" : texture ? "DefaultUI" : "NoTexture");
    float saved[4];
    system->ReadColour(saved);
    system->SetColour(colour);
    KS_WinGL::GL_BindTextureUnit(0, texture);
    // Without a texture no coordinates are passed, matching "NoTexture".
    if (!texture)
        uvs = nullptr;
    if (mask)
        KS_WinGL::GL_BindTextureUnit(1, mask);
    system->DrawMesh(positions, colours, uvs, mask ? maskUVs : nullptr, indices, vertexCount, indexCount);
    CountDraw();
    // Unit 1 was bound only with a mask, so only then is it released and the textures ended.
    if (mask) {
        ReleaseUnit1(mask);
        system->EndTextures();
    }
    system->SetColour(saved);
}

void KS_WinGL::GL_DrawColorRect(float x0, float y0, float x1, float y1, const float* colour)
{
    KSystem* system = KSystem::GetInstance();
    if (!View() || !system)
        return;
    system->SelectProgram("NoTexture");
    // Unit 0 is unbound and its record cleared, so the next textured draw binds again.
    GL_BindTextureUnit(0, nullptr);
    GL().Disable(GL_TEXTURE_2D);
    const float positions[12] = {x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0};
    float colours[16];
    // i % 4 repeats r, g, b, a for each of the 4 corners: 16 floats in all.
    for (int i = 0; i < 16; ++i)
        colours[i] = colour[i % 4];
    system->DrawColorStrip(positions, colours);
    CountDraw();
}

void KS_WinGL::GL_DrawGrayMerger(KS_Texture* texture, const float* positions, const float* uvs, int32_t count,
                                 float alpha)
{
    KSystem* system = KSystem::GetInstance();
    if (!View() || !system)
        return;
    system->SelectProgram("GrayUI");
    float saved[4];
    system->ReadColour(saved);
    // White at the given alpha; the merger flush passes 1.0.
    const float colour[4] = {1.0f, 1.0f, 1.0f, alpha};
    system->SetColour(colour);
    KS_WinGL::GL_BindTextureUnit(0, texture);
    // Interpolation is set up after unit 0 is bound and before unit 1 gets the same texture. The
    // draw then reads both units at the same coordinates.
    system->BeginInterpolate(kHalfGrey, positions, uvs);
    KS_WinGL::GL_BindTextureUnit(1, texture);
    system->DrawTwoTextures(positions, uvs, uvs, count);
    CountDraw();
    system->SetColour(saved);
}

void KS_WinGL::GL_BeginGray(bool on, KS_Texture* texture, const float* positions, const float* uvs)
{
    KSystem* system = KSystem::GetInstance();
    if (!system)
        return;
    // Ending: textures ended, colour reset, texture environment re-applied with amount 0 and the
    // globals' type.
    if (!on) {
        system->EndTextures();
        system->ResetColour();
        system->ApplyTexEnv(0.0f, RenderGlobals().m_TexEnvType);
        return;
    }
    system->ResetColour();
    // Without a texture only the colour is reset. DrawTextured still draws.
    if (!texture)
        return;
    KS_WinGL::GL_BindTextureUnit(0, texture);
    system->BeginInterpolate(kHalfGrey, positions, uvs);
    // Clearing the record forces the unit-0 bind and sampler write to run again after
    // BeginInterpolate, instead of being skipped as already bound.
    RenderGlobals().m_LastBound[0] = nullptr;
    KS_WinGL::GL_BindTextureUnit(0, texture);
    // Likewise forces a real unit-1 bind, which also applies the unit-1 wrap setting.
    RenderGlobals().m_LastBound[1] = nullptr;
    KS_WinGL::GL_BindTextureUnit(1, texture);
}

}  // namespace ks::renderer
