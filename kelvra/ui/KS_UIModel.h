// The data of one scene node: name, visibility, transform, alignment, drawing flags, its mesh
// and its units; the node block of scene files and the one-node model file ".f2d".
#pragma once
#include <atomic>
#include <cstdint>

#include "base/K_Object.h"
#include "math/KSS_Matrix4.h"
#include "ui/KS_UI_Unit_List.h"

namespace ks::file {
class KS_Json;
struct KSS_Branch;
}  // namespace ks::file

namespace ks::ui {

class KS_UIMesh;

class KS_UIModel : public ks::base::K_Object {
public:
    KS_UIModel();
    // Releases the data, gives the mesh back and destroys the units.
    ~KS_UIModel() override;
    // The pool's reset: Release.
    void Reset() override;

    // Defaults; the unit slots are emptied without destroying units (the model is fresh or
    // released); the mesh is made when missing and set to a 1 x 1 grid of 100 x 100 x 1.
    void Init();
    // Gives the units' textures back, then a gx x gy grid of 100 x 100 x 1.
    void InitMesh(uint16_t gridX, uint16_t gridY);
    // A new model from the model pool with this one's values, a clone of the mesh and copies of
    // the units; null when the pool gives none.
    KS_UIModel* Copy() const;
    // Gives the textures back, the mesh to its pool, and destroys the units.
    void Release();
    // Gives back the GPU resources the units hold (frame, writable and render textures);
    // the frames stay.
    void ReleaseData();

    // "Show": 0 only the children drawn, 1 shown, 2 hidden, above 2 hidden without textures.
    void SetShow(int32_t show);
    int32_t GetShow() const { return m_Show.load(std::memory_order_relaxed); }
    bool NoDraw() const { return GetShow() == 0; }
    bool IsShow() const { return GetShow() == 1; }
    bool IsHide() const { return GetShow() > 1; }
    bool Reserve() const { return GetShow() == 3; }
    bool NoUsed() const { return GetShow() == 4; }

    void SetFullScreen(bool on) { m_FullScreen = on ? 1 : 0; }
    bool IsFullScreen() const { return m_FullScreen != 0; }
    int32_t Get_Align_H() const { return m_Horizontal; }
    int32_t Get_Align_V() const { return m_Vertical; }
    int32_t Get_Align_Parent_H() const { return m_HorizontalParent; }
    int32_t Get_Align_Parent_V() const { return m_VerticalParent; }
    void Set_Align_H(int32_t value) { m_Horizontal = value; }
    void Set_Align_V(int32_t value) { m_Vertical = value; }
    void Set_Align_Parent_H(int32_t value) { m_HorizontalParent = value; }
    void Set_Align_Parent_V(int32_t value) { m_VerticalParent = value; }
    void Set_Align_Gap(float x, float y, float z, float w);
    int32_t Get_Align_Gap_Type() const { return m_AlignGapType; }
    void Set_Align_Gap_Type(int32_t type) { m_AlignGapType = type; }
    void Set_Align_Gap_X(float value) { m_AlignGap[0] = value; }
    void Set_Align_Gap_Y(float value) { m_AlignGap[1] = value; }
    void Set_Align_Gap_Z(float value) { m_AlignGap[2] = value; }
    void Set_Align_Gap_W(float value) { m_AlignGap[3] = value; }
    float Get_Align_Gap_X() const { return m_AlignGap[0]; }
    float Get_Align_Gap_Y() const { return m_AlignGap[1]; }
    float Get_Align_Gap_Z() const { return m_AlignGap[2]; }
    float Get_Align_Gap_W() const { return m_AlignGap[3]; }

    void Set_Position(float x, float y, float z);
    float GetPosition_X() const { return m_Pos[0]; }
    float GetPosition_Y() const { return m_Pos[1]; }
    float GetPosition_Z() const { return m_Pos[2]; }
    void Set_Scale(float x, float y, float z);
    float GetScale_X() const { return m_Scale[0]; }
    float GetScale_Y() const { return m_Scale[1]; }
    float GetScale_Z() const { return m_Scale[2]; }
    void Set_Rotate(float x, float y, float z);
    float GetRotate_X() const { return m_Rotate[0]; }
    float GetRotate_Y() const { return m_Rotate[1]; }
    float GetRotate_Z() const { return m_Rotate[2]; }

    KS_UIMesh* GetMesh() const { return m_Mesh; }
    // Takes the mesh, giving the previous one back to its pool; null is ignored.
    void SetMesh(KS_UIMesh* mesh);

    KS_UI_Unit* Add_Unit(int32_t kind) { return m_UnitList.Add_Unit(kind); }
    KS_UI_Unit* Get_Unit(int32_t kind) const { return m_UnitList.Get_Unit(kind); }
    void Del_Unit(int32_t kind) { m_UnitList.Del_Unit(kind); }
    int32_t Get_Unit_Count() const { return m_UnitList.Get_Count(); }
    template <class T>
    T* Get() const
    {
        return m_UnitList.Get<T>();
    }

    bool Get_Text_Merged() const { return m_TextMerged; }
    bool Get_Vertex_Merged() const { return m_VertexMerged; }
    void Set_Text_Merged(bool on) { m_TextMerged = on; }
    void Set_Vertex_Merged(bool on) { m_VertexMerged = on; }
    void Use_Draw_Rect(bool on) { m_IsDrawRect = on; }
    bool Is_Draw_Rect() const { return m_IsDrawRect; }
    float Get_Draw_Rect_W() const { return m_DrawRect[6] - m_DrawRect[3]; }
    float Get_Draw_Rect_H() const { return m_DrawRect[7] - m_DrawRect[4]; }

    // With "Is Draw Rect": the world translation and the box of the mesh's corners under the
    // node's world matrix.
    void Update_Draw_Rect(const ks::math::KSS_Matrix4& world);

    // The node block under the document's current branch; returns the block's branch.
    ks::file::KSS_Branch* Save_Node_Block(ks::file::KS_Json* json) const;
    // Reads a node block; missing values read as 0, the empty text or false.
    void Load_Node_Block(ks::file::KS_Json* json, ks::file::KSS_Branch* block);
    // The one-node file; ".f2d" is appended when the name lacks it. Save: true when the file
    // was written. Load: false when the file cannot be read or parsed.
    bool Save_F2D(const char* name) const;
    bool Load_F2D(const char* name);

    // Read by the main thread while scripts on the HTTP response thread write it.
    std::atomic<int32_t> m_Show;
    float m_Pos[3];
    float m_Scale[3];
    float m_Rotate[3];
    KS_UIMesh* m_Mesh;  // owned, from the mesh pool
    int32_t m_FullScreen;
    int32_t m_Horizontal;  // own anchor: 0, 1 or 2
    int32_t m_Vertical;
    int32_t m_HorizontalParent;  // place in the parent: 0 min, 1 centre, 2 max, 3 stretched
    int32_t m_VerticalParent;
    float m_AlignGap[4];
    int32_t m_AlignGapType;  // 1 = the gaps are fractions of the parent
    KS_UI_Unit_List m_UnitList;
    bool m_TextMerged;
    bool m_VertexMerged;
    bool m_IsDrawRect;
    // World translation (x, y, z), box minimum (x, y, z), box maximum (x, y, z).
    float m_DrawRect[9];

private:
    // A mesh from the pool when the model has none, then a gx x gy grid of 100 x 100 x 1.
    void MakeMesh(uint16_t gridX, uint16_t gridY);
};

}  // namespace ks::ui
