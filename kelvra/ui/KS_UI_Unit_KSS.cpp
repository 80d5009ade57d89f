// Sub-scene unit: the nodes it loaded.
#include "ui/KS_UI_Unit_KSS.h"

namespace ks::ui {

bool KS_UI_Unit_KSS::IsLoadedNode(const KS_UIModelDraw* node) const
{
    for (const auto& entry : m_Loaded)
        if (entry.second == node)
            return true;
    return false;
}

}  // namespace ks::ui
