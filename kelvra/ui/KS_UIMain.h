// One UI per window: its project, script, event table, scene root and pointer state.
#pragma once
#include <cstdint>
#include <string>

#include "base/K_Object.h"
#include "ui/KS_Project.h"

namespace ks::ui {

class KS_JsonRef;
class KS_UIModelDraw;

class KS_UIMain : public ks::base::K_Object {
public:
    KS_UIMain();
    ~KS_UIMain() override;
    // The pool's reset.
    void Reset() override;

    // ---- Project, colours and strings -----------------------------------------------------

    // Without a project nothing. A given file becomes the project's "Color File"; then the
    // colour table loads the project's "Color File" unless it was loaded from that name already.
    void Init_ColorList(const char* file);
    // The project's "Color File" (absent without the key); without a project the colour table's
    // file name, absent while it has none.
    KS_ProjectText Get_Color_Filename() const;
    // Gives the table held back (by the path it was loaded from), then loads file: a name
    // without ".json" is a folder holding "string.json"; null: the project's "String File",
    // else "string.json". The path becomes the project's "String File". A loaded table gets
    // "string" / "ko" as its current branch and becomes the current string table.
    void Reload_String(const char* file);
    // Selects the language branch of the code, "en" when the table lacks it (logged), and makes
    // the table current. Shown texts change only with Update_UIString.
    void Set_Lang(const char* code);
    // Makes the table current and resolves every String unit of the tree again.
    void Update_UIString();
    // Reload_String, then Set_Lang with the user's language.
    void Init_StringData(const char* file);
    KS_JsonRef* Get_String() const { return m_StringTable; }
    // The project's "String File"; absent without a project or the key.
    KS_ProjectText Get_String_Filename() const;

    // Where Init_StringData takes the language code from: the user's default locale unless a
    // test stands in. The function gives false (and the empty code) when there is none.
    typedef bool (*LanguageCodeSource)(std::string& code);
    static void SetLanguageCodeSource(LanguageCodeSource source);

    KS_Project* m_Project;       // one reference in the project pool, or null
    KS_JsonRef* m_StringTable;   // one reference of the shared table, or null
    std::string m_StringTablePath;  // the name m_StringTable was loaded under
    KS_UIModelDraw* m_Root;      // the scene tree's root, or null

private:
    // Gives the string table back by the path it was loaded from (never by the project's
    // "String File", which any holder of the project may have rewritten since), and the project.
    void ReleaseStringTable();
    void ReleaseProject();
    // ---- End of project, colours and strings ----------------------------------------------
};

}  // namespace ks::ui
