// The String units as the IME editor sees them.
#include "ui/KS_UIIMEScene.h"

#include "ui/KS_UIEvent.h"
#include "ui/KS_UIModel.h"
#include "ui/KS_UIModelDraw.h"
#include "ui/KS_UI_Units.h"
#include "win32/KW32_IME.h"

namespace ks::ui {

namespace {

// A null unit, or one that is not a String unit, gives null here, so each accessor below reads
// false or empty, or does nothing, for such a unit.
KS_UI_Unit_String* StringUnit(KS_UI_Unit* unit) { return dynamic_cast<KS_UI_Unit_String*>(unit); }

}  // namespace

KS_UIIMEScene* KS_UIIMEScene::GetInstance()
{
    // The function-local static is built on the first call, and the language makes that one
    // construction even when first calls race.
    static KS_UIIMEScene s_Scene;
    return &s_Scene;
}

bool KS_UIIMEScene::IsStringUnit(KS_UI_Unit* unit) { return StringUnit(unit) != nullptr; }

bool KS_UIIMEScene::GetPassword(KS_UI_Unit* unit)
{
    KS_UI_Unit_String* text = StringUnit(unit);
    // Only a String unit with its password flag set reads as a password field.
    return text && text->Get_Password();
}

bool KS_UIIMEScene::GetMultiLine(KS_UI_Unit* unit)
{
    KS_UI_Unit_String* text = StringUnit(unit);
    return text && text->Get_MultiLine();
}

std::string KS_UIIMEScene::GetText(KS_UI_Unit* unit)
{
    KS_UI_Unit_String* text = StringUnit(unit);
    // The editor gets an empty string both for a non-String unit and for a String unit with no
    // text.
    return text ? text->Get_strText() : std::string();
}

void KS_UIIMEScene::SetText(KS_UI_Unit* unit, const std::string& utf8)
{
    if (KS_UI_Unit_String* text = StringUnit(unit))
        text->Set_strText(utf8.c_str());
}

void KS_UIIMEScene::SetCaret(KS_UI_Unit* unit, int32_t endChars, int32_t anchorChars)
{
    if (KS_UI_Unit_String* text = StringUnit(unit)) {
        // The caret and anchor are stored as given, with no check against the text's length here.
        text->m_EditCaret = endChars;
        text->m_EditAnchor = anchorChars;
    }
}

void KS_UIIMEScene::SetRenderString(KS_UI_Unit* unit)
{
    if (KS_UI_Unit_String* text = StringUnit(unit))
        text->SetRenderString();
}

int32_t KS_UIIMEScene::GetEventID(KS_UIModelDraw* node)
{
    // A null node reads as event id 0.
    return node ? static_cast<int32_t>(node->Get_EventID()) : 0;
}

void KS_UIIMEScene::PushGUITrigger(KS_UIModelDraw* node, const std::string& text, int32_t eventID, int32_t code)
{
    // The current table; the trigger keeps its own copy of the text.
    KS_UIEvent::Push_GUI_Event(nullptr, text, node, eventID, code);
}

KS_UI_Unit* KS_UIIMEScene::SetNodeEdit(KS_UIModelDraw* node, bool on, int32_t* candidateX, int32_t* candidateY)
{
    // The String unit is looked up through the node's model. A null node or model, or no String
    // unit, returns null and leaves both outputs unwritten.
    KS_UI_Unit_String* text = node && node->m_Model ? node->m_Model->Get<KS_UI_Unit_String>() : nullptr;
    if (!text)
        return nullptr;
    text->Set_WinEdit(on);
    // The box starts at zero. Index 0 gives the left edge and index 3 the bottom, and the cast
    // truncates, so 12.7 becomes 12. Either output pointer may be null.
    float box[4] = {};
    node->Get_Draw_Rect(box);
    if (candidateX)
        *candidateX = static_cast<int32_t>(box[0]);
    if (candidateY)
        *candidateY = static_cast<int32_t>(box[3]);
    return text;
}

void Install_IMEScene()
{
    // If there is no editor instance, nothing is installed. A repeat call sets the same scene
    // object again.
    if (ks::win32::KW32_IME* ime = ks::win32::KW32_IME::GetInstance())
        ime->SetScene(KS_UIIMEScene::GetInstance());
}

}  // namespace ks::ui
