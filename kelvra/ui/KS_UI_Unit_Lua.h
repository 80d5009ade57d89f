// Unit kind 18, block "Lua": functions of a script class run around the node's update,
// instead of it, after its gestures or for GUI triggers.
#pragma once
#include <cstdint>
#include <string>

#include "ui/KS_UI_Lua_Param.h"
#include "ui/KS_UI_Unit.h"

namespace ks::ui {

class KS_UIModelDraw;

class KS_UI_Unit_Lua : public KS_UI_Unit {
public:
    static constexpr int32_t kKind = UNIT_LUA;

    // When the tree calls the unit's functions, and the "Lua Type" each moment answers to.
    enum Moment : int32_t {
        BEFORE_UPDATE,   // type 3: Function1 before the node's update (elapsed in int slot 0)
        AFTER_UPDATE,    // type 3: Function2 after the node and its children (elapsed again)
        REPLACE_UPDATE,  // type 1: Function2 instead of the node's update (elapsed in int slot 0)
        DRAW,            // type 1: Function1 instead of drawing the node and its children
        GESTURE,         // type 2: Function1 with the block zeroed, after the node's gestures,
                         // its selection and its scene build
    };

    KS_UI_Unit_Lua() : KS_UI_Unit(kKind) {}
    ~KS_UI_Unit_Lua() override;

    void Save(ks::file::KS_Json* json) override;
    void Load(ks::file::KS_Json* json) override;
    // Count, Lua Type and the three names; not the parameter block.
    void Copy(KS_UI_Unit* destination) override;

    // The one caller of the hooks: when the node's Lua unit has the moment's type and the
    // current script is set, Class:Function(first, node, block) through the script's
    // Call_Param (a null first passes the node in its place). Types 1 and 3 need a Class Name
    // and the function's name, type 2 leaves a missing name to the script. True when a
    // function was called.
    static bool Call_Param(KS_UIModelDraw* node, Moment moment, KS_UIModelDraw* first, uint64_t elapsed = 0);

    int32_t m_LuaType = 0;  // 0 none, 1 replace, 2 gesture, 3 around the update, 4 GUI
    std::string m_ClassName;
    std::string m_Function1Name;
    std::string m_Function2Name;
    KS_UI_Lua_Param m_Param;
};

}  // namespace ks::ui
