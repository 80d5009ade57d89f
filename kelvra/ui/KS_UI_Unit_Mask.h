// Unit kind 2, block "Mask": frames of an alpha mask, one of them used.
#pragma once
#include <string>
#include <vector>

#include "ui/KS_UI_Unit_Tex.h"

namespace ks::ui {

class KS_UI_Unit_Mask : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_MASK;

    KS_UI_Unit_Mask() : KS_UI_Unit(kKind), m_Select(0) {}
    // Releases every frame and empties MAD File.
    ~KS_UI_Unit_Mask() override;
    void Save(ks::file::KS_Json* json) override;
    void Load(ks::file::KS_Json* json) override;
    void Copy(KS_UI_Unit* destination) override;

    // A frame on the given rectangle, its texture always loaded; false when it cannot be.
    bool Add_Rect(const char* name, const float uv[4]);
    // Releases frame i (below Count); Select stays where it was, maybe past the frames.
    void Del(int32_t i);
    // Select := i when i is below Count.
    void Select(int32_t i);
    int32_t Get_Select() const { return m_Select; }
    void Set_Select(int32_t select) { m_Select = select; }
    const char* Get_Atlas() const { return m_MadFile.c_str(); }
    bool Set_Atlas(const char* name);
    void Update_Atlas();
    // Every frame gives its texture back; the frames stay.
    void Del_Texture();
    // The selected frame, or null when Select is past the frames.
    KSS_TexFrame* SelectedFrame() const;

    std::vector<KSS_TexFrame*> m_Frames;  // owned
    int32_t m_Select;
    std::string m_MadFile;

private:
    // Add_Rect of a name already kept as a frame keeps it (the load directory applied).
    bool Append(const std::string& stored, const float uv[4]);
};

}  // namespace ks::ui
