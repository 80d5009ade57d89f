// Everything that keeps a scene node it does not own forgets the node here when the node goes
// back to the node pool (the node's pool reset runs it).
#pragma once

namespace ks::ui {

class KS_UIModelDraw;

void Node_Released(const KS_UIModelDraw* node);

}  // namespace ks::ui
