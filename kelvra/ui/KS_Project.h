// A project file (".kpj"): what a UI context loads (window class, title, icons, view size, event
// table, scenes, script, string and colour tables), read from its JSON document on demand.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/K_Object.h"

namespace ks::file {
class KS_Json;
struct KSS_Branch;
}  // namespace ks::file

namespace ks::ui {

// A project text: absent (nullopt) or a text of its own, which no later setter of any holder of
// the shared project can change or free.
typedef std::optional<std::string> KS_ProjectText;

class KS_Project : public ks::base::K_Object {
public:
    KS_Project();
    ~KS_Project() override;
    // The pool's reset: Release.
    void Reset() override;

    // Reads path, with ".kpj" appended unless the path holds ".kpj" somewhere. WorkDir and name
    // come from a split at the last "/", else the last "\"; without one, WorkDir is empty and
    // the name is the path as given. False (no document) when the file cannot be read or parsed.
    bool Load(const char* path);
    // Writes the document with "Project Name" := name to path; null: WorkDir + "/" + name, or
    // without a WorkDir the name with ".kpj" as Load reads it. False without a document or when
    // the file could not be written.
    bool Save(const char* path);
    // Frees the document; WorkDir and name empty.
    void Release();

    std::string WorkDir() const { return m_WorkDir; }
    std::string Get_Name() const { return m_Name; }
    void Set_Name(const char* name) { m_Name = name ? name : ""; }

    // Numbers: 0 when missing, "null" or without a document.
    int32_t GetViewSize_W() const;
    int32_t GetViewSize_H() const;
    int32_t Get_Win_Icon() const;
    int32_t Get_Win_Icon_Small() const;
    void SetViewSize(int32_t w, int32_t h);

    // Texts. Every getter is absent without a document. "Scene File", "Windows Class Name" and
    // "Windows Name" read the empty text when missing or "null"; the four file names below them
    // are absent when the key is absent and the empty text when its value is "null".
    KS_ProjectText GetScene_Filename() const;
    KS_ProjectText Get_Win_Class() const;
    KS_ProjectText Get_Win_Name() const;
    KS_ProjectText GetEvent_Filename() const;
    KS_ProjectText Get_Lua_Filename() const;
    KS_ProjectText Get_String_Filename() const;
    KS_ProjectText Get_Color_Filename() const;

    // Setters make the document when there is none; a present member keeps its place and type.
    void SetScene_Filename(const char* name);
    void Set_Win_Class(const char* name);
    void Set_Win_Name(const char* name);
    void SetEvent_Filename(const char* name);
    void SetString_Filename(const char* name);
    void SetColor_Filename(const char* name);

    // Entry `index` of "Sub Scene File" when it is an array that long; index < 0: "Scene File".
    KS_ProjectText GetSubScene_Filename(int32_t index) const;
    // Entries of "Sub Scene File"; 0 when it is absent or not an array.
    int32_t GetSubScene_Count() const;
    // The index of the name in "Sub Scene File", appended (the array made) when absent; -1
    // without a document or when appending fails.
    int32_t SetSubScene_Filename(const char* name);
    // As GetSubScene_Filename, for "Sub Scene File" whether it is marked an array or not: the
    // entry at that position, never past the member count.
    KS_ProjectText Set_Current_Scene(int32_t index) const;

    ks::file::KS_Json* GetJson() const { return m_Json.get(); }

    std::unique_ptr<ks::file::KS_Json> m_Json;  // null when nothing is loaded or set
    std::string m_WorkDir;  // the loaded path's directory, without the trailing separator

private:
    ks::file::KSS_Branch* Root() const;
    // "Scene File" and its kind: the text, "" when missing or "null".
    KS_ProjectText PlainText(const char* key) const;
    // "Event File" and its kind: absent when the key is, "" when "null".
    KS_ProjectText OptionalText(const char* key) const;
    int32_t Number(const char* key) const;
    void SetText(const char* key, const char* text);
    // The "Sub Scene File" entry at position; with arrayOnly, only of a branch marked an array.
    KS_ProjectText SubScene(int32_t index, bool arrayOnly) const;
    ks::file::KSS_Branch* MakeRoot();
};

}  // namespace ks::ui
