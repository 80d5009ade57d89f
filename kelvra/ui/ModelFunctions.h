// The Model_* functions: scripts address the nodes below a root by the "Event ID" of their UI
// Event unit. A null node, or a target not found, does nothing and answers false, null or 0.
// Two searches: "plain" enters nodes that root a scene file, "bounded" does not; neither enters
// the sub-scenes of a KSS unit.
#pragma once
#include <cstdint>

namespace ks::ui {

class KS_UIModel;
class KS_UIModelDraw;
class KS_UI_Unit_Node;

// Plain search. Id 0 acts on the node itself. True shows (Show 1); false hides (Show 2) a node
// shown or not drawn, and keeps a larger Show.
void Model_Set_Show(KS_UIModelDraw* node, uint32_t id, bool show);
// Plain search. Radio check among the target's siblings: with true the target is checked, with
// false the parent's first child; true when the target has a parent.
bool Model_Set_CheckBox(KS_UIModelDraw* node, uint32_t id, bool check);
// Plain search. Sets the check of the target's check-box Button; true whenever found.
bool Model_Set_Check(KS_UIModelDraw* node, uint32_t id, bool check);
// Plain search. The check of the target's Button when it is a check box, else false.
bool Model_Get_Check(KS_UIModelDraw* node, uint32_t id);
// Plain search. "Child Choice" (and "Child Choice End") of the target's Choice unit; false
// without one.
bool Model_Choice(KS_UIModelDraw* node, uint32_t id, uint32_t choice);
bool Model_Choice_Range(KS_UIModelDraw* node, uint32_t id, uint32_t choice, uint32_t choiceEnd);
// Plain search: the target, or its model.
KS_UIModelDraw* Model_Find_Child(KS_UIModelDraw* node, uint32_t id);
KS_UIModel* Model_Find_Child_Model(KS_UIModelDraw* node, uint32_t id);
// Bounded search. The String unit's text (null: empty), then resolved again.
void Model_Set_Text(KS_UIModelDraw* node, uint32_t id, const char* text);
// Bounded search. A copy of the String unit's text, valid until the thread's next call; null
// without the unit.
const char* Model_Get_Text(KS_UIModelDraw* node, uint32_t id);
// Bounded search; id 0 acts on the node itself. Shows frame `frame` of the Texture unit; false
// without the unit or when there is no such frame.
bool Model_Change_Texture(KS_UIModelDraw* node, uint32_t id, uint32_t frame);
// Bounded search; id 0 acts on the node itself. Loads `file` into frame `frame`: true when the
// frame shows it (also when it named that file already); false without the unit, for a frame
// that does not exist or a file that does not load (the frame then holds no texture).
bool Model_Change_TextureFile(KS_UIModelDraw* node, uint32_t id, uint32_t frame, const char* file);
// The frame the node's Texture unit shows; 0 without one.
uint32_t Model_Get_Texture_ID(KS_UIModelDraw* node);
// Empties the node's Model Node items, then every child goes back to the node pool.
bool Model_Del_Child(KS_UIModelDraw* node);
// The node's own Model Node unit, else (bounded search) the target's.
KS_UI_Unit_Node* Model_Get_Unit_Node(KS_UIModelDraw* node, uint32_t id);
// The node's Model Node unit records the item, which then becomes the node's last child
// (leaving a former parent). An item already recorded, the node itself or an ancestor changes
// nothing.
void Model_Add_NodeItem(KS_UIModelDraw* node, KS_UIModelDraw* item);
// The Touch Pad's position to 0, 0; or moved by (dx, dy) and clamped as after a drag.
void Model_Init_TouchPad(KS_UIModelDraw* node);
void Model_Move_TouchPad(KS_UIModelDraw* node, float dx, float dy);
// Bounded search. The Color unit's R, G, B, A; a String unit lays its text out again.
void Model_Set_Color(KS_UIModelDraw* node, uint32_t id, float r, float g, float b, float a);
// Bounded search for the bar. Width := current / maximum of the parent's mesh width (the full
// width for a maximum of 0 or less); the bar keeps its height and depth.
void Model_ProgressBar(KS_UIModelDraw* node, uint32_t id, int32_t current, int32_t maximum);
// As Model_ProgressBar, at least `minimum` wide; a nine-slice bar below that width fades.
// A maximum or parent width of 0 or less gives width 0.
void Model_ProgressBar2(KS_UIModelDraw* node, uint32_t id, int32_t current, int32_t maximum, int32_t minimum);

}  // namespace ks::ui
