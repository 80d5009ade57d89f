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
    std::string m_Name;  // file (with the load directory it was added under) or sprite name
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
    // Releases every frame and empties MAD File.
    ~KS_UI_Unit_Tex() override;
    void Save(ks::file::KS_Json* json) override;
    void Load(ks::file::KS_Json* json) override;
    void Copy(KS_UI_Unit* destination) override;

    // Adds a frame by file or sprite name: with Option set without texture over the whole image,
    // else loaded, on its sprite's rectangle or the image's share of the texture. A frame whose
    // texture cannot be loaded is not added.
    void Add(const char* name);
    // As Add, on the given rectangle unless an atlas sprite has the name (Option set: the whole
    // image). True when a frame was appended.
    bool Add_Rect(const char* name, const float uv[4]);
    // Releases frame i (below Count); Select moves to the last frame left when it is past it.
    void Del(int32_t i);
    // Shows frame i (i below the frame count). With Option set, the frame shown before gives
    // its texture back.
    void Select(int32_t i);
    int32_t Get_Select() const { return m_Select; }
    void Set_Select(int32_t select) { m_Select = select; }
    int32_t Get_Option() const { return m_Option; }
    void Set_Option(int32_t option) { m_Option = option; }
    const char* Get_Atlas() const { return m_MadFile.c_str(); }
    // MAD File := name; a non-empty name loads the description and drops every frame.
    bool Set_Atlas(const char* name);
    // Frames on an atlas that knows their name take the sprite's rectangle.
    void Update_Atlas();
    // Every frame gives its texture back; the frames stay.
    void Del_Texture();
    // The shown frame's texture, loaded first with Option set; null when Select is past the
    // frames.
    ks::renderer::KS_Texture* Get_Texture();
    // Gives the frame's texture back and returns its memory.
    static void Release_Frame(KSS_TexFrame* frame);
    // Frames a caller may index: the smaller of Count and the list, since scripts set Count.
    int32_t FrameCount() const;

    std::vector<KSS_TexFrame*> m_Frames;  // owned
    int32_t m_Select;
    int32_t m_Option;  // not 0: frames hold a texture only while selected
    std::string m_MadFile;

private:
    // Select after a load or copy: s when it is below the new count, by Select's rules.
    void SelectLoaded(int32_t s);
    // Add_Rect of a name already kept as a frame keeps it (the load directory applied).
    bool Append(const std::string& stored, const float uv[4]);
};

}  // namespace ks::ui
