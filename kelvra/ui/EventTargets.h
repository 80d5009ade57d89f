// The rules by which event actions find their nodes: an id under a node, single and range
// targets with the override pair, and a unit of a node that may have no model.
#pragma once
#include <cstdint>
#include <vector>

#include "ui/KSS_UI_Event.h"
#include "ui/KSS_UI_Event_Stack.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"

namespace ks::ui::event_targets {

inline KS_UIModelDraw* FindUnder(KS_UIModelDraw* root, int32_t id)
{
    return root ? root->FindByEvent(static_cast<uint32_t>(id), false) : nullptr;
}

// The node id an event with one target acts on: Start, or the override start while the pair is
// set; a Start above 0 spends the pair, so an event with Start 0 keeps the id it was given.
inline int32_t SingleTarget(KSS_UI_Event& event)
{
    if (!event.HasOverride())
        return event.m_Start;
    const int32_t id = event.m_OverrideStart;
    if (event.m_Start > 0)
        event.ClearOverride();
    return id;
}

// The single target under the trigger's root; null without root (the override pair is then
// left as it is).
inline KS_UIModelDraw* TargetNode(KSS_UI_Event& event, const KSS_UI_Event_Stack& trigger)
{
    return trigger.m_Root ? FindUnder(trigger.m_Root, SingleTarget(event)) : nullptr;
}

struct IdRange {
    int32_t m_Start;
    int32_t m_End;
};

// The id pair of a range event: Start and End, or the override pair while it is set (spent
// when Start or End is above 0).
inline IdRange RangeTarget(KSS_UI_Event& event)
{
    if (!event.HasOverride())
        return {event.m_Start, event.m_End};
    const IdRange range{event.m_OverrideStart, event.m_OverrideEnd};
    if (event.m_Start > 0 || event.m_End > 0)
        event.ClearOverride();
    return range;
}

// The nodes FindUnder gives for the ids from first to last that exist under root, by id: one
// walk over the tree, whatever the numbers.
std::vector<KS_UIModelDraw*> NodesInRange(KS_UIModelDraw* root, int32_t first, int32_t last);

// The ids from start to end when start is above 0 and below end (or equal, with equalIsRange)
// go to inRange(start, end), which visits those that exist; otherwise start and then end, each
// when above 0, go to single.
template <class InRange, class Single>
inline void Walk(IdRange range, bool equalIsRange, InRange inRange, Single single)
{
    const bool ordered = range.m_Start < range.m_End || (equalIsRange && range.m_Start == range.m_End);
    if (range.m_Start > 0 && ordered) {
        inRange(range.m_Start, range.m_End);
        return;
    }
    if (range.m_Start > 0)
        single(range.m_Start);
    if (range.m_End > 0)
        single(range.m_End);
}

// Walk over the nodes under root; the range's nodes are found before the first visit (the
// actions that walk add or remove no node).
template <class Visit>
inline void WalkNodes(KS_UIModelDraw* root, IdRange range, bool equalIsRange, Visit visit)
{
    Walk(
        range, equalIsRange,
        [&](int32_t first, int32_t last) {
            for (KS_UIModelDraw* node : NodesInRange(root, first, last))
                visit(node);
        },
        [&](int32_t id) {
            if (KS_UIModelDraw* node = FindUnder(root, id))
                visit(node);
        });
}

template <class T>
T* UnitOf(KS_UIModelDraw* node)
{
    return node && node->m_Model ? node->m_Model->Get<T>() : nullptr;
}

}  // namespace ks::ui::event_targets
