// The rules by which event actions find their nodes: an id under a node, single and range
// targets with the override pair, and a unit of a node that may have no model.
#pragma once
#include <cstdint>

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

// Every id from start to end when start is above 0 and below end (or equal, with
// equalIsRange); otherwise start and then end, each when above 0.
template <class Visit>
inline void Walk(IdRange range, bool equalIsRange, Visit visit)
{
    const bool ordered = range.m_Start < range.m_End || (equalIsRange && range.m_Start == range.m_End);
    if (range.m_Start > 0 && ordered) {
        for (int64_t id = range.m_Start; id <= range.m_End; ++id)
            visit(static_cast<int32_t>(id));
        return;
    }
    if (range.m_Start > 0)
        visit(range.m_Start);
    if (range.m_End > 0)
        visit(range.m_End);
}

template <class T>
T* UnitOf(KS_UIModelDraw* node)
{
    return node && node->m_Model ? node->m_Model->Get<T>() : nullptr;
}

}  // namespace ks::ui::event_targets
