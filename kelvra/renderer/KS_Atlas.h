// One atlas page: a page image's size and the sprites placed on it.
#pragma once
#include "base/K_Object.h"

#include <cstdint>
#include <map>
#include <string>

namespace ks::renderer {

// One sprite of a page; in engine memory, owned by its page.
struct KSS_AtlasSprite {
    std::string m_Name;
    int32_t m_Left = 0, m_Top = 0, m_Right = 0, m_Bottom = 0;  // pixel rectangle on the page
    // The rectangle in texture coordinates.
    float m_TexLeft = 0.001f, m_TexTop = 0.001f, m_TexRight = 0.999f, m_TexBottom = 0.999f;
    // Offset and size in the image before packing (trimmed sprites).
    int32_t m_SrcX = 0, m_SrcY = 0, m_SrcWidth = 0, m_SrcHeight = 0;
    bool m_Rotated = false;  // stored turned by 90 degrees ("pack_" pages only)
    int32_t m_Convex[8] = {};
};

class KS_Atlas : public ks::base::K_Object {
public:
    KS_Atlas();
    ~KS_Atlas() override;
    // Frees every sprite record (the pool took the page back).
    void Reset() override;

    // The page's record of that name, made when missing; null when memory runs out.
    KSS_AtlasSprite* AddSprite(const std::string& name);

    float m_Width;
    float m_Height;
    std::map<std::string, KSS_AtlasSprite*> m_Sprites;
};

}  // namespace ks::renderer
