// The screen record's defaults.
#include "renderer/KS_Screen.h"

namespace ks::renderer {

KS_Screen::KS_Screen()
    : m_Flag0(false), m_Flag1(true), m_WindowSize{0, 0}, m_LogicalSize{480, 800}, m_Scale{1, 1},
      m_DesignSize{480, 800}, m_BaseSize{480, 800}, m_Offset{0, 0}
{
}

}  // namespace ks::renderer
