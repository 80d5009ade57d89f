// Scene nodes: scene files (streaming writer, reader, build) and the scenes a node loads by itself:
// sub-scenes of its KSS unit, a List Board's items and a Model Node's template.
#include "ui/KS_UIModelDraw.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Logger.h"
#include "file/KS_FileSystem.h"
#include "file/KS_Json.h"
#include "file/KS_Pack.h"
#include "file/KS_TempFile.h"
#include "ui/KS_UIEvent.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UIModelManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/SceneBudget.h"
#include "ui/UICurrent.h"

namespace ks::ui {

using ks::base::Logger;
using ks::file::KS_Json;
using ks::file::KSS_Branch;

namespace {

// ".kss" appended unless the path holds it anywhere.
std::string ScenePath(const char* path)
{
    std::string full = path ? path : "";
    if (full.find(".kss") == std::string::npos)
        full += ".kss";
    return full;
}

KS_UI_Unit_KSS* SubScenes(const KS_UIModelDraw* node)
{
    return node->m_Model ? node->m_Model->Get<KS_UI_Unit_KSS>() : nullptr;
}

// The scene files being built on this thread, outermost first, by the file each name reads
// (KS_Pack::Identify): a file named again inside its own build, in whatever spelling, would be
// built inside itself without end.
thread_local std::vector<std::string> t_Building;

// The file the scene path reads; a path that finds no file stands for itself.
std::string SceneFile(const std::string& path)
{
    std::string file;
    ks::file::KS_Pack* reader = ks::file::KS_Pack::GetInstance();
    if (reader && reader->Identify(path.c_str(), file))
        return file;
    return "path:" + path;
}

// A new node from the pool loaded with the file; null (the node given back) when it fails.
KS_UIModelDraw* LoadNew(const char* path)
{
    KS_UIModelDrawManager* pool = Get_UIModelDrawManager();
    KS_UIModelDraw* node = pool ? pool->New() : nullptr;
    if (node && !node->Load_File(path)) {
        pool->Release(node);
        return nullptr;
    }
    return node;
}

// The node as the parent's last child; a node the parent refuses goes back to the pool.
bool Attach(KS_UIModelDraw* parent, KS_UIModelDraw* node)
{
    if (parent->Add_Child(node))
        return true;
    if (KS_UIModelDrawManager* pool = Get_UIModelDrawManager())
        pool->Release(node);
    return false;
}

// ---- The writer: node blocks as the document writer lays them out (TAB indentation, CRLF),
// streamed a block at a time.

// Deeper levels keep this indentation: a chain of nodes would otherwise write tabs by the
// square of its length.
constexpr int32_t kIndentLimit = 32;
// Text gathered before it goes to the file.
constexpr size_t kChunk = 64 * 1024;

void Indent(std::string& out, int32_t depth)
{
    out.append(static_cast<size_t>(std::min(depth, kIndentLimit)), '\t');
}

// The scene text on its way to a file beside the target; the target is replaced only by the
// whole text, and a file left unfinished goes.
class SceneStream {
public:
    SceneStream() = default;
    SceneStream(const SceneStream&) = delete;
    SceneStream& operator=(const SceneStream&) = delete;
    ~SceneStream() { m_File.Discard(); }

    // A read-only file or a folder of that name is not replaced (Wine would replace the file).
    bool Open(const std::string& target)
    {
        using ks::file::KS_FileSystem;
        m_Target = target;
        return !KS_FileSystem::IsDirectory(target) && !KS_FileSystem::IsReadOnly(target) && m_File.OpenBeside(target);
    }
    std::string& Text() { return m_Text; }
    // The gathered text goes to the file once it fills a chunk (with `all`, whatever there is).
    void Flush(bool all = false)
    {
        if (m_Text.empty() || (!all && m_Text.size() < kChunk))
            return;
        m_Failed = m_Failed || !m_File.Write(m_Text.data(), m_Text.size());
        m_Text.clear();
    }
    bool Finish()
    {
        Flush(true);
        if (m_Failed || !m_File.ReplaceTarget(m_Target))
            return false;
        m_File.Close();
        return true;
    }

private:
    ks::file::KS_TempFile m_File;
    std::string m_Target;
    std::string m_Text;
    bool m_Failed = false;
};

// One block of the file: the blocks of a group of same-named siblings merged as a document
// merges blocks of one name (the later's values over the earlier's, the children of all), as
// text split where the children go.
struct BlockText {
    std::string m_Head;  // up to the opening of "Child List", or the whole block
    std::string m_Tail;  // after "Child List"
    bool m_HasList = false;
    std::vector<KS_UIModelDraw*> m_Children;
};

bool MakeBlock(const std::vector<KS_UIModelDraw*>& group, int32_t depth, BlockText& text)
{
    KS_Json json;
    json.Create();
    KSS_Branch* root = json.GetRoot();
    KSS_Branch* block = nullptr;
    for (KS_UIModelDraw* node : group) {
        json.SetCurrentBranch(root);
        block = node->m_Model->Save_Node_Block(&json);
        node->m_ChildCount = static_cast<uint32_t>(node->m_Children.size());
        if (!block)
            return false;
        if (node->m_Children.empty())
            continue;
        if (!json.CreateBranch("Child List", block))
            return false;
        // A List Board's items are made from its item scene, not stored.
        if (node->m_Model->Get<KS_UI_Unit_ListBoard>())
            continue;
        for (KS_UIModelDraw* child : node->m_Children)
            if (child && !child->m_NoSave && child->m_Model && !node->Is_SubScene(child))
                text.m_Children.push_back(child);
    }
    if (!block)
        return false;
    const ks::file::KSS_Text name = root->m_list[0].m_Key;
    std::string* out = &text.m_Head;
    if (!name.empty())
        KS_Json::WriteKey(*out, name);
    *out += "{\r\n";
    bool first = true;
    for (const ks::file::KSS_Member& member : block->m_list) {
        if (!first)
            *out += ",\r\n";
        first = false;
        Indent(*out, depth);
        if (member.Child() && member.m_Key == "Child List") {
            *out += "\"Child List\":{";
            text.m_HasList = true;
            out = &text.m_Tail;
            continue;
        }
        KS_Json::WriteMember(*out, member, std::min(depth, kIndentLimit));
    }
    *out += "\r\n";
    Indent(*out, depth - 1);
    *out += '}';
    return true;
}

// The group's block at `depth` (its members' indentation), with its children's blocks inside.
bool WriteGroup(SceneStream& out, const std::vector<KS_UIModelDraw*>& group, int32_t depth)
{
    BlockText block;
    if (!MakeBlock(group, depth, block))
        return false;
    out.Text() += block.m_Head;
    block.m_Head = std::string();
    out.Flush();
    if (!block.m_HasList)
        return true;
    // Blocks are found by name: a later sibling of the same name is merged into the first.
    std::vector<std::vector<KS_UIModelDraw*>> groups;
    std::unordered_map<std::string, size_t> byName;
    for (KS_UIModelDraw* child : block.m_Children) {
        const auto at = byName.emplace(child->m_Model->m_Name, groups.size());
        if (at.second)
            groups.emplace_back();
        else
            Logger::Report(nullptr, "ks::ui::KS_UIModelDraw::Save_Node", "## Save_Node : same name merged : %s",
                           child->m_Model->m_Name.c_str());
        groups[at.first->second].push_back(child);
    }
    block.m_Children = std::vector<KS_UIModelDraw*>();
    byName.clear();
    for (size_t i = 0; i < groups.size(); ++i) {
        out.Text() += i == 0 ? "\r\n" : ",\r\n";
        Indent(out.Text(), depth + 1);
        if (!WriteGroup(out, groups[i], depth + 2))
            return false;
    }
    if (!groups.empty()) {
        out.Text() += "\r\n";
        Indent(out.Text(), depth);
    }
    out.Text() += '}';
    out.Text() += block.m_Tail;
    out.Flush();
    return true;
}

}  // namespace

int32_t KS_UIModelDraw::Save_File(const char* path)
{
    if (m_NoSave || !path)
        return 0;
    const std::string full = ScenePath(path);
    SceneStream out;
    bool written = out.Open(full);
    if (written) {
        out.Text() += "{\r\n";
        if (m_Model) {
            Indent(out.Text(), 1);
            written = WriteGroup(out, {this}, 2);
        }
        out.Text() += "\r\n}";
        written = written && out.Finish();
    }
    if (!written)
        Logger::Report(nullptr, "ks::ui::KS_UIModelDraw::Save_File", "### Save_File : not written : %s", full.c_str());
    return written ? 1 : 0;
}

std::string KS_UIModelDraw::Scene_File(const char* path) { return SceneFile(ScenePath(path)); }

bool KS_UIModelDraw::Is_Building(const std::string& file)
{
    return std::find(t_Building.begin(), t_Building.end(), file) != t_Building.end();
}

bool KS_UIModelDraw::Load_File(const char* path)
{
    const std::string full = ScenePath(path);
    const std::string file = path ? SceneFile(full) : std::string();
    std::vector<std::string>& building = t_Building;
    if (path && Is_Building(file)) {
        Logger::Report(nullptr, "ks::ui::KS_UIModelDraw::Load_File", "### Load_File : already being built: %s",
                       full.c_str());
        return false;
    }
    // The node stays where it is in its parent's list.
    Release_Content();
    // Built into the tree the node is in, from what that tree has left.
    const SceneBudget budget(m_Parent);
    Logger::Report(nullptr, "ks::file::KS_Json::LoadFileNew", "KS_Json::LoadFileNew :  %s", full.c_str());
    KS_Json json;
    // Every level of a tree nests its block two levels deeper (inside its parent's "Child
    // List"): a tree as deep as a tree may go reads back, its blocks nesting as any text may.
    json.SetDepthLimit(2 * (kMaxDepth + 1) + KS_Json::kMaxDepth);
    static const char kFunction[] = "ks::ui::KS_UIModelDraw::Load_File";
    if (!path || !SceneBudget::Below::Room(kFunction) || !SceneBudget::Take(SceneBudget::kNode, kFunction) ||
        !json.LoadFileName(full.c_str()))
        return false;
    KSS_Branch* root = json.GetRoot();
    KSS_Branch* first = root && !root->m_list.empty() ? root->m_list[0].Child() : nullptr;
    if (first && !first->m_IsList) {
        json.SetCurrentBranch(first);
        building.push_back(file);
        Build(&json);
        building.pop_back();
    }
    m_IsSceneRoot = true;
    return true;
}

bool KS_UIModelDraw::Build(KS_Json* json)
{
    KSS_Branch* block = json ? json->GetCurrentBranch() : nullptr;
    KS_UIModelManager* models = Get_UIModelManager();
    KS_UIModel* model = block && models ? models->New(json->GetCurrentBranchName()) : nullptr;
    if (!model)
        return false;
    model->Load_Node_Block(json, block);
    if (!Create(model)) {
        models->Release(model);
        return false;
    }
    static const char kFunction[] = "ks::ui::KS_UIModelDraw::Build";
    // Children, sub-scenes and items sit a level below this node; past the deepest level none
    // is built.
    const SceneBudget::Below below;
    KSS_Branch* list = json->FindBranch("Child List", block);
    if (list && SceneBudget::Below::Room(kFunction)) {
        KS_UIModelDrawManager* pool = Get_UIModelDrawManager();
        for (const ks::file::KSS_Member& member : list->m_list) {
            KSS_Branch* childBlock = member.Child();
            if (childBlock && !SceneBudget::Take(SceneBudget::kNode, kFunction))
                break;
            KS_UIModelDraw* child = childBlock && pool ? pool->New() : nullptr;
            if (!child)
                continue;
            json->SetCurrentBranch(childBlock);
            // An unbuilt child stays, as an empty node.
            child->Build(json);
            Attach(this, child);
        }
    }
    json->SetCurrentBranch(block);
    Load_SubScenes();
    Build_ListBoard();
    KS_UI_Unit_Node* items = m_Model ? m_Model->Get<KS_UI_Unit_Node>() : nullptr;
    KS_UIModelDrawManager* pool = Get_UIModelDrawManager();
    if (items && !items->m_ItemName.empty() && pool && items->m_Template == 0) {
        // The template is loaded once per file and shared; it is not a child, and it stays while
        // a unit naming it does.
        const std::string name = items->m_ItemName;
        const uint64_t used = pool->Use_Template(name.c_str(), kFunction);
        // Loading ran events and scripts: the unit is looked up again.
        items = m_Model ? m_Model->Get<KS_UI_Unit_Node>() : nullptr;
        if (items && items->m_Template == 0)
            items->m_Template = used;
        else
            pool->Drop_Template(used);
    }
    if (KS_UIEvent* events = Get_UIEvent()) {
        events->Node_Event_Move(this);
        events->Node_Event_Load(this);
    }
    Bind_Timeline();
    return true;
}

void KS_UIModelDraw::Load_SubScenes()
{
    static const char kFunction[] = "ks::ui::KS_UIModelDraw::Load_SubScenes";
    KS_UI_Unit_KSS* kss = SubScenes(this);
    KS_UIModelDrawManager* pool = Get_UIModelDrawManager();
    for (size_t i = 0; kss && pool && i < kss->m_Files.size(); ++i) {
        const std::string file = kss->m_Files[i];
        if (kss->Has_Loaded(file))
            continue;
        // Nothing more once the tree has no room (or depth) left for the scene's node.
        if (!SceneBudget::Below::Room(kFunction) || !SceneBudget::Has(SceneBudget::kNode, kFunction))
            return;
        KS_UIModelDraw* node = pool->New();
        if (!node)
            return;
        // A file that fails to load leaves its (empty) node all the same.
        node->Load_File(file.c_str());
        if (!Attach(this, node))
            return;
        // Loading ran events and scripts: the unit is looked up again.
        kss = SubScenes(this);
        if (kss)
            kss->Set_Loaded(file, node);
    }
}

KS_UIModelDraw* KS_UIModelDraw::Insert_SubScene(const char* path)
{
    KS_UI_Unit_KSS* kss = SubScenes(this);
    if (!kss)
        return nullptr;
    const SceneBudget budget(this);
    kss->Insert(path);
    auto pending = std::find_if(kss->m_Files.begin(), kss->m_Files.end(),
                                [kss](const std::string& name) { return !kss->Has_Loaded(name); });
    if (pending == kss->m_Files.end())
        return nullptr;
    const std::string file = *pending;
    KS_UIModelDraw* node = LoadNew(file.c_str());
    if (!node || !Attach(this, node))
        return nullptr;
    // Loading ran events and scripts: the unit is looked up again.
    if ((kss = SubScenes(this)) != nullptr)
        kss->Set_Loaded(file, node);
    return node;
}

bool KS_UIModelDraw::Remove_SubScene(int32_t index)
{
    KS_UI_Unit_KSS* kss = SubScenes(this);
    const char* name = kss ? kss->GetFilename(index) : nullptr;
    if (!name)
        return false;
    const std::string file = name;
    KS_UIModelDraw* node = kss->Get_Loaded(file);
    kss->Del_Loaded(file);
    kss->Remove(index);
    // Only a node that is still a child here is this node's to give back.
    if (node && node->m_Parent == this) {
        Remove_Child(node);
        if (KS_UIModelDrawManager* pool = Get_UIModelDrawManager())
            pool->Release(node);
    }
    return true;
}

bool KS_UIModelDraw::Is_SubScene(const KS_UIModelDraw* child) const
{
    const KS_UI_Unit_KSS* kss = SubScenes(this);
    return kss && child && kss->IsLoadedNode(child);
}

KS_UIModelDraw* KS_UIModelDraw::Add_Scene(const char* path)
{
    if (!m_Model)
        return nullptr;
    const SceneBudget budget(this);
    const uint32_t before = static_cast<uint32_t>(m_Children.size());
    KS_UIModelDraw* node = LoadNew(path);
    if (!node)
        return nullptr;
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), "_%u", before);
    const std::string name = (node->m_Model ? node->m_Model->m_Name : node->m_Name) + suffix;
    node->m_Name = name;
    if (node->m_Model)
        node->m_Model->m_Name = name;
    return Attach(this, node) ? node : nullptr;
}

void KS_UIModelDraw::Build_ListBoard()
{
    static const char kFunction[] = "ks::ui::KS_UIModelDraw::Build_ListBoard";
    KS_UI_Unit_ListBoard* board = m_Model ? m_Model->Get<KS_UI_Unit_ListBoard>() : nullptr;
    if (!board || board->m_Count <= 0 || board->m_Index.count(0) != 0)
        return;
    int32_t n = board->m_Count;
    if (n > KS_UI_Unit_ListBoard::kItemLimit) {
        Logger::Report(nullptr, kFunction, "# Count %d : no item from %d on", n, KS_UI_Unit_ListBoard::kItemLimit);
        n = KS_UI_Unit_ListBoard::kItemLimit;
    }
    const std::string itemName = board->m_ItemName;
    const int32_t listType = board->m_ListType;
    const float itemW = board->m_ItemW;
    const float itemH = board->m_ItemH;
    // A line of no items holds one.
    const uint32_t lineCount = board->m_LineCount != 0 ? board->m_LineCount : 1u;
    KS_UIModelDraw* first = LoadNew(itemName.c_str());
    if (!first)
        return;
    // Its triggers report the board's scene root.
    first->m_IsSceneRoot = false;
    const float centre = (static_cast<float>(lineCount) - 1.0f) * 0.5f;
    for (int32_t h = 0; h < n; ++h) {
        // Each copy spends its whole weight from the load's budget: none is made past it.
        KS_UIModelDraw* item = h == 0 ? first : first->Copy(true);
        if (!item)
            break;
        const uint32_t along = static_cast<uint32_t>(h) % lineCount;
        const uint32_t across = static_cast<uint32_t>(h) / lineCount;
        const uint32_t x = listType != 0 ? across : along;
        const uint32_t y = listType != 0 ? along : across;
        if (item->m_Model) {
            if (listType != 0)
                item->m_Model->Set_Position(x * itemW, y * itemH - itemH * centre, 0.0f);
            else
                item->m_Model->Set_Position(x * itemW - itemW * centre, y * itemH, 0.0f);
        }
        item->m_Value1 = h;
        item->m_Value2 = 0;
        if (!Attach(this, item))
            break;
        board = m_Model ? m_Model->Get<KS_UI_Unit_ListBoard>() : nullptr;
        if (board)
            board->Set_Draw(y * 65536u + x, item);
    }
}

}  // namespace ks::ui
