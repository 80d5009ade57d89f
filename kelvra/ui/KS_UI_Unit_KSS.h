// Unit kind 10, block "KSS": scene files loaded as extra children of the node.
#pragma once
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UIModelDraw;

class KS_UI_Unit_KSS : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_KSS;

    KS_UI_Unit_KSS();
    ~KS_UI_Unit_KSS() override;

    // Appends the name unless listed; Count follows the list. Returns Count.
    int32_t Insert(const char* file);
    // Removes file i (not its loaded node) when i is below Count. Returns Count.
    int32_t Remove(int32_t i);
    void ReSize();
    // File i, or null when i is not below Count.
    const char* GetFilename(int32_t i) const;
    // The node loaded for file i, or null.
    KS_UIModelDraw* Get_Draw(int32_t i) const;
    // Records the node as loaded for file i; false when i is not below Count.
    bool Set_Draw(int32_t i, KS_UIModelDraw* node);
    void Del_Draw(int32_t i);
    // The node loaded for the file, or null.
    KS_UIModelDraw* Get_Loaded(const std::string& file) const;
    // Records the node as loaded for the file, replacing an earlier one.
    void Set_Loaded(const std::string& file, KS_UIModelDraw* node);
    // Whether a node (even a null one) is recorded for the file.
    bool Has_Loaded(const std::string& file) const { return m_Loaded.count(file) != 0; }
    void Del_Loaded(const std::string& file);

    // Whether the node is one this unit loaded (lookups by event id do not enter those).
    bool IsLoadedNode(const KS_UIModelDraw* node) const;
    // Forgets the node wherever it is recorded (it left the unit's node or went to the pool).
    void Forget(const KS_UIModelDraw* node);
    // Every KSS unit forgets the node.
    static void Forget_All(const KS_UIModelDraw* node);

    void Save(ks::file::KS_Json* json) override;
    void Load(ks::file::KS_Json* json) override;
    void Copy(KS_UI_Unit* destination) override;

    std::vector<std::string> m_Files;  // no duplicates; Count equals its length
    // The node loaded for each file: children of the unit's node, owned by the node pool. Changed
    // only through the methods.
    std::map<std::string, KS_UIModelDraw*> m_Loaded;

private:
    void Clear_Loaded();

    // The files of each node in m_Loaded: a node is looked up, not searched for.
    std::unordered_map<const KS_UIModelDraw*, std::vector<std::string>> m_FilesOf;
};

}  // namespace ks::ui
