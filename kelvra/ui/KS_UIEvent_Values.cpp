// The actions on values, texture frames, files and lists: set and copy values, add and remove
// frames, save a writable texture, copy, delete and test files, the time mark, and the fill of
// a list board from numbered data files.
#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Logger.h"
#include "file/KS_FileSystem.h"
#include "ui/EventTargets.h"
#include "ui/KS_UIEvent.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UIModelDrawManager.h"
#include "ui/KS_UI_Units.h"
#include "ui/SceneBudget.h"
#include "ui/TexFrames.h"

namespace ks::ui {

using ks::file::KS_FileSystem;
using namespace event_targets;

namespace {

// The value-present test of most actions: a trigger value whose high half is not negative.
bool HasValue(const KSS_UI_Event_Stack& trigger) { return trigger.High() >= 0; }

void SetNodeValue(KS_UIModelDraw* node, int64_t value)
{
    KSU_64BYTE number;
    number.m_Int64 = value;
    node->m_Value1 = number.m_Int[0];
    node->m_Value2 = number.m_Int[1];
}

int64_t NodeValue(const KS_UIModelDraw* node) { return KSS_UI_Event_Stack::Pair(node->m_Value1, node->m_Value2); }

int32_t LowHalf(int64_t value)
{
    KSU_64BYTE number;
    number.m_Int64 = value;
    return number.m_Int[0];
}

// A Choice unit takes the value as the node's value and its low half as the chosen child.
bool ChooseChild(KS_UIModelDraw* node, int64_t value)
{
    KS_UI_Unit_Choice* choice = UnitOf<KS_UI_Unit_Choice>(node);
    if (!choice)
        return false;
    SetNodeValue(node, value);
    choice->Set_Choice(LowHalf(value));
    return true;
}

// A Texture unit shows frame k, and a hidden node becomes visible.
bool ShowFrame(KS_UIModelDraw* node, int32_t k)
{
    KS_UI_Unit_Tex* tex = UnitOf<KS_UI_Unit_Tex>(node);
    if (!tex)
        return false;
    if (node->m_Model->GetShow() > 1)
        node->m_Model->SetShow(1);
    tex->Select(k);
    return true;
}

std::string Format(const char* format, const std::string& text, int32_t v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), format, v);
    return text + buffer;
}

// Text + ".png", or Text + "_<v>.png" when the trigger has a value and Param is 1.
std::string PngName(const KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    if (!HasValue(trigger) || event.m_Param != 1)
        return event.m_Text + ".png";
    return Format("_%d.png", event.m_Text, trigger.Low());
}

// The separator between a file's stem and extension: "_<v>." when the trigger has a value and
// Param is `numbered`, else ".".
std::string Joint(const KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger, int32_t numbered)
{
    if (!HasValue(trigger) || event.m_Param != numbered)
        return ".";
    return Format("_%d.", "", trigger.Low());
}

// The text cut at its first `most - 1` commas: the last part keeps the rest, commas included.
std::vector<std::string> Parts(const std::string& text, size_t most)
{
    std::vector<std::string> parts;
    size_t from = 0;
    while (parts.size() + 1 < most) {
        const size_t comma = text.find(',', from);
        if (comma == std::string::npos)
            break;
        parts.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    parts.push_back(text.substr(from));
    return parts;
}

}  // namespace

void KS_UIEvent::Process_Set_Value(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    KS_UIModelDraw* root = trigger.m_Root;
    if (!root)
        return;
    const IdRange range = RangeTarget(event);
    const int64_t value =
        trigger.m_Value.m_Int64 == KSS_UI_Event_Stack::kNoValue ? static_cast<int64_t>(event.m_Param)
                                                                  : trigger.m_Value.m_Int64;
    const bool request = event.m_Param == 1;
    auto set = [&](KS_UIModelDraw* node) {
        ChooseChild(node, value);
        ShowFrame(node, LowHalf(value));
        if (KS_UI_Unit_WT* wt = UnitOf<KS_UI_Unit_WT>(node)) {
            wt->ClearTexture();
            if (request)
                wt->Update();
        }
    };
    // Every id from Start to End when Start is below End (ids of 0 and below find nothing), else
    // Start and End each when above 0.
    if (range.m_Start < range.m_End) {
        if (range.m_End > 0)
            WalkNodes(root, {range.m_Start > 1 ? range.m_Start : 1, range.m_End}, true, set);
        return;
    }
    WalkNodes(root, range, false, set);
}

void KS_UIEvent::Process_Save_WT(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    KS_UIModelDraw* node = TargetNode(event, trigger);
    // The node writes only a buffer that holds its whole image.
    if (node)
        node->Save_Png(PngName(event, trigger).c_str());
}

void KS_UIEvent::Process_Copy_Value(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    KS_UIModelDraw* source = FindUnder(trigger.m_Node, event.m_Start);
    if (!source)
        source = FindUnder(trigger.m_Root, event.m_Start);
    KS_UIModelDraw* destination = FindUnder(trigger.m_Root, event.m_End);
    if (!source || !destination)
        return;

    int32_t low = 0;
    switch (event.m_Param) {
    case 1: {
        const KS_UI_Unit_Color* colour = UnitOf<KS_UI_Unit_Color>(source);
        if (!colour || colour->m_ID == 0)
            return;
        low = colour->m_ID - 1;
        break;
    }
    case 2: {
        const KS_UI_Unit_Tex* tex = UnitOf<KS_UI_Unit_Tex>(source);
        if (!tex)
            return;
        low = tex->m_Select;
        break;
    }
    case 3: {
        const KS_UI_Unit_Choice* choice = UnitOf<KS_UI_Unit_Choice>(source);
        if (!choice)
            return;
        low = choice->Get_Choice();
        break;
    }
    case 4: {
        const KS_UI_Unit_Event* unit = UnitOf<KS_UI_Unit_Event>(source);
        if (!unit || unit->m_UsedID == 0)
            return;
        low = unit->m_UsedID - unit->m_CallID;
        break;
    }
    case 5:
        break;
    default:
        return;
    }
    // Values read from a unit carry -1 as their high half.
    const int64_t value = event.m_Param == 5 ? NodeValue(source) : KSS_UI_Event_Stack::Pair(low, -1);
    low = LowHalf(value);

    switch (event.m_Param2) {
    case 1:
        if (KS_UI_Unit_Color* colour = UnitOf<KS_UI_Unit_Color>(destination))
            colour->Set_ID(low);
        break;
    case 2:
        ShowFrame(destination, low);
        break;
    case 3:
        ChooseChild(destination, value);
        break;
    case 4:
        Node_Event_Step(destination, low);
        break;
    case 5:
        SetNodeValue(destination, value);
        break;
    default:
        break;
    }
}

void KS_UIEvent::Process_Tex_Frame(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    KS_UIModelDraw* node = TargetNode(event, trigger);
    if (!node)
        return;

    if (event.m_Param != -1) {
        KS_UI_Unit_Tex* tex = UnitOf<KS_UI_Unit_Tex>(node);
        if (!tex || !node->Add_Frame(PngName(event, trigger).c_str()))
            return;
        tex->Select(tex->FrameCount() - 1);
        return;
    }

    // Removal: the child at the value's position, then the node End names under it.
    if (HasValue(trigger)) {
        const uint32_t position = static_cast<uint32_t>(trigger.Low());
        if (position < node->m_Children.size() && node->m_Children[position]) {
            node = node->m_Children[position];
            if (event.m_End > 0)
                if (KS_UIModelDraw* found = FindUnder(node, event.m_End))
                    node = found;
        }
    }
    KS_UI_Unit_Tex* tex = UnitOf<KS_UI_Unit_Tex>(node);
    if (!tex || tex->FrameCount() == 0)
        return;
    tex->Del(event.m_Param2 >= 0 ? event.m_Param2 : tex->FrameCount() - 1);
    // The frame's weight goes back to the tree.
    node->Reweigh();
}

void KS_UIEvent::Process_Copy_File(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    const std::vector<std::string> parts = Parts(event.m_Text, 4);
    if (parts.size() < 4)
        return;
    const std::string from = parts[0] + Joint(event, trigger, 1) + parts[1];
    const std::string to = parts[2] + Joint(event, trigger, 0) + parts[3];
    KS_FileSystem::Copy(from, to);
}

void KS_UIEvent::Process_Delete_File(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    const std::vector<std::string> parts = Parts(event.m_Text, 2);
    if (parts.size() < 2)
        return;
    KS_FileSystem::Delete(parts[0] + Joint(event, trigger, 1) + parts[1]);
}

void KS_UIEvent::Process_File_Exists(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    KS_UIModelDraw* node = FindUnder(trigger.m_Node, event.m_Start);
    const KS_UI_Unit_Tex* tex = UnitOf<KS_UI_Unit_Tex>(node);
    if (!tex || event.m_Param < 0 || event.m_Param >= tex->FrameCount() || !tex->m_Frames[event.m_Param])
        return;
    const std::string name = tex->m_Frames[event.m_Param]->m_Name;
    if (KS_FileSystem::Exists(name)) {
        if (event.m_Param2 >= 1) {
            // Type 8 shows the file the trigger carries; its Add puts the load directory in front.
            KSS_UI_Event_Stack shown(event.m_Param2, trigger.m_Root, nullptr, 0);
            shown.m_Text = tex_frames::GivenName(tex->m_MadFile, name);
            Push_Event(shown);
        }
    } else if (event.m_End >= 1) {
        Push_Event(event.m_End, trigger.m_Root, nullptr, KSS_UI_Event_Stack::kNoValue);
    }
}

void KS_UIEvent::Process_Time_Mark()
{
    const int32_t now = static_cast<int32_t>(timeGetTime());
    m_TimeMark = now < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(now)) : static_cast<uint32_t>(now);
}

void KS_UIEvent::Process_Fill_List(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    KS_UIModelDraw* root = trigger.m_Root;
    KS_UIModelDrawManager* pool = Get_UIModelDrawManager();
    const std::vector<std::string> parts = Parts(event.m_Text, 4);
    if (!root || !pool || parts.size() < 3)
        return;
    const std::string stem = parts[0];
    const std::string extension = parts[1];
    const std::string itemScene = parts[2];
    const std::string lastScene = parts.size() > 3 ? parts[3] : std::string();
    const int32_t listId = event.m_Start;
    const int32_t fillEvent = event.m_End;
    const int32_t widthEvent = event.m_Param;
    const int32_t heightEvent = event.m_Param2;

    KS_UIModelDraw* list = FindUnder(root, listId);
    KS_UI_Unit_ListBoard* board = UnitOf<KS_UI_Unit_ListBoard>(list);
    if (!board)
        return;

    // A refill gives back the items of the last fill (or of the scene build) first; children
    // the index does not hold stay. An index entry that is no child here is only forgotten.
    std::vector<KS_UIModelDraw*> old;
    for (const auto& entry : board->m_Index)
        if (entry.second && entry.second->m_Parent == list)
            old.push_back(entry.second);
    board->Clear_Draw();
    for (KS_UIModelDraw* item : old) {
        if (item->m_Parent != list)
            continue;  // listed twice
        item->Remove_Parent();
        pool->Release(item);
    }
    board->m_Count = 0;

    // Loading an item runs its scene's load events and scripts: the list and its unit are looked
    // up again, and a list that went away ends the fill.
    auto stillThere = [&]() {
        board = FindUnder(root, listId) == list ? UnitOf<KS_UI_Unit_ListBoard>(list) : nullptr;
        return board != nullptr;
    };
    auto load = [&](const std::string& scene) -> KS_UIModelDraw* {
        KS_UIModelDraw* item = pool->New();
        if (item && !item->Load_File(scene.c_str())) {
            pool->Release(item);
            return nullptr;
        }
        if (item && !stillThere()) {
            pool->Release(item);
            return nullptr;
        }
        return item;
    };
    auto place = [&](KS_UIModelDraw* item, int32_t i) -> bool {
        item->m_IsSceneRoot = false;
        const int32_t lines = board->m_LineCount != 0 ? board->m_LineCount : 1;
        const int32_t q = i / lines;
        const int32_t r = i % lines;
        const float w = board->m_ItemW;
        const float h = board->m_ItemH;
        const float centre = static_cast<float>(lines - 1) * 0.5f;
        uint32_t key;
        if (board->m_ListType == 0) {
            key = static_cast<uint32_t>(q) * 65536u + static_cast<uint32_t>(r);
            if (item->m_Model)
                item->m_Model->Set_Position(static_cast<float>(r) * w - centre * w, static_cast<float>(q) * h, 0.0f);
        } else {
            key = static_cast<uint32_t>(r) * 65536u + static_cast<uint32_t>(q);
            if (item->m_Model)
                item->m_Model->Set_Position(static_cast<float>(q) * w, static_cast<float>(r) * h - centre * h, 0.0f);
        }
        if (!list->Add_Child(item)) {
            pool->Release(item);
            return false;
        }
        board->m_Count += 1;
        board->Set_Draw(key, item);
        SetNodeValue(item, i);
        return true;
    };

    // The items are built into the list's tree, from what that tree has left, and no more of
    // them than a board builds.
    const SceneBudget budget(list);
    std::vector<KS_UIModelDraw*> items;
    for (int32_t i = 0;; ++i) {
        if (i == KS_UI_Unit_ListBoard::kItemLimit) {
            ks::base::Logger::Report(nullptr, "ks::ui::KS_UIEvent::Process_Fill_List", "# Fill : no item from %d on",
                                     KS_UI_Unit_ListBoard::kItemLimit);
            break;
        }
        char name[32];
        std::snprintf(name, sizeof(name), "_%d.", i);
        if (!KS_FileSystem::Exists(stem + name + extension))
            break;
        KS_UIModelDraw* item = i == 0 ? load(itemScene) : items.back()->Copy(true);
        if (!item) {
            if (i == 0)
                return;
            break;
        }
        if (!place(item, i))
            break;
        items.push_back(item);
    }
    const int32_t n = static_cast<int32_t>(items.size());
    if (!lastScene.empty() && KS_FileSystem::Exists(lastScene)) {
        KS_UIModelDraw* item = load(lastScene);
        if (!item || !place(item, n))
            return;
    }

    // The numbered items this fill made, each with its number; an item that a script of the last
    // item's scene took away is left out.
    if (fillEvent > 0)
        for (KS_UIModelDraw* item : items)
            if (item->m_Parent == list)
                Push_Event(fillEvent, item, nullptr, NodeValue(item));

    const int32_t lines = board->m_LineCount != 0 ? board->m_LineCount : 1;
    const int32_t rows = board->m_Count / lines + 1;
    KS_UIModelDraw* sceneRoot = root->Get_SceneRoot();
    if (widthEvent > 0)
        Push_Event(widthEvent, sceneRoot, list, KSS_UI_Event_Stack::Pair(board->m_ItemW * rows, 0));
    if (heightEvent > 0)
        Push_Event(heightEvent, sceneRoot, list, KSS_UI_Event_Stack::Pair(board->m_ItemH * rows, 0));
}

}  // namespace ks::ui
