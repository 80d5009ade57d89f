// Unit kind 0, block "Color": the node's tint, optionally from the colour table.
#pragma once
#include "math/KSS_Matrix4.h"
#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_Color : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_COLOR;

    KS_UI_Unit_Color() : KS_UI_Unit(kKind), m_R(1.0f), m_G(1.0f), m_B(1.0f), m_A(1.0f), m_ID(0) {}
    // R, G, B, A back to 1.
    ~KS_UI_Unit_Color() override;
    // One parameter, "Color", four floats, bound to a timeline track by name.
    void RegisterParams() override;
    // The four-value track under the parameter's name writes R, G, B, A.
    void ApplyTracks() override;
    // Each parameter takes the timeline's track of its name, or none.
    void BindTracks(KS_UI_Unit_Timeline* timeline) override;
    void Save(ks::file::KS_Json* json) override;
    // R, G, B, A, then ID: a table entry of a non-zero ID replaces the four values.
    void Load(ks::file::KS_Json* json) override;
    void Copy(KS_UI_Unit* destination) override;

    void Set(const ks::math::KSS_Vector4& rgba) { Set_Color(rgba.x, rgba.y, rgba.z, rgba.w); }
    void Set_Color(float r, float g, float b, float a)
    {
        m_R = r;
        m_G = g;
        m_B = b;
        m_A = a;
    }
    ks::math::KSS_Vector4 Get() const { return ks::math::KSS_Vector4{m_R, m_G, m_B, m_A}; }
    // ID := id; a non-zero id the colour table holds gives R, G, B, A.
    void Set_ID(int32_t id);
    int32_t Get_ID() const { return m_ID; }

    float m_R, m_G, m_B, m_A;
    int32_t m_ID;  // colour-table id; 0 = none

private:
    // R, G, B, A from the table when it holds the non-zero ID.
    void TakeTableColour();
};

}  // namespace ks::ui
