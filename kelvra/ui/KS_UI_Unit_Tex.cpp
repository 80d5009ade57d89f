// Texture unit: frames, the shown frame and giving textures back.
#include "ui/KS_UI_Unit_Tex.h"

#include <new>

#include "base/K_MemoryManager.h"
#include "renderer/KS_FileTextureManager.h"
#include "renderer/TextureAccess.h"

namespace ks::ui {

using ks::base::K_MemoryManager;

KSS_TexFrame* KSS_TexFrame::New(const char* name)
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    void* block = memory ? memory->Alloc(sizeof(KSS_TexFrame)) : nullptr;
    if (!block)
        return nullptr;
    KSS_TexFrame* frame = new (block) KSS_TexFrame();
    frame->m_Name = name ? name : "";
    return frame;
}

void KSS_TexFrame::ReleaseTexture()
{
    if (!m_Texture)
        return;
    // Frames hold file textures. Once shutdown has destroyed their pool, the pool took the
    // texture with it: only the pointer is left to forget.
    if (ks::renderer::KS_FileTextureManager::GetInstance())
        ks::renderer::ReleaseTexture(m_Texture);
    m_Texture = nullptr;
}

KS_UI_Unit_Tex::~KS_UI_Unit_Tex()
{
    for (KSS_TexFrame* frame : m_Frames)
        Release_Frame(frame);
    m_Frames.clear();
    m_MadFile.clear();
}

int32_t KS_UI_Unit_Tex::FrameCount() const
{
    const int32_t listed = static_cast<int32_t>(m_Frames.size());
    return m_Count < listed ? m_Count : listed;
}

void KS_UI_Unit_Tex::Select(int32_t i)
{
    if (i < 0 || i >= FrameCount())
        return;
    if (m_Option == 0) {
        m_Select = i;
        return;
    }
    if (i == m_Select)
        return;
    const int32_t previous = m_Select;
    m_Select = i;
    // Select may hold anything a script stored.
    if (previous >= 0 && previous < static_cast<int32_t>(m_Frames.size()) && m_Frames[previous])
        m_Frames[previous]->ReleaseTexture();
}

void KS_UI_Unit_Tex::Del_Texture()
{
    for (KSS_TexFrame* frame : m_Frames)
        if (frame)
            frame->ReleaseTexture();
}

void KS_UI_Unit_Tex::Release_Frame(KSS_TexFrame* frame)
{
    if (!frame)
        return;
    frame->ReleaseTexture();
    frame->~KSS_TexFrame();
    if (K_MemoryManager* memory = K_MemoryManager::GetInstance())
        memory->Free(frame);
}

void KS_UI_Unit_Tex::Add(const char*) {}

}  // namespace ks::ui
