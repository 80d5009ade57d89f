// A unit's block written into a fresh document, and a unit read from a named block of a text, as
// the node reader positions it.
#pragma once
#include <string>

#include <gtest/gtest.h>

#include "file/KS_Json.h"
#include "ui/KS_UI_Unit.h"

namespace unittest {

inline std::string BlockText(ks::ui::KS_UI_Unit& unit)
{
    ks::file::KS_Json json;
    json.Create();
    unit.Save(&json);
    return json.GetJSONString();
}

inline void LoadBlock(ks::ui::KS_UI_Unit& unit, const std::string& text, const char* block)
{
    ks::file::KS_Json json;
    ASSERT_TRUE(json.ParseText(text.c_str()));
    ASSERT_TRUE(json.GotoBranch(block));
    unit.Load(&json);
}

}  // namespace unittest
