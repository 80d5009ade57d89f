// A node of the scene tree: its data (model), the drawing state of its mesh and its children.
#pragma once
#include <cstdint>
#include <vector>

#include "base/K_Object.h"
#include "math/KSS_Matrix4.h"
#include "ui/KS_UI_Unit.h"

namespace ks::renderer {
class KS_Texture;
}

namespace ks::ui {

class KS_UIModel;
class KS_UIMeshDraw;
class KS_UI_Unit_String;

// Called while a render-target node's texture is bound.
typedef void (*KS_UIRenderHook)(uint32_t, uint32_t);

class KS_UIModelDraw : public ks::base::K_Object {
public:
    // Bits of the gesture word.
    static constexpr int32_t kPressed = 1;  // a Button press is in progress
    static constexpr int32_t kDragged = 2;  // a Move or Touch Pad drag is in progress
    // Draw kind of a node in the render-target list.
    static constexpr int32_t kRenderTargetNode = 4;

    KS_UIModelDraw();
    ~KS_UIModelDraw() override;
    // The pool's reset: out of the registry of named nodes, then Release.
    void Reset() override;

    // A node as the pool hands it out: nothing attached, identity matrices, values -1/-1.
    void Init();
    // Attaches the model (which must have a mesh) and takes its name, with a mesh draw on the
    // model's mesh. False for a null model or one without mesh.
    bool Create(KS_UIModel* model);
    // Leaves the parent's child list, gives model, mesh draw and children back to their pools.
    void Release();

    // Appends the node as last child. A node already in a child list leaves that list first;
    // null, this node and its ancestors are refused (a node is never below itself).
    void Add_Child(KS_UIModelDraw* child);
    // Leaves the parent's child list and forgets the parent.
    void Remove_Parent();
    // Every child back to the node pool; no children.
    void Delete_AllChild();

    // "Event ID" of the node's UI Event unit; 0 without model or unit.
    uint32_t Get_EventID() const;
    // Depth first, this node first, the first node whose UI Event unit has the id; id 0 finds
    // nothing, and neither does a node without model. Never enters the nodes this node's KSS
    // unit loaded, nor, with skipSceneRoots, children that root a scene file.
    KS_UIModelDraw* FindByEvent(uint32_t id, bool skipSceneRoots);
    // The nearest node from this one up that roots a scene file, else the top of the tree.
    KS_UIModelDraw* Get_SceneRoot();
    // Id 0: this node, else FindByEvent(id, false). Shows (Show 1) or hides (Show 2, a larger
    // Show kept) the target; false when there is none or it has no model.
    bool Set_Show(uint32_t id, bool show);
    // Radio behaviour over the children's check boxes: with flag the given child's is checked,
    // without it the first child's; every other child's check box is cleared. Null: nothing.
    void Child_CheckBox(KS_UIModelDraw* child, bool flag);
    // Keeps the Touch Pad's position inside its limits, or its first child inside the pad.
    void Clamp_TouchPad();
    // The box (left, top, right, bottom) of the mesh's four corners under the world matrix of the
    // last update; a missing mesh counts as four corners at the origin. False without model or
    // mesh draw.
    bool Get_Draw_Rect(float box[4]) const;

    KS_UIModel* Get_UIModel() const { return m_Model; }
    KS_UIMeshDraw* Get_UIMeshDraw() const { return m_MeshDraw; }
    KS_UIModelDraw* Get_Parent() const { return m_Parent; }
    const char* Get_Name() const { return m_Name.c_str(); }
    uint32_t Get_Child_Count() const { return m_ChildCount; }

    KS_UIModel* m_Model;  // one reference to a pooled model; null for an empty node
    KS_UIMeshDraw* m_MeshDraw;
    ks::math::KSS_Matrix4 m_AlignMatrix;
    float m_SavedMeshSize[3];   // of a "FullScreen" node's mesh while stretched to the screen
    float m_SavedMeshPivot[3];
    bool m_IsSceneRoot;  // a scene file was loaded into this node
    bool m_NoSave;       // the scene writer skips the subtree
    bool m_IsSubScene;   // set by the sub-scene event
    KS_UIModelDraw* m_Parent;  // not owned
    std::vector<KS_UIModelDraw*> m_Children;  // owned: the draw order, last on top
    uint32_t m_ChildCount;  // equal to the list's length
    ks::math::KSS_Matrix4 m_MoveMatrix;
    int32_t m_GestureFlags;
    float m_LastPointer[2];
    int32_t m_DrawKind;  // 0 ordinary, 1-3 writable-texture states, 4 render-target node
    int32_t m_Value1;    // the node value: low half
    int32_t m_Value2;    // high half
    KS_UIRenderHook m_RenderHook;
    std::vector<KSS_UnitParam> m_TrackBindings;  // node parameters bound to timeline tracks
    bool m_ReUpdate;

    // Whether the node is this one or one of its ancestors.
    bool IsSelfOrAncestor(const KS_UIModelDraw* node) const;

    // ---- Scene-tree operations that event actions call. Declared here with empty bodies
    // ---- (false, null, nothing) until the scene tree fills them in.
    // The subtree's scene file: Load_File appends ".kss" when missing, builds this node from the
    // file and marks it as a scene root (false when the file cannot be read); Save_File writes
    // the subtree, skipping noSave subtrees.
    bool Load_File(const char* file);
    void Save_File(const char* file);
    // The KSS unit takes the file into its list and loads its first listed file without a node
    // as a new child; null without KSS unit, with nothing left to load or when loading fails.
    KS_UIModelDraw* Load_KSS_Child(const char* file);
    // The file loaded into a new last child named after the loaded model and the child count;
    // null when it fails.
    KS_UIModelDraw* Load_Child_Scene(const char* file);
    // The KSS unit's file `index` and the node loaded for it leave; false without KSS unit or
    // when the index is not below its file count.
    bool Remove_KSS_Child(int32_t index);
    // The child moves to the end of the list (appended when it was no child); false for null.
    bool Last_Child(KS_UIModelDraw* child);
    // The child swaps places with the one before it; true when already first or with fewer
    // than two children, false for null or a node that is no child.
    bool Up_Child(KS_UIModelDraw* child);
    // The Color unit's "ID"; a non-zero id the colour table holds gives R, G, B, A.
    void Set_ColorID(int32_t id);
    // The Move unit of every descendant (not this node's) is used or not.
    void Child_Move_Use(int32_t used);
    // The Timeline unit: 0 plays from time 0, 1 pauses, 2 stops; other values do nothing.
    void Timeline_Command(int32_t command);
    // The String unit of every node of the subtree resolves its text again
    // (KS_UI_Unit_String::SetRenderString); called by KS_UIMain::Update_UIString.
    void Update_String();
    // ---- End of the scene-tree operations.

    // ---- Until the scene tree's update pass lands: the frame calls these (empty here).
    int32_t Update(uint32_t elapsedLow, uint32_t elapsedHigh);
    static void Render_RT_All(uint64_t elapsed);

    // ---- Drawing.
    // Draws the node and its chosen children: the Lua type-1 hook instead of all of it, render
    // targets through their texture, culling, text, "Text Merged" and "Vertex Merged" batches.
    // The result is ignored by callers.
    int32_t Render();
    // The children the Choice unit picks, else all, in list order.
    void Render_Child();
    // The node's colour: the button's colour-table entry for its state ("Use Color"), else the
    // Color unit's, else white.
    void Get_Tint(float out[4]) const;
    // The WT texture (setting drawKind by its state), else the Texture unit's shown frame (the
    // button's state picks it) with its UV rectangle mapped onto the mesh; null without either.
    ks::renderer::KS_Texture* Select_Texture(const float tint[4]);
    // The Mask unit's frame texture, its rectangle spread over the mesh's mask UVs; null without.
    ks::renderer::KS_Texture* Select_Mask();
    // The String unit's lines laid out in the mesh and drawn, the height fitted to them, and for
    // the field being edited the selection and caret. False without font or mesh.
    bool Render_Text(const float tint[4]);

private:
    // Whether the mesh's screen box lies on the screen; a node without one does not.
    bool Is_On_Screen() const;
    // The Lua unit's type-1 render hook; true when it ran in place of the node's drawing.
    bool Call_Lua_Render();
    void Fit_Text_Height(KS_UI_Unit_String& text);
    void Render_Edit_Marks(const KS_UI_Unit_String& text, float left, float top, float right, float bottom,
                           const float tint[4], bool caretShown);
    // The Viewport unit's bracket and the "FullScreen" stretch of the node's own draw: they
    // come with the viewport pass and the layout (no viewport yet: an ordinary node).
    bool Begin_Viewport();
    void End_Viewport();
    void Stretch_FullScreen();
    void Restore_FullScreen();
};

}  // namespace ks::ui
