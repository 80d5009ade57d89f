// Unit kind 1, block "Texture": image frames, one of them shown.
#pragma once
#include <string>
#include <vector>

#include "ui/KS_UI_Unit.h"

namespace ks::renderer {
class KS_Texture;
}

namespace ks::ui {

// One frame of a Texture or Mask unit, in K_MemoryManager memory.
struct KSS_TexFrame {
    std::string m_Name;  // file or sprite name
    float m_ImageW = 0.0f;
    float m_ImageH = 0.0f;
    float m_TexW = 0.0f;  // power-of-two storage size
    float m_TexH = 0.0f;
    ks::renderer::KS_Texture* m_Texture = nullptr;  // one reference, null while not loaded
    float m_UV[4] = {0.0f, 0.0f, 1.0f, 1.0f};       // left, top, right, bottom

    // A frame with that name and no texture; null when memory runs out.
    static KSS_TexFrame* New(const char* name);
    // Gives the loaded texture back; the frame stays.
    void ReleaseTexture();
};

class KS_UI_Unit_Tex : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_TEX;

    KS_UI_Unit_Tex() : KS_UI_Unit(kKind), m_Select(0), m_Option(0) {}
    ~KS_UI_Unit_Tex() override;

    // Adds a frame by file or sprite name. Empty until the unit kinds' operations land.
    void Add(const char* name);
    // Shows frame i (i below the frame count). With Option set, the frame shown before gives
    // its texture back.
    void Select(int32_t i);
    // Every frame gives its texture back; the frames stay.
    void Del_Texture();
    // Gives the frame's texture back and returns its memory.
    static void Release_Frame(KSS_TexFrame* frame);
    // Frames a caller may index: the smaller of Count and the list, since scripts set Count.
    int32_t FrameCount() const;

    std::vector<KSS_TexFrame*> m_Frames;  // owned
    int32_t m_Select;
    int32_t m_Option;  // not 0: frames hold a texture only while selected
    std::string m_MadFile;
};

}  // namespace ks::ui
