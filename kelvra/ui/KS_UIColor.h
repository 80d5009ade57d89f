// The process-wide colour table: colour ids of scenes mapped to RGBA, read from "color.json".
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "base/Singleton.h"
#include "math/KSS_Matrix4.h"

namespace ks::ui {

class KS_UIColor : public ks::base::Singleton<KS_UIColor> {
public:
    KS_UIColor();
    ~KS_UIColor() override;

    // Reads the "UI Color" entries of file (null: "color.json"), R, G, B, A from 0-255 to 0-1,
    // unclamped; the first entry of an id wins. The table's file name becomes the name only when
    // the file was read, so a failed load is tried again by the next Init_ColorList. A reload
    // rewrites entries in place and frees none: ids the file no longer has read as absent.
    void Load(const char* file);
    // Writes the table in ascending id order (components x 255, truncated) to file, or to
    // "color.json" when file is null.
    void Save(const char* file);
    // The RGBA of the id, or null. The pointer stays valid for the life of the table; a reload
    // changes the values it points to.
    ks::math::KSS_Vector4* Get_Data(uint32_t id);

    const std::string& Get_FileName() const { return m_FileName; }

private:
    struct Entry {
        ks::math::KSS_Vector4 m_RGBA;
        bool m_Present;
    };

    std::map<int32_t, Entry> m_Colors;
    std::string m_FileName;  // the name last loaded; empty at first
};

// The table, made on first use.
KS_UIColor* Get_UIColor();

}  // namespace ks::ui
