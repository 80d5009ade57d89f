// Scene nodes: life in the node pool, the child list, the finders and the small per-node operations.
#include "ui/KS_UIModelDraw.h"

#include <algorithm>
#include <cstring>

#include "base/Logger.h"
#include "base/ProcessBudget.h"
#include "img/KSLoadIMG.h"
#include "math/KSS_Matrix4.h"
#include "renderer/KS_WritableTexture.h"
#include "ui/KS_UIColor.h"
#include "ui/UICurrent.h"

#include "ui/KS_UIMesh.h"
#include "ui/KS_UIMeshDraw.h"
#include "ui/KS_UIMeshDrawManager.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/NodeRelease.h"
#include "ui/SceneBudget.h"

namespace ks::ui {

// The initializer list sets the parent, the child count, the render-target list and the weights
// before Init runs, because Init first reads m_Parent (through Remove_Parent) and walks m_Children
// before it resets them.
KS_UIModelDraw::KS_UIModelDraw()
    : m_Model(nullptr),
      m_MeshDraw(nullptr),
      m_Parent(nullptr),
      m_ChildCount(0),
      m_RTList(nullptr),
      m_Made(0),
      m_Weight(0),
      m_TreeWeight(0),
      m_Height(0)
{
    Init();
}

// Release leaves the parent's list and hands the model, mesh draw and children back, so a node
// destroyed while it is still a child does not stay in its parent's list.
KS_UIModelDraw::~KS_UIModelDraw() { Release(); }

void KS_UIModelDraw::Reset()
{
    // The whole subtree goes back below: its nodes leave the event queues together.
    const NodeReleaseBatch batch;
    Node_Released(this);
    // The pool is looked up on each call: once shutdown has destroyed it, the lookup gives null
    // and only Release runs.
    if (KS_UIModelDrawManager* pool = Get_UIModelDrawManager())
        pool->Forget(this);
    Release();
}

void KS_UIModelDraw::Init()
{
    // A node still in a tree leaves it first, and its children become trees of their own: no
    // ancestor keeps a weight that is gone, and no child a parent that does not list it.
    Remove_Parent();
    // Each child whose parent pointer still names this node is detached without Take_Out, because
    // the list itself is cleared below; Forget_Child drops the units' records of it.
    for (KS_UIModelDraw* child : m_Children) {
        if (child && child->m_Parent == this) {
            Forget_Child(child);
            child->m_Parent = nullptr;
        }
    }
    // The fields are set directly. m_Weight and m_TreeWeight go to 0 without Set_Weight, because
    // Remove_Parent above has already left no ancestor to carry a change to.
    m_Model = nullptr;
    m_MeshDraw = nullptr;
    m_AlignMatrix.Identity();
    std::memset(m_SavedMeshSize, 0, sizeof(m_SavedMeshSize));
    std::memset(m_SavedMeshPivot, 0, sizeof(m_SavedMeshPivot));
    m_IsSceneRoot = false;
    m_NoSave = false;
    m_Parent = nullptr;
    m_Children.clear();
    m_ChildCount = 0;
    m_MoveMatrix.Identity();
    m_GestureFlags = 0;
    m_LastPointer[0] = m_LastPointer[1] = 0.0f;
    m_DrawKind = 0;
    m_Value1 = -1;
    m_Value2 = -1;
    m_RenderHook = nullptr;
    m_ReUpdate = false;
    m_RTList = nullptr;
    m_Weight = 0;
    m_TreeWeight = 0;
    m_Height = 0;
}

bool KS_UIModelDraw::Create(KS_UIModel* model)
{
    if (!model || !model->GetMesh())
        return false;
    m_Model = model;
    m_Name = model->m_Name;
    // Example: a model that SceneBudget::Model weighs at 300, on a fresh node, gives Set_Weight a
    // change of 300. That change is added to the process budget and to the tree weight of this
    // node and of every ancestor.
    Set_Weight(SceneBudget::Model(model));
    KS_UIMeshDrawManager* draws = Get_UIMeshDrawManager();
    // A mesh draw left from an earlier Create goes back to its pool before a new one is taken, so
    // a node created twice holds only one.
    if (m_MeshDraw && draws)
        draws->Release(m_MeshDraw);
    m_MeshDraw = draws ? draws->New() : nullptr;
    if (m_MeshDraw)
        m_MeshDraw->Create(model->GetMesh());
    KS_UIRTList* list = Get_Current_RTList();
    // Only a model with a RenderTarget unit joins the list, and only once. A node that already has
    // a list, or that is found in the current one, is not added again, so its mesh's V is not
    // flipped a second time.
    if (model->Get<KS_UI_Unit_RenderTarget>() && !m_RTList &&
        std::find(list->begin(), list->end(), this) == list->end()) {
        // Kind 4 is what Is_RT, Find_Parent_RT and Leave_RTList test for.
        m_DrawKind = kRenderTargetNode;
        model->GetMesh()->InvertV();
        list->push_back(this);
        m_RTList = list;
    }
    return true;
}

void KS_UIModelDraw::Leave_RTList()
{
    // The node leaves the list it joined, which need not be the list that is current now.
    if (m_RTList) {
        auto found = std::find(m_RTList->begin(), m_RTList->end(), this);
        if (found != m_RTList->end())
            m_RTList->erase(found);
        m_RTList = nullptr;
    }
    if (m_DrawKind == kRenderTargetNode && m_Model && m_Model->GetMesh()) {
        // The mesh's flip is one-way: mirrored again by hand.
        KS_UIMesh* mesh = m_Model->GetMesh();
        // The flag is cleared before InvertV so that the call mirrors V once more. It is cleared
        // again afterwards so the mesh reads as unflipped and a later Create can flip it.
        if (mesh->m_Inverse_V) {
            mesh->m_Inverse_V = false;
            mesh->InvertV();
            mesh->m_Inverse_V = false;
        }
    }
    // The kind is reset only after the flip back, because the flip is gated on it.
    if (m_DrawKind == kRenderTargetNode)
        m_DrawKind = 0;
}

void KS_UIModelDraw::Release()
{
    // Remove_Parent runs first, so the parent subtracts this node's whole subtree weight in one
    // step, before Release_Content empties the subtree.
    Remove_Parent();
    Release_Content();
}

void KS_UIModelDraw::Release_Content()
{
    // Leave_RTList runs before the model is released, because flipping the mesh back reads
    // m_Model.
    Leave_RTList();
    // The pools are null once shutdown has destroyed them (and the objects with them).
    if (m_Model) {
        if (KS_UIModelManager* models = Get_UIModelManager())
            models->Release(m_Model);
        m_Model = nullptr;
    }
    // The own weight drops to 0. The process budget and this node's tree weight fall by it, and so
    // does the tree weight of any ancestor that is still linked.
    Set_Weight(0);
    if (m_MeshDraw) {
        if (KS_UIMeshDrawManager* draws = Get_UIMeshDrawManager())
            draws->Release(m_MeshDraw);
        m_MeshDraw = nullptr;
    }
    // Delete_AllChild takes the children's weight off this node and hands each child back to the
    // node pool.
    Delete_AllChild();
    m_AlignMatrix.Identity();
    m_Value1 = -1;
    m_Value2 = -1;
    m_RenderHook = nullptr;
    std::memset(m_SavedMeshSize, 0, sizeof(m_SavedMeshSize));
    std::memset(m_SavedMeshPivot, 0, sizeof(m_SavedMeshPivot));
    m_TrackBindings.clear();
}

bool KS_UIModelDraw::IsSelfOrAncestor(const KS_UIModelDraw* node) const
{
    // The walk starts at this node, so IsSelfOrAncestor(this) is true.
    for (const KS_UIModelDraw* up = this; up; up = up->m_Parent)
        if (up == node)
            return true;
    return false;
}

bool KS_UIModelDraw::Add_Child(KS_UIModelDraw* child)
{
    // Accepting this node or an ancestor as a child would close a cycle, and then the upward walks
    // in Top, Depth and Set_Weight would never end.
    if (!child || IsSelfOrAncestor(child))
        return false;
    // The child sits one level below this node; its subtree reaches m_Height levels further.
    if (child->m_Parent != this && Depth() + 1 + child->m_Height > kMaxDepth) {
        // This is reached only for a child from elsewhere, because a child already here keeps its
        // depth. Example: at depth 3, a child of height 2 needs 3 + 1 + 2 = 6 levels, far under
        // kMaxDepth.
        ks::base::Logger::Report(nullptr, "ks::ui::KS_UIModelDraw::Add_Child",
                                 "# Add_Child : deeper than %d levels : not added", kMaxDepth);
        return false;
    }
    // The one point where a subtree joins a tree (a copy, a node made or loaded apart, a move
    // from another tree): the tree must have room for it. A move within the tree weighs nothing.
    const KS_UIModelDraw* top = Top();
    // Both sides of the sum are whole-subtree weights: this tree's top and the child's subtree. A
    // child already in this tree has the same Top and passes whatever the sum.
    if (child->Top() != top && top->m_TreeWeight + child->m_TreeWeight > SceneBudget::kLimit) {
        ks::base::Logger::Report(nullptr, "ks::ui::KS_UIModelDraw::Add_Child",
                                 "# Add_Child : tree at its budget of %d MB : not added",
                                 static_cast<int32_t>(SceneBudget::kLimit >> 20));
        return false;
    }
    // Take_Out here, followed by Joined below, takes the child's weight out and puts it back, and
    // recounts its height. A child from another list instead leaves through Remove_Parent, whose
    // units forget it and whose tree loses its weight.
    if (child->m_Parent == this)
        Take_Out(child);  // a move within this list: the units keep their records
    else
        child->Remove_Parent();
    m_Children.push_back(child);
    // The count is kept equal to the list's length after every change to the list.
    m_ChildCount = static_cast<uint32_t>(m_Children.size());
    child->m_Parent = this;
    Joined(child);
    return true;
}

void KS_UIModelDraw::Set_Weight(int64_t weight)
{
    // Example: a node weighed at 100 and reweighed to 250 gives a change of 150. That change goes
    // to the process budget and to the tree weight of this node and of each ancestor up to the
    // top; a drop gives a negative change.
    const int64_t change = weight - m_Weight;
    m_Weight = weight;
    // Every node is weighed in the process's budget too, whatever tree it is in.
    ks::base::ProcessBudget::Add(change);
    for (KS_UIModelDraw* node = this; node; node = node->m_Parent)
        node->m_TreeWeight += change;
}

void KS_UIModelDraw::Joined(const KS_UIModelDraw* child)
{
    // The child's subtree reaches child->m_Height + 1 levels below this node, and one more at each
    // step up. Example: a child of height 2 makes this node's height at least 3 and its parent's
    // at least 4.
    int32_t height = child->m_Height + 1;
    for (KS_UIModelDraw* node = this; node; node = node->m_Parent, ++height) {
        node->m_TreeWeight += child->m_TreeWeight;
        node->m_Height = std::max(node->m_Height, height);
    }
}

void KS_UIModelDraw::Left(int64_t weight)
{
    // Heights are taken again from the children until one stays as it was.
    bool changed = true;
    // The weight leaves every ancestor. Once a node's height comes out unchanged, the heights
    // above it cannot change either, so from there on only the subtraction continues.
    for (KS_UIModelDraw* node = this; node; node = node->m_Parent) {
        node->m_TreeWeight -= weight;
        if (!changed)
            continue;
        // The removed child is already erased, so the maximum over the remaining children is the
        // new height; a node with no children gets 0.
        int32_t height = 0;
        for (const KS_UIModelDraw* child : node->m_Children)
            if (child)
                height = std::max(height, child->m_Height + 1);
        changed = height != node->m_Height;
        node->m_Height = height;
    }
}

int32_t KS_UIModelDraw::Depth() const
{
    int32_t depth = 0;
    // The walk counts parents, so a top node has depth 0; it costs one step per level.
    for (const KS_UIModelDraw* up = m_Parent; up; up = up->m_Parent)
        ++depth;
    return depth;
}

const KS_UIModelDraw* KS_UIModelDraw::Top() const
{
    const KS_UIModelDraw* top = this;
    while (top->m_Parent)
        top = top->m_Parent;
    return top;
}

int64_t KS_UIModelDraw::Tree_Weight() const { return Top()->m_TreeWeight; }

// The new weight is taken from the model as it is now, and Set_Weight carries only the difference.
void KS_UIModelDraw::Reweigh() { Set_Weight(SceneBudget::Model(m_Model)); }

void KS_UIModelDraw::Forget_Child(const KS_UIModelDraw* child)
{
    // A node without a model has no units that could hold records of the child.
    if (!m_Model)
        return;
    // Each unit is asked separately, because a model may hold any of them.
    if (KS_UI_Unit_KSS* kss = m_Model->Get<KS_UI_Unit_KSS>())
        kss->Forget(child);
    if (KS_UI_Unit_ListBoard* board = m_Model->Get<KS_UI_Unit_ListBoard>())
        board->Forget(child);
    if (KS_UI_Unit_Node* items = m_Model->Get<KS_UI_Unit_Node>())
        items->Forget(child);
}

void KS_UIModelDraw::Take_Out(const KS_UIModelDraw* child)
{
    // Only the first occurrence is erased. A node missing from the list leaves weights and heights
    // as they were, but the count is still refreshed.
    auto found = std::find(m_Children.begin(), m_Children.end(), child);
    if (found != m_Children.end()) {
        m_Children.erase(found);
        Left(child->m_TreeWeight);
    }
    m_ChildCount = static_cast<uint32_t>(m_Children.size());
}

void KS_UIModelDraw::Remove_Parent()
{
    if (!m_Parent)
        return;
    // The units forget the child before the list erase, while the parent still lists it.
    m_Parent->Forget_Child(this);
    m_Parent->Take_Out(this);
    m_Parent = nullptr;
}

void KS_UIModelDraw::Delete_AllChild()
{
    // Taken out first: a child going back to the pool would otherwise leave this very list.
    std::vector<KS_UIModelDraw*> children;
    // After the swap the list is empty, so Left below recomputes this node's height as 0.
    children.swap(m_Children);
    m_ChildCount = 0;
    // The tree weight minus the own weight is what all the children held together. Example: own
    // weight 40 and tree weight 160 gives 120, taken from this node and every ancestor.
    Left(m_TreeWeight - m_Weight);
    // The Model Node's items leave in one pass, not one search of the list per child.
    if (KS_UI_Unit_Node* items = m_Model ? m_Model->Get<KS_UI_Unit_Node>() : nullptr)
        items->Forget(children);
    KS_UIModelDrawManager* pool = Get_UIModelDrawManager();
    for (KS_UIModelDraw* child : children) {
        if (!child)
            continue;
        // The parent pointer is cleared before the pool takes the child, so the child's own
        // release finds no parent to leave.
        child->m_Parent = nullptr;
        Forget_Child(child);
        if (pool)
            pool->Release(child);
    }
}

uint32_t KS_UIModelDraw::Get_EventID() const
{
    const KS_UI_Unit_Event* event = m_Model ? m_Model->Get<KS_UI_Unit_Event>() : nullptr;
    return event ? static_cast<uint32_t>(event->m_EventID) : 0;
}

KS_UIModelDraw* KS_UIModelDraw::FindByEvent(uint32_t id, bool skipSceneRoots)
{
    // 0 is what Get_EventID gives a node without a model or Event unit, so searching for it would
    // match the first such node.
    if (id == 0)
        return nullptr;
    return Search_By_Event(skipSceneRoots, [id](KS_UIModelDraw* node) { return node->Get_EventID() == id; });
}

KS_UIModelDraw* KS_UIModelDraw::Search_By_Event(bool skipSceneRoots, const std::function<bool(KS_UIModelDraw*)>& found)
{
    // A node without a model is neither matched nor searched below.
    if (!m_Model)
        return nullptr;
    if (found(this))
        return this;
    const KS_UI_Unit_KSS* subScenes = m_Model->Get<KS_UI_Unit_KSS>();
    for (KS_UIModelDraw* child : m_Children) {
        // Children loaded by this node's KSS unit are skipped, and with skipSceneRoots so is any
        // child marked as a scene root. The rest are searched depth first, in list order.
        if (!child || (subScenes && subScenes->IsLoadedNode(child)) || (skipSceneRoots && child->m_IsSceneRoot))
            continue;
        if (KS_UIModelDraw* hit = child->Search_By_Event(skipSceneRoots, found))
            return hit;
    }
    return nullptr;
}

KS_UIModelDraw* KS_UIModelDraw::Get_SceneRoot()
{
    KS_UIModelDraw* top = this;
    // `top` follows the walk, so when no node up the chain roots a scene, the last one visited,
    // the tree's top, is returned.
    for (KS_UIModelDraw* up = this; up; up = up->m_Parent) {
        if (up->m_IsSceneRoot)
            return up;
        top = up;
    }
    return top;
}

bool KS_UIModelDraw::Set_Show(uint32_t id, bool show)
{
    KS_UIModelDraw* target = id == 0 ? this : FindByEvent(id, false);
    if (!target || !target->m_Model)
        return false;
    // Showing always writes 1. Hiding writes 2 only when Show is below 2, so a larger value such
    // as 3 stays as it was.
    if (show)
        target->m_Model->SetShow(1);
    else if (target->m_Model->GetShow() < 2)
        target->m_Model->SetShow(2);
    return true;
}

void KS_UIModelDraw::Child_CheckBox(KS_UIModelDraw* child, bool flag)
{
    if (!child)
        return;
    // With flag set, the given child is the one checked, even when it is not in the list. Without
    // it, the first child is checked, whatever node was passed.
    const KS_UIModelDraw* checked = flag ? child : (m_Children.empty() ? nullptr : m_Children.front());
    for (KS_UIModelDraw* sibling : m_Children) {
        KS_UI_Unit_Button* button = sibling && sibling->m_Model ? sibling->m_Model->Get<KS_UI_Unit_Button>() : nullptr;
        // Only check-box buttons change; other siblings keep their state.
        if (button && button->m_CheckBox)
            button->m_Selected = sibling == checked;
    }
}

KS_UIModelDraw* KS_UIModelDraw::Copy(bool deep)
{
    if (!m_Model)
        return nullptr;
    // Weighed whole before anything is made: the nodes with a model, which are the ones copied.
    int64_t weight = 0;
    std::vector<const KS_UIModelDraw*> pending{this};
    while (!pending.empty()) {
        const KS_UIModelDraw* node = pending.back();
        pending.pop_back();
        // The same nodes that Copy_Tree copies are weighed here: a child without a model yields no
        // copy there, so it is not pushed.
        weight += SceneBudget::Model(node->m_Model);
        if (!deep)
            continue;
        for (const KS_UIModelDraw* child : node->m_Children)
            if (child && child->m_Model)
                pending.push_back(child);
    }
    // A tree of its own (or part of the load that runs): the tree it joins weighs it then.
    const SceneBudget budget;
    // Nothing is made when the take fails.
    if (!SceneBudget::Take(weight, "ks::ui::KS_UIModelDraw::Copy"))
        return nullptr;
    return Copy_Tree(deep);
}

KS_UIModelDraw* KS_UIModelDraw::Copy_Tree(bool deep)
{
    // The model is copied first. If no node can be made for it, the copied model goes back to the
    // model pool so that no reference to it is left.
    KS_UIModel* model = m_Model ? m_Model->Copy() : nullptr;
    KS_UIModelDrawManager* pool = Get_UIModelDrawManager();
    if (!model)
        return nullptr;
    KS_UIModelDraw* copy = pool ? pool->New() : nullptr;
    if (!copy || !copy->Create(model)) {
        if (KS_UIModelManager* models = Get_UIModelManager())
            models->Release(model);
        if (copy)
            pool->Release(copy);
        return nullptr;
    }
    // Besides the model, only the scene-root flag is carried over; the other fields keep what Init
    // and Create gave them.
    copy->m_IsSceneRoot = m_IsSceneRoot;
    if (deep) {
        // The children are copied by index in list order, so the copy keeps the draw order. A
        // copied child that Add_Child refuses, for example for depth or budget, goes back to the
        // pool.
        for (size_t i = 0; i < m_Children.size(); ++i) {
            KS_UIModelDraw* child = m_Children[i] ? m_Children[i]->Copy_Tree(true) : nullptr;
            if (child && !copy->Add_Child(child))
                pool->Release(child);
        }
    }
    return copy;
}

void KS_UIModelDraw::Remove_Child(KS_UIModelDraw* child)
{
    if (!child)
        return;
    // Unlike Take_Out, this also makes the units forget the child; it differs from Remove_Parent
    // only in starting from the parent's side.
    auto found = std::find(m_Children.begin(), m_Children.end(), child);
    if (found == m_Children.end())
        return;
    m_Children.erase(found);
    m_ChildCount = static_cast<uint32_t>(m_Children.size());
    // Left runs after the erase, so the height is recomputed without the child.
    Left(child->m_TreeWeight);
    Forget_Child(child);
    // Left set, it would dangle once this node goes.
    if (child->m_Parent == this)
        child->m_Parent = nullptr;
}

KS_UIModelDraw* KS_UIModelDraw::Get_StartChild() { return m_Children.empty() ? nullptr : m_Children.front(); }

KS_UIModelDraw* KS_UIModelDraw::Get_EndChild()
{
    m_ChildCount = static_cast<uint32_t>(m_Children.size());
    return m_Children.empty() ? nullptr : m_Children.back();
}

namespace {

// What a move towards the front does: refused (null, or a node that is no child), nothing (fewer
// than two children, or the first one), or a move of the child at `at`.
enum class FrontMove { Refused, InPlace, Move };

FrontMove Front_Move(std::vector<KS_UIModelDraw*>& list, KS_UIModelDraw* child,
                     std::vector<KS_UIModelDraw*>::iterator& at)
{
    if (!child)
        return FrontMove::Refused;
    at = std::find(list.begin(), list.end(), child);
    // The size test comes before the end test. In an empty or one-node list, any non-null node
    // gives InPlace, whether it is in the list or not.
    if (list.size() < 2 || at == list.begin())
        return FrontMove::InPlace;
    return at == list.end() ? FrontMove::Refused : FrontMove::Move;
}

}  // namespace

bool KS_UIModelDraw::Up_Child(KS_UIModelDraw* child)
{
    std::vector<KS_UIModelDraw*>::iterator found;
    const FrontMove move = Front_Move(m_Children, child, found);
    if (move != FrontMove::Move)
        return move == FrontMove::InPlace;
    // The child swaps with the one before it: [A, B, C] with C gives [A, C, B].
    std::iter_swap(found, found - 1);
    return true;
}

bool KS_UIModelDraw::Down_Child(KS_UIModelDraw* child)
{
    if (!child)
        return false;
    if (m_Children.size() < 2 || m_Children.back() == child)
        return true;
    // Searched from the second-last place backwards.
    for (size_t i = m_Children.size() - 1; i-- > 0;) {
        // `i-- > 0` tests before it decrements, so the loop sees size - 2 first and 0 last: with
        // four children, i is 2, 1, 0. The last place was already checked above.
        if (m_Children[i] == child) {
            // The child swaps with the one after it: [A, B, C] with A gives [B, A, C].
            std::swap(m_Children[i], m_Children[i + 1]);
            return true;
        }
    }
    // A node not in the list leaves the list as it was.
    return false;
}

bool KS_UIModelDraw::First_Child(KS_UIModelDraw* child)
{
    std::vector<KS_UIModelDraw*>::iterator found;
    const FrontMove move = Front_Move(m_Children, child, found);
    if (move != FrontMove::Move)
        return move == FrontMove::InPlace;
    // rotate moves the found child to the front and shifts the ones before it back by one: [A, B,
    // C, D] with C gives [C, A, B, D].
    std::rotate(m_Children.begin(), found, found + 1);
    return true;
}

// For a child already here, Add_Child takes it out and appends it again; its weight goes out and
// back in.
bool KS_UIModelDraw::Last_Child(KS_UIModelDraw* child) { return Add_Child(child); }

bool KS_UIModelDraw::Update_Node_Child()
{
    KS_UI_Unit_Node* node = m_Model ? m_Model->Get<KS_UI_Unit_Node>() : nullptr;
    if (!node)
        return false;
    node->Mirror(m_Children);
    return true;
}

namespace {

// Depth first, the node itself first: the first node that matches.
template <class Match>
KS_UIModelDraw* FindFirst(KS_UIModelDraw* node, const Match& match)
{
    // The recursion makes one call per level, so it is bounded by the depth that Add_Child
    // enforces.
    if (match(node))
        return node;
    for (size_t i = 0; i < node->m_Children.size(); ++i) {
        KS_UIModelDraw* found = node->m_Children[i] ? FindFirst(node->m_Children[i], match) : nullptr;
        if (found)
            return found;
    }
    return nullptr;
}

}  // namespace

KS_UIModelDraw* KS_UIModelDraw::FindByName(const char* name)
{
    if (!name)
        return nullptr;
    // A std::string compared with a C string is equal when the bytes match up to the terminating
    // zero and the lengths agree.
    return FindFirst(this, [name](const KS_UIModelDraw* node) { return node->m_Name == name; });
}

KS_UIModelDraw* KS_UIModelDraw::FindByDraw(KS_UIModelDraw* target)
{
    if (!target)
        return nullptr;
    return FindFirst(this, [target](const KS_UIModelDraw* node) { return node == target; });
}

KS_UIModelDraw* KS_UIModelDraw::Find_Parent_RT()
{
    // The search starts at the parent, so a render-target node is never its own match. An ancestor
    // whose Show is not 1 is passed over and the search goes on upward.
    for (KS_UIModelDraw* up = m_Parent; up; up = up->m_Parent)
        if (up->m_DrawKind == kRenderTargetNode && up->m_Model && up->m_Model->GetShow() == 1)
            return up;
    return nullptr;
}

bool KS_UIModelDraw::Is_Rect9() const
{
    const KS_UIMesh* mesh = m_Model ? m_Model->GetMesh() : nullptr;
    return mesh && mesh->IsRect9();
}

namespace {

// Every node of the subtree, this one first; children by index, the length re-read each time.
template <class F>
void Walk(KS_UIModelDraw* node, F&& visit)
{
    // A node is visited before its children, and because the length is re-read, children that a
    // visit appends are walked too.
    visit(node);
    for (size_t i = 0; i < node->m_Children.size(); ++i)
        if (KS_UIModelDraw* child = node->m_Children[i])
            Walk(child, visit);
}

template <class T>
T* UnitOf(const KS_UIModelDraw* node)
{
    return node && node->m_Model ? node->m_Model->Get<T>() : nullptr;
}

}  // namespace

void KS_UIModelDraw::Child_Move_Use(int32_t used)
{
    for (size_t i = 0; i < m_Children.size(); ++i) {
        if (!m_Children[i])
            continue;
        // The walk starts at each child, so this node's own Move unit keeps its state; any
        // non-zero `used` counts as true.
        Walk(m_Children[i], [used](KS_UIModelDraw* node) {
            if (KS_UI_Unit_Move* move = UnitOf<KS_UI_Unit_Move>(node))
                move->m_Used = used != 0;
        });
    }
}

void KS_UIModelDraw::Set_CheckBox(bool checked)
{
    KS_UI_Unit_Button* button = UnitOf<KS_UI_Unit_Button>(this);
    if (button && button->m_CheckBox)
        button->m_Selected = checked;
}

void KS_UIModelDraw::Child_AllCheck(bool checked)
{
    for (size_t i = 0; i < m_Children.size(); ++i) {
        KS_UI_Unit_Button* button = UnitOf<KS_UI_Unit_Button>(m_Children[i]);
        if (button && button->m_CheckBox)
            button->m_Selected = checked;
    }
}

void KS_UIModelDraw::Reset_Touch_State()
{
    Walk(this, [](KS_UIModelDraw* node) {
        KS_UI_Unit_Button* button = UnitOf<KS_UI_Unit_Button>(node);
        // Check-box and multi-check buttons keep their selection, and the gesture flags are
        // cleared only on nodes that hold a plain button.
        if (button && !button->m_CheckBox && !button->m_MultiCheck) {
            button->m_Selected = false;
            node->m_GestureFlags = 0;
        }
        if (KS_UI_Unit_Event* event = UnitOf<KS_UI_Unit_Event>(node))
            event->m_UsedID = 0;
    });
}

void KS_UIModelDraw::Set_Sound_Callback(SoundCallback callback) { Set_SoundHook(callback); }

bool KS_UIModelDraw::Play_Sound(uint32_t id)
{
    const KS_UI_Unit_Sound* sound = UnitOf<KS_UI_Unit_Sound>(this);
    return sound && sound->Play(id);
}

void KS_UIModelDraw::Set_ColorID(int32_t id)
{
    KS_UI_Unit_Color* color = UnitOf<KS_UI_Unit_Color>(this);
    if (!color)
        return;
    // The id is stored even when the table has no entry for it. An id of 0 is stored but leaves
    // the colour as it was.
    color->m_ID = id;
    KS_UIColor* table = id != 0 ? KS_UIColor::GetInstance() : nullptr;
    if (const ks::math::KSS_Vector4* rgba = table ? table->Get_Data(static_cast<uint32_t>(id)) : nullptr)
        color->Set_Color(rgba->x, rgba->y, rgba->z, rgba->w);
}

void KS_UIModelDraw::Set_Mesh_Size_X(float width)
{
    // The size is read from and written to the mesh draw's mesh, not the model's mesh.
    KS_UIMesh* mesh = m_MeshDraw ? m_MeshDraw->GetMesh() : nullptr;
    if (mesh)
        mesh->SetSize(width, mesh->m_Size[1], mesh->m_Size[2]);
}

void KS_UIModelDraw::Set_Mesh_Size_Y(float height)
{
    KS_UIMesh* mesh = m_MeshDraw ? m_MeshDraw->GetMesh() : nullptr;
    if (mesh)
        mesh->SetSize(mesh->m_Size[0], height, mesh->m_Size[2]);
}

void KS_UIModelDraw::Update_Atlas()
{
    Walk(this, [](KS_UIModelDraw* node) {
        if (KS_UI_Unit_Tex* tex = UnitOf<KS_UI_Unit_Tex>(node))
            tex->Update_Atlas();
        if (KS_UI_Unit_Mask* mask = UnitOf<KS_UI_Unit_Mask>(node))
            mask->Update_Atlas();
    });
}

bool KS_UIModelDraw::Add_Frame(const char* name)
{
    KS_UI_Unit_Tex* tex = UnitOf<KS_UI_Unit_Tex>(this);
    if (!tex || !name)
        return false;
    // The budget is scoped to this node's tree. The frame is weighed by the length of its name
    // before anything is added.
    const SceneBudget budget(this);
    if (!SceneBudget::Take(SceneBudget::Frame(std::strlen(name)), "ks::ui::KS_UIModelDraw::Add_Frame"))
        return false;
    tex->Add(name);
    // Reweigh then weighs the model with its new frame and carries the actual difference up the
    // tree.
    Reweigh();
    return true;
}

void KS_UIModelDraw::Update_String()
{
    Walk(this, [](KS_UIModelDraw* node) {
        if (KS_UI_Unit_String* text = UnitOf<KS_UI_Unit_String>(node))
            text->SetRenderString();
    });
}

bool KS_UIModelDraw::Save_Png(const char* path)
{
    const KS_UI_Unit_WT* wt = UnitOf<KS_UI_Unit_WT>(this);
    // A buffer shorter than the whole image (another pixel format, or none kept) is not read.
    const uint8_t* pixels = wt ? wt->Get_Pixels() : nullptr;
    if (!path || !pixels)
        return false;
    // The width and height come from the unit's texture, and the pixel buffer is read only when
    // Get_Pixels gave one.
    return ks::img::KSLoadIMG::SavePng(path, static_cast<uint32_t>(wt->m_Texture->m_Width),
                                       static_cast<uint32_t>(wt->m_Texture->m_Height), pixels);
}

void KS_UIModelDraw::Set_Viewport_Scale(float sx, float sy)
{
    Walk(this, [sx, sy](KS_UIModelDraw* node) {
        if (KS_UI_Unit_Viewport* viewport = UnitOf<KS_UI_Unit_Viewport>(node)) {
            viewport->m_ScaleX = sx;
            viewport->m_ScaleY = sy;
        }
    });
}

void KS_UIModelDraw::Render_RT_All(uint32_t elapsedLow, uint32_t elapsedHigh)
{
    KS_UIRTList* list = Get_Current_RTList();
    // By index: a pass may add or remove render-target nodes.
    for (size_t i = 0; i < list->size(); ++i)
        if (KS_UIModelDraw* node = (*list)[i])
            node->Render_RT(elapsedLow, elapsedHigh);
}

}  // namespace ks::ui
