// The window's input as a table sees it: clicks (a node's event 2) and, through the GUI
// callback, focus changes and edit texts, pushed in turn.
#pragma once
#include "ui/KS_UIEvent.h"
#include "ui/KS_UIModelDraw.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>

namespace kstest {

inline void PushInputMix(ks::ui::KS_UIEvent& table, ks::ui::KS_UIModelDraw* root, ks::ui::KS_UIModelDraw* node,
                         int count)
{
    for (int i = 0; i < count; ++i) {
        if (i % 3 == 0)
            table.Push_Event(2, root, node, i);
        else if (i % 3 == 1)
            ks::ui::KS_UIEvent::Push_GUI_Event(&table, root, node, 1, i);
        else
            ks::ui::KS_UIEvent::Push_GUI_Event(&table, std::string("edit"), node, 2, i);
    }
}

// Triggers in the queue that came for the node.
inline int QueuedFor(ks::ui::KS_UIEvent& table, const ks::ui::KS_UIModelDraw* node)
{
    const std::deque<ks::ui::KSS_UI_Event_Stack> queue = table.Copy_Queue();
    return static_cast<int>(std::count_if(queue.begin(), queue.end(),
                                          [node](const ks::ui::KSS_UI_Event_Stack& t) { return t.m_Node == node; }));
}

}  // namespace kstest
