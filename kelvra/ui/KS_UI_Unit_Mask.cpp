// Mask unit: its frames.
#include "ui/KS_UI_Unit_Mask.h"

namespace ks::ui {

KS_UI_Unit_Mask::~KS_UI_Unit_Mask()
{
    for (KSS_TexFrame* frame : m_Frames)
        KS_UI_Unit_Tex::Release_Frame(frame);
    m_Frames.clear();
    m_MadFile.clear();
}

void KS_UI_Unit_Mask::Del_Texture()
{
    for (KSS_TexFrame* frame : m_Frames)
        if (frame)
            frame->ReleaseTexture();
}

}  // namespace ks::ui
