// Unit kind 18, block "Lua": functions of a script class run around the node's update,
// instead of it, after its gestures or for GUI triggers.
#pragma once
#include <cstdint>
#include <string>

#include "ui/KS_UI_Lua_Param.h"
#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UI_Unit_Lua : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_LUA;

    KS_UI_Unit_Lua() : KS_UI_Unit(kKind) {}

    int32_t m_LuaType = 0;  // 0 none, 1 replace, 2 gesture, 3 around the update, 4 GUI
    std::string m_ClassName;
    std::string m_Function1Name;
    std::string m_Function2Name;
    KS_UI_Lua_Param m_Param;
};

}  // namespace ks::ui
