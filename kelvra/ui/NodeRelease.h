// Everything that keeps a scene node it does not own forgets the node here when the node goes
// back to the node pool (the node's pool reset runs it).
#pragma once

namespace ks::ui {

class KS_UIModelDraw;

void Node_Released(const KS_UIModelDraw* node);

// While one is open on the thread, the event queues forget the nodes released meanwhile when the
// outermost one closes, in one pass over each queue: a tree of N nodes released with Q triggers
// queued costs about N + Q, not N x Q. Nothing may hand a released node out again before then.
class NodeReleaseBatch {
public:
    NodeReleaseBatch();
    ~NodeReleaseBatch();
    NodeReleaseBatch(const NodeReleaseBatch&) = delete;
    NodeReleaseBatch& operator=(const NodeReleaseBatch&) = delete;
};

}  // namespace ks::ui
