// A node of the scene tree: its data (model), the drawing state of its mesh and its children.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/K_Object.h"
#include "math/KSS_Matrix4.h"
#include "ui/KS_UI_Unit.h"

namespace ks::file {
class KS_Json;
}

namespace ks::ui {

class KS_UIModel;
class KS_UIMeshDraw;
class KS_UIModelDraw;

// The render-target nodes of a UI context, in the order they joined.
typedef std::vector<KS_UIModelDraw*> KS_UIRTList;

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

    // Leaves a copy of the node: the model copied, the scene-root flag taken and, when deep, every
    // child copied the same way. Null without model or when the model cannot be copied.
    KS_UIModelDraw* Copy(bool deep);

    // ---- The child list: its order is the draw order, last on top.
    // Appends the node as last child. A node already in a child list leaves that list first;
    // null, this node and its ancestors are refused (a node is never below itself).
    void Add_Child(KS_UIModelDraw* child);
    // Erases the first occurrence; the child's parent pointer is cleared when it points here.
    void Remove_Child(KS_UIModelDraw* child);
    // Leaves the parent's child list and forgets the parent.
    void Remove_Parent();
    // Every child back to the node pool; no children.
    void Delete_AllChild();
    KS_UIModelDraw* Get_StartChild();
    // The count is first set to the list's length.
    KS_UIModelDraw* Get_EndChild();
    // Moves: Up one place to the front, Down one to the end, First to the front. Null or a node
    // that is no child: false (the list as it was); fewer than two children or already in
    // place: true.
    bool Up_Child(KS_UIModelDraw* child);
    bool Down_Child(KS_UIModelDraw* child);
    bool First_Child(KS_UIModelDraw* child);
    // Moves the node to the end, taking it as Add_Child does (a node that was no child becomes
    // the last one); false for null, this node or an ancestor.
    bool Last_Child(KS_UIModelDraw* child);
    // The Node unit's items mirror the children's order, position by position; false without
    // model or Node unit.
    bool Update_Node_Child();

    // ---- Finders: depth first, this node first, children in list order.
    // "Event ID" of the node's UI Event unit; 0 without model or unit.
    uint32_t Get_EventID() const;
    // The first node whose UI Event unit has the id; id 0 finds nothing, and neither does a node
    // without model. Never enters the nodes this node's KSS unit loaded, nor, with
    // skipSceneRoots, children that root a scene file.
    KS_UIModelDraw* FindByEvent(uint32_t id, bool skipSceneRoots);
    // The node named exactly so (bytes and length); null for a null name.
    KS_UIModelDraw* FindByName(const char* name);
    // The node itself when it is in this subtree.
    KS_UIModelDraw* FindByDraw(KS_UIModelDraw* node);
    // The nearest ancestor that is a render-target node whose model has "Show" 1.
    KS_UIModelDraw* Find_Parent_RT();
    // The nearest node from this one up that roots a scene file, else the top of the tree.
    KS_UIModelDraw* Get_SceneRoot();

    // ---- Visibility and small operations.
    // Id 0: this node, else FindByEvent(id, false). Shows (Show 1) or hides (Show 2, a larger
    // Show kept) the target; false when there is none or it has no model.
    bool Set_Show(uint32_t id, bool show);
    bool Is_RT() const { return m_DrawKind == kRenderTargetNode; }
    // The model's mesh is nine-slice; false without model or mesh.
    bool Is_Rect9() const;
    // The Move unit of every descendant (not this node's) is used (non-zero) or not.
    void Child_Move_Use(int32_t used);
    // The own Button, when it is a check box, takes the state.
    void Set_CheckBox(bool checked);
    // Radio behaviour over the children's check boxes: with flag the given child's is checked,
    // without it the first child's; every other child's check box is cleared. Null: nothing.
    void Child_CheckBox(KS_UIModelDraw* child, bool flag);
    // Every child's check box takes the state.
    void Child_AllCheck(bool checked);
    // Over the subtree: buttons that are neither check box nor multi check lose their pressed
    // state and the node its gesture flags; UI Event units lose their pointer-inside state.
    void Reset_Touch_State();
    // The Sound unit's name for the id goes to the process-wide sound callback, if one is set;
    // false without model, Sound unit or name.
    bool Play_Sound(uint32_t id);
    // The Color unit's "ID"; a non-zero id the colour table holds gives R, G, B, A.
    void Set_ColorID(int32_t id);
    // Resize the mesh in one axis, keeping the other two sizes.
    void Set_Mesh_Size_X(float width);
    void Set_Mesh_Size_Y(float height);
    // Over the subtree: the Texture and Mask units read their atlas rectangles again.
    void Update_Atlas();
    // Over the subtree: every String unit resolves its text again (KS_UI_Unit_String::
    // SetRenderString); called by KS_UIMain::Update_UIString.
    void Update_String();
    // The WT unit's pixels as a PNG file, when its buffer holds width x height x 4 bytes and is
    // marked valid; false otherwise or when the file cannot be written.
    bool Save_Png(const char* path);
    // Over the subtree: the scale pair of every Viewport unit.
    void Set_Viewport_Scale(float sx, float sy);
    // The process-wide sound callback (none by default).
    typedef void (*SoundCallback)(const char* name);
    static void Set_Sound_Callback(SoundCallback callback);

    // ---- Render targets.
    // Render_RT on every node of the current render-target list (the default list when no
    // context is current), in list order.
    static void Render_RT_All(uint32_t elapsedLow, uint32_t elapsedHigh);
    // Renders the node's children into its render texture (drawn with the render passes).
    void Render_RT(uint32_t elapsedLow, uint32_t elapsedHigh);

    // ---- Scene files.
    // Writes the subtree as a scene file (".kss" appended unless the path holds it); 1 when the
    // file now holds the scene, else 0 (also for a noSave node, which writes nothing).
    int32_t Save_File(const char* path);
    // Writes this node's block (and its children's, in a "Child List") under the current branch.
    void Save_Node(ks::file::KS_Json* json);
    // Replaces this node by the scene read from the file (".kss" appended unless the path holds
    // it) and marks it as a scene root; the parent link stays. False when the file cannot be
    // read (the node is then empty).
    bool Load_File(const char* path);
    // Builds this node and its subtree from the current branch (a node block).
    bool Build(ks::file::KS_Json* json);
    // The KSS unit's files that have no node yet, each loaded into a new last child.
    void Load_SubScenes();
    // The KSS unit takes the file and loads its first listed file without a node into a new last
    // child; null without KSS unit, with nothing left to load or when loading fails.
    KS_UIModelDraw* Insert_SubScene(const char* path);
    // The KSS unit's file `index` leaves with the node loaded for it (released when it is still
    // a child here, else only forgotten); false without KSS unit or for an index past its files.
    bool Remove_SubScene(int32_t index);
    // Whether the node is the loaded node of one of the KSS unit's files.
    bool Is_SubScene(const KS_UIModelDraw* child) const;
    // The file loaded into a new last child named after the loaded model and "_%d" of the child
    // count before it; null when it fails.
    KS_UIModelDraw* Add_Scene(const char* path);
    // A List Board's items: the item scene loaded once, copied, placed and indexed.
    void Build_ListBoard();

    // ---- Layout (each push is matched by a pop after the node).
    // Pushes the alignment matrix: "FullScreen" stretches the mesh over the screen (saved and
    // put back by Restore_FullScreen); otherwise the anchor in the parent's area, stretched
    // gaps and the own pivot.
    void Update_Align();
    // Puts a "FullScreen" mesh's own size and pivot back.
    void Restore_FullScreen();
    // Pushes the transform of "Pos", "Scale", "Rotate" (KS_UIMeshDraw::Transform).
    void Push_Transform();
    // With a Move unit, pushes its offset and returns true; without one pushes nothing.
    bool Push_Move_Offset();
    // The modelview product becomes the mesh draw's world matrix; with "Is Draw Rect" the
    // model's draw rectangle is reset to the mesh's screen box.
    void Capture_World();
    // The Touch Pad's offset as a translation (identity without a Touch Pad).
    void Get_TouchPad_Offset(ks::math::KSS_Matrix4* matrix) const;
    // The box (left, top, right, bottom) of the mesh's four corners under the world matrix of the
    // last update; a missing mesh counts as four corners at the origin. False without model or
    // mesh draw. The sides are truncated towards zero (0 without model or mesh draw).
    bool Get_Draw_Rect(float box[4]) const;
    int32_t Get_Draw_Rect_Left() const;
    int32_t Get_Draw_Rect_Right() const;
    int32_t Get_Draw_Rect_Top() const;
    int32_t Get_Draw_Rect_Bottom() const;
    // Get_Draw_Rect without the world matrix's translation.
    bool Get_Draw_Size_Rect(float box[4]) const;
    // The point strictly inside the mesh's first and last vertex (offset by origin when given).
    bool Is_Inside_Model(const float* point, const float* origin) const;
    // A String unit with "ParentAdjustmentH": the parent (and this node) widen or narrow to the
    // measured text; true when sizes were set.
    bool Fit_Text();

    // ---- The update pass.
    // One frame of the subtree: elapsed milliseconds as two halves. The result is a type-1 Lua
    // hook's, else 0.
    int32_t Update(uint32_t elapsedLow, uint32_t elapsedHigh);
    void Update_Child(uint32_t elapsedLow, uint32_t elapsedHigh);
    void Update_Choice(uint32_t elapsedLow, uint32_t elapsedHigh);
    void Update_Node(uint32_t elapsedLow, uint32_t elapsedHigh);
    // With a Timeline unit: units bind their parameters, and the node binds "Position",
    // "Rotation" and "Scale" to the tracks of those names.
    void Bind_Timeline();
    // Bound tracks write position, rotation and scale; then every unit applies its tracks.
    void Apply_Timeline();
    // The Timeline unit: 0 rewinds and plays, 1 pauses, 2 rewinds and stops; others nothing.
    void Control_Timeline(int32_t mode);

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
    bool m_NoSave;       // the scene writer skips the subtree (a sub-scene the events attached)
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
    KS_UIRTList* m_RTList;  // the render-target list this node joined, or null

    // Whether the node is this one or one of its ancestors.
    bool IsSelfOrAncestor(const KS_UIModelDraw* node) const;
    // Keeps the Touch Pad's position inside its limits, or its first child inside the pad.
    void Clamp_TouchPad();

private:
    // One side of Get_Draw_Rect (0 left, 1 top, 2 right, 3 bottom), truncated; 0 without it.
    int32_t Draw_Rect_Side(int side) const;
    // The units that record nodes (KSS, List Board, Model Node) forget a child that leaves.
    void Forget_Child(const KS_UIModelDraw* child);
    // Release without leaving the parent's child list.
    void Release_Content();
    // Leaves the render-target list it joined, its mesh's V flipped back.
    void Leave_RTList();
    // The pass over the children by Choice, Node unit or list, widening the draw rectangle.
    void Update_One_Child(KS_UIModelDraw* child, uint32_t elapsedLow, uint32_t elapsedHigh);
    // Type-1 and type-3 Lua hooks: Class.function(parent, node, block) with the elapsed word.
    int32_t Call_Lua(const std::string& function, uint32_t elapsedLow);
    // One pass over the node between its pushes and pops; false when the node asks for none.
    void Update_Pass(uint32_t elapsedLow, uint32_t elapsedHigh, float dt);
};

}  // namespace ks::ui
