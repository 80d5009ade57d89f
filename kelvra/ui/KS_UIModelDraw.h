// A node of the scene tree: its data (model), the drawing state of its mesh and its children.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/K_Object.h"
#include "math/KSS_Matrix4.h"
#include "ui/KS_UI_Unit.h"

namespace ks::renderer {
class KS_Texture;
}

namespace ks::file {
class KS_Json;
}

namespace ks::ui {

class KS_UIModel;
class KS_UIMeshDraw;
class KS_UI_Unit_2DSpine;
class KS_UI_Unit_String;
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
    // The most levels a node sits below the top of its tree. The update, drawing, input, copy,
    // save, load and release walks recurse once a level; at this depth the deepest of them (a
    // chain of scene files, about 850 bytes a level on x86_64) takes under half of the 2 MB
    // stack every thread of the program has.
    static constexpr int32_t kMaxDepth = 1024;

    KS_UIModelDraw();
    ~KS_UIModelDraw() override;
    // The pool's reset: out of the registry of named nodes, then Release.
    void Reset() override;

    // A node as the pool hands it out: nothing attached, identity matrices, values -1/-1. A
    // node in a tree leaves its parent's list first, and its children are left as trees of
    // their own.
    void Init();
    // Attaches the model (which must have a mesh) and takes its name, with a mesh draw on the
    // model's mesh. False for a null model or one without mesh.
    bool Create(KS_UIModel* model);
    // Leaves the parent's child list, gives model, mesh draw and children back to their pools.
    void Release();

    // Leaves a copy of the node: the model copied, the scene-root flag taken and, when deep, every
    // child copied the same way. Null without model, when the model cannot be copied, or when the
    // copy's weight is more than a tree's budget (more than the running load has left, in one);
    // the tree the copy joins weighs it again (Add_Child).
    KS_UIModelDraw* Copy(bool deep);

    // ---- The child list: its order is the draw order, last on top.
    // Appends the node as last child. A node already in another child list leaves that list
    // first (its units forget it); one already here only moves to the end. Null, this node and
    // its ancestors are refused (a node is never below itself), and so is a node whose subtree
    // would reach below kMaxDepth, or one from another tree (or none) whose subtree's weight
    // this tree has no room left for (SceneBudget::kLimit; both logged). True when the node is
    // the last child now.
    bool Add_Child(KS_UIModelDraw* child);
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
    // The nodes FindByEvent searches, in its order, offered to `found` until it answers true:
    // that node, or null.
    KS_UIModelDraw* Search_By_Event(bool skipSceneRoots, const std::function<bool(KS_UIModelDraw*)>& found);
    // The node named exactly so (bytes and length); null for a null name.
    KS_UIModelDraw* FindByName(const char* name);
    // The node itself when it is in this subtree.
    KS_UIModelDraw* FindByDraw(KS_UIModelDraw* node);
    // The nearest ancestor that is a render-target node whose model has "Show" 1.
    KS_UIModelDraw* Find_Parent_RT();
    // The nearest node from this one up that roots a scene file, else the top of the tree.
    KS_UIModelDraw* Get_SceneRoot();

    // ---- Weight and depth (SceneBudget).
    // The levels above this node.
    int32_t Depth() const;
    // What the tree of this node holds: its top's subtree weight.
    int64_t Tree_Weight() const;
    // The node weighed again from its model (after a frame was added or removed), the
    // difference carried to its ancestors.
    void Reweigh();
    // A frame added to the Texture unit by file name (KS_UI_Unit_Tex::Add), weighed with the
    // tree: false without the unit, or when the tree's budget has no room (logged).
    bool Add_Frame(const char* name);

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
    // The WT unit's pixels as a PNG file, when its kept buffer holds the whole width x height x 4
    // bytes (as the compositing asks); false otherwise or when the file cannot be written.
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
    // Updates the node's children and draws them into its render texture, every Interval + 1
    // calls; logs and renders nothing without mesh draw, model, "Show" 1, unit or texture.
    // The view's viewport, sizes, projection and clear colour, and the screen's framebuffer,
    // are back afterwards; the unit is marked drawn.
    void Render_RT(uint32_t elapsedLow, uint32_t elapsedHigh);

    // ---- WT compositing: the subtree drawn in software into the RGBA pixel copy of a writable
    // texture whose centre is the local origin. The matrix takes the node into that frame.
    // One node: its mesh box blended in (its WT pixels, else its Tex frame's file pixels, else
    // its tint), then its children; false without a whole pixel buffer, mesh or with "Show" 2+.
    bool Render_WT(ks::renderer::KS_Texture* texture, const ks::math::KSS_Matrix4& matrix);
    // The children by the Choice unit's rules (Render_WT_Choice), else all of them.
    bool Render_WT_Child(ks::renderer::KS_Texture* texture, const ks::math::KSS_Matrix4& matrix);
    // The chosen children, each given "Show" 1.
    bool Render_WT_Choice(ks::renderer::KS_Texture* texture, const ks::math::KSS_Matrix4& matrix);

    // ---- Scene files.
    // Writes the subtree as a scene file (".kss" appended unless the path holds it), a block at
    // a time into a file beside it that replaces it once whole; 1 when the file now holds the
    // scene, else 0 with the file as it was (also for a noSave node, which writes nothing).
    int32_t Save_File(const char* path);
    // Replaces this node by the scene read from the file (".kss" appended unless the path holds
    // it) and marks it as a scene root; the parent link stays. False when the file cannot be
    // read, or when the tree the node is in has no room left for a node or none at its depth
    // (the node is then empty). What the load builds, nested loads included, spends from what
    // that tree has left (SceneBudget), and nothing is built below kMaxDepth.
    bool Load_File(const char* path);
    // The file a scene path reads (".kss" appended as Load_File does), the same for every
    // spelling of it (KS_Pack::Identify); a path that finds no file stands for itself.
    static std::string Scene_File(const char* path);
    // Whether a load on this thread is building that file (Scene_File) now.
    static bool Is_Building(const std::string& file);
    // Builds this node and its subtree from the current branch (a node block).
    bool Build(ks::file::KS_Json* json);
    // The KSS unit's files that have no node yet, each loaded into a new last child while the
    // tree being built has room (and depth) for one more node.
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
    // A List Board's items: the item scene loaded once, copied, placed and indexed; no more than
    // the board's item limit, and whole items while the tree's budget holds one.
    void Build_ListBoard();

    // ---- Layout (each push is matched by a pop after the node).
    // Pushes the alignment matrix: "FullScreen" stretches the mesh over the screen (saved and
    // put back by Restore_FullScreen); otherwise the anchor in the parent's area, stretched
    // gaps and the own pivot.
    void Update_Align();
    // A "FullScreen" mesh saved and stretched over the screen from (0, 0); nothing for others.
    void Stretch_FullScreen();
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
    uint64_t m_Made;        // the node pool's count of nodes handed out, this one included; 0 outside it
    int64_t m_Weight;       // this node with its model, as last weighed (SceneBudget::Model); 0 without
    int64_t m_TreeWeight;   // this node's and its subtree's
    int32_t m_Height;       // levels below this node: 0 without children

    // Whether the node is this one or one of its ancestors.
    bool IsSelfOrAncestor(const KS_UIModelDraw* node) const;
    // The top of the node's tree (the node itself without parent).
    const KS_UIModelDraw* Top() const;
    // Keeps the Touch Pad's position inside its limits, or its first child inside the pad.
    void Clamp_TouchPad();

    // ---- Pointer input. The five traversals the UI context starts on its select node and its
    // root: point in logical screen units, matrix taking it into the frame in which world
    // matrices apply (null for the screen), consumed false from the context. Children are
    // visited last first, limited by a Choice unit; render-target and viewport nodes carry the
    // point into their own space.
    bool Touch_Down(const float point[2], const ks::math::KSS_Matrix4* matrix, bool consumed);
    bool Touch_Up(const float point[2], const ks::math::KSS_Matrix4* matrix, bool consumed);
    bool Touch_Drag(const float point[2], const ks::math::KSS_Matrix4* matrix, bool consumed);
    bool Touch_DoubleClick(const float point[2], const ks::math::KSS_Matrix4* matrix, bool consumed);
    // The hovered node, or null. The point is the pass's own copy: a node that swallows the
    // hover rewrites it for every node visited after it.
    KS_UIModelDraw* Touch_Over(float point[2], const ks::math::KSS_Matrix4* matrix);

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
    // The 2DSpine unit's skeleton at this node.
    void Render_Spine(KS_UI_Unit_2DSpine& spine);

private:
    // Whether the mesh's screen box lies on the screen; a node without one does not.
    bool Is_On_Screen() const;
    void Fit_Text_Height(KS_UI_Unit_String& text);
    void Render_Edit_Marks(const KS_UI_Unit_String& text, float left, float top, float right, float bottom,
                           const float tint[4], bool caretShown);
    // With a Viewport unit and a screen box: the box pushed as clip rectangle, the unit's Set
    // over it and the matrices that draw the children in the node's frame (origin at the
    // viewport centre); false otherwise (an ordinary node). End_Viewport undoes a true one.
    bool Begin_Viewport();
    void End_Viewport();
    // A new modelview entry holding the matrix (popped after the node).
    static void Push_Matrix(const ks::math::KSS_Matrix4& matrix);
    static void Pop_Matrices(int count);
    // Alignment, transform and Move offset pushed and the world matrix captured, as an update
    // does; true when a Move offset was pushed. Pop_Layout takes them off again and puts a
    // "FullScreen" mesh back.
    bool Push_Layout();
    void Pop_Layout(bool moved);
    // One side of Get_Draw_Rect (0 left, 1 top, 2 right, 3 bottom), truncated; 0 without it.
    int32_t Draw_Rect_Side(int side) const;
    // The units that record nodes (KSS, List Board, Model Node) forget a child that leaves.
    void Forget_Child(const KS_UIModelDraw* child);
    // Erases the first occurrence from the child list; the units' records stay.
    void Take_Out(const KS_UIModelDraw* child);
    // Release without leaving the parent's child list.
    void Release_Content();
    // The node's own weight becomes `weight`, the difference carried to its ancestors.
    void Set_Weight(int64_t weight);
    // A child joined the list, or children of that weight left it: weights and heights from
    // this node up.
    void Joined(const KS_UIModelDraw* child);
    void Left(int64_t weight);
    // Copy without the budget: the walk of Copy.
    KS_UIModelDraw* Copy_Tree(bool deep);
    // Leaves the render-target list it joined, its mesh's V flipped back.
    void Leave_RTList();
    // The pass over the children by Choice, Node unit or list, widening the draw rectangle.
    void Update_One_Child(KS_UIModelDraw* child, uint32_t elapsedLow, uint32_t elapsedHigh);
    // With "Is Draw Rect" here and on a shown child, this draw rectangle grows over the child's.
    void Widen_Draw_Rect(const KS_UIModelDraw* child);
    // The Choice unit's children, each given "Show" 1 before the visit.
    void Visit_Chosen(const std::function<void(KS_UIModelDraw*)>& visit);
    // One pass over the node between its pushes and pops; false when the node asks for none.
    void Update_Pass(uint32_t elapsedLow, uint32_t elapsedHigh, float dt);
    // ---- Pointer input (see KS_UIModelDraw_Touch.cpp).
    template <class Visit>
    bool Visit_Children(Visit visit);
    bool Enter_Touch(const float point[2], const ks::math::KSS_Matrix4*& matrix, ks::math::KSS_Matrix4& own);
    // The point in the node's local frame: by the matrix, then by the inverse world matrix.
    void Local_Point(const float point[2], const ks::math::KSS_Matrix4* matrix, float local[2]) const;
    bool Inside_Mesh(const float local[2]) const;
    // A pointer movement in the node's local frame (linear parts only).
    void Local_Delta(const float point[2], const ks::math::KSS_Matrix4* matrix, float delta[2]) const;
    bool Inside_Pad(const float local[2]) const;
    void Queue(int32_t id, int64_t value);
    bool Press_Button(const float point[2], const ks::math::KSS_Matrix4* matrix);
    bool Release_Button(const float point[2], const ks::math::KSS_Matrix4* matrix);
    KS_UIModelDraw* Over_Button(float point[2], const ks::math::KSS_Matrix4* matrix);
    bool DoubleClick_Event(const float point[2], const ks::math::KSS_Matrix4* matrix);
    bool DoubleClick_Edit(const float point[2], const ks::math::KSS_Matrix4* matrix);
    bool Touch_Edit_Caret(const float point[2], const ks::math::KSS_Matrix4* matrix, bool keepAnchor);
    void Press_Move(const float point[2], const ks::math::KSS_Matrix4* matrix);
    void Drag_Move(const float point[2], const ks::math::KSS_Matrix4* matrix);
    bool Drag_TouchPad(const float point[2], const ks::math::KSS_Matrix4* matrix);

};

}  // namespace ks::ui
