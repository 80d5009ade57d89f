// What the IME text editor needs of the scene above this module: the String unit it edits
// (text, flags, caret fields, re-resolution) and the UI event queue it reports edits to. The UI
// implements it and hands it to the editor (KW32_IME::SetScene).
#pragma once
#include <cstdint>
#include <string>

namespace ks::ui {
class KS_UI_Unit;
class KS_UIModelDraw;
}  // namespace ks::ui

namespace ks::win32 {

class KI_IMEScene {
public:
    virtual ~KI_IMEScene() = default;

    // True for a String unit; the editor refuses every other kind.
    virtual bool IsStringUnit(ks::ui::KS_UI_Unit* unit) = 0;
    // The fields below are asked of String units only.
    virtual bool GetPassword(ks::ui::KS_UI_Unit* unit) = 0;
    virtual bool GetMultiLine(ks::ui::KS_UI_Unit* unit) = 0;
    // The unit's text (UTF-8) and its replacement.
    virtual std::string GetText(ks::ui::KS_UI_Unit* unit) = 0;
    virtual void SetText(ks::ui::KS_UI_Unit* unit, const std::string& utf8) = 0;
    // The two caret positions the unit draws: characters up to the selection end and before the
    // selection anchor.
    virtual void SetCaret(ks::ui::KS_UI_Unit* unit, int32_t endChars, int32_t anchorChars) = 0;
    virtual void SetRenderString(ks::ui::KS_UI_Unit* unit) = 0;

    // The id of the node's Event unit, 0 when it has none.
    virtual int32_t GetEventID(ks::ui::KS_UIModelDraw* node) = 0;
    // Queues a GUI trigger on the current event table: the node, the edit text (code page 949;
    // the queue keeps its own copy, since the editor goes on changing its buffer), the node's
    // Event-unit id and the edit code.
    virtual void PushGUITrigger(ks::ui::KS_UIModelDraw* node, const std::string& text,
                                int32_t eventID, int32_t code) = 0;

    // The node's String unit with its edit flag set to `on`, and where the candidate window
    // goes (left, bottom of the node's drawn rectangle); null when the node has no String unit.
    virtual ks::ui::KS_UI_Unit* SetNodeEdit(ks::ui::KS_UIModelDraw* node, bool on,
                                            int32_t* candidateX, int32_t* candidateY) = 0;
};

}  // namespace ks::win32
