// What the IME text editor edits: the String units of the scene. Installed on the editor with
// Install_IMEScene once the editor exists.
#pragma once
#include "win32/KI_IMEScene.h"

namespace ks::ui {

class KS_UIIMEScene : public ks::win32::KI_IMEScene {
public:
    // The one scene object, alive until the process ends.
    static KS_UIIMEScene* GetInstance();

    bool IsStringUnit(KS_UI_Unit* unit) override;
    bool GetPassword(KS_UI_Unit* unit) override;
    bool GetMultiLine(KS_UI_Unit* unit) override;
    // strText.
    std::string GetText(KS_UI_Unit* unit) override;
    void SetText(KS_UI_Unit* unit, const std::string& utf8) override;
    // The unit's edit caret and anchor (in characters).
    void SetCaret(KS_UI_Unit* unit, int32_t endChars, int32_t anchorChars) override;
    void SetRenderString(KS_UI_Unit* unit) override;
    int32_t GetEventID(KS_UIModelDraw* node) override;
    void PushGUITrigger(KS_UIModelDraw* node, const std::string& text, int32_t eventID, int32_t code) override;
    // Window_IME_Edit's String-unit step: the node's String unit gets WinEdit := on; the candidate
    // window goes to the left and bottom of the node's drawn box.
    KS_UI_Unit* SetNodeEdit(KS_UIModelDraw* node, bool on, int32_t* candidateX, int32_t* candidateY) override;
};

// Hands the scene to the editor (KW32_IME::SetScene).
void Install_IMEScene();

}  // namespace ks::ui
