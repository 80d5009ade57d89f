// Handles on engine objects that a script is handed but does not own, kept past the object: the
// parameter block a Lua unit hands its hooks (it goes with the unit), a GUI window (it goes when
// it quits). Once the object has gone the handle raises the object error, and an object made
// since at the same address is neither read nor written through it.
#include "HostTestUtil.h"
#include "script/KS_ScriptManager.h"
#include "script/LuaTinker.h"
#include "ui/KS_GUI_Window.h"
#include "ui/KS_UI_Lua_Param.h"
#include "ui/KS_UI_Unit_Lua.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ks::script;
using host_test::Eval;
using ks::ui::KS_UI_Lua_Param;
using ks::ui::KS_UI_Unit_Lua;
using ks::win32::K_Windows;
using ks::win32::KS_GUI_Window;

namespace {

const char kRefused[] = "error: no class at first argument. (forgot ':' expression ?)";

// The hook keeps the block it is handed.
const char kHook[] = "Hook = {}\n"
                     "function Hook.Keep(self, first, node, block) kept = block end\n";

// A script context running kHook.
class EngineHandle : public ::testing::Test {
protected:
    void SetUp() override
    {
        script = manager.Load(folder.Write("hook.lua", kHook).c_str(), nullptr);
        ASSERT_EQ(script->GetRunResult(), KS_ScriptRun::Completed);
    }
    void TearDown() override
    {
        if (script)
            manager.Release(script);
    }

    host_test::ScratchFolder folder;
    KS_ScriptManager manager;
    KS_Script* script = nullptr;
};

TEST_F(EngineHandle, ParamBlockRefusedOnceItHasGone)
{
    // How the block goes: with its Lua unit, or on its own.
    const struct {
        const char* way;
        bool inUnit;
    } cases[] = {{"the Lua unit deleted", true}, {"the block deleted", false}};
    for (const auto& c : cases) {
        auto unit = std::make_unique<KS_UI_Unit_Lua>();
        auto own = std::make_unique<KS_UI_Lua_Param>();
        KS_UI_Lua_Param* block = c.inUnit ? &unit->m_Param : own.get();
        block->Set_Int(0, 11);
        script->Call_Param("Hook", "Keep", nullptr, nullptr, block);
        EXPECT_EQ(Eval(script, "return kept:Get_Int(0)"), "11") << c.way;
        EXPECT_EQ(Eval(script, "kept:Set_Int(1, 12) return 1"), "1") << c.way;
        EXPECT_EQ(block->Get_Int(1), 12) << c.way;
        if (c.inUnit)
            unit.reset();
        else
            own.reset();
        // Likely at the old address: a new block of a new unit.
        auto after = std::make_unique<KS_UI_Unit_Lua>();
        auto afterOwn = std::make_unique<KS_UI_Lua_Param>();
        KS_UI_Lua_Param* present = c.inUnit ? &after->m_Param : afterOwn.get();
        present->Set_Int(0, 21);
        EXPECT_EQ(Eval(script, "return kept:Get_Int(0)"), kRefused) << c.way;
        EXPECT_EQ(Eval(script, "kept:Set_Int(0, 99)"), kRefused) << c.way;
        EXPECT_EQ(Eval(script, "kept:Clear()"), kRefused) << c.way;
        EXPECT_EQ(Eval(script, "kept:Set_Buffer(0, kept)"), kRefused) << c.way;
        EXPECT_EQ(present->Get_Int(0), 21) << c.way;
        // The present block answers through its own handle.
        script->Call_Param("Hook", "Keep", nullptr, nullptr, present);
        EXPECT_EQ(Eval(script, "return kept:Get_Int(0)"), "21") << c.way;
    }
}

// A copy of a unit's block is a block of its own: a handle on it answers while the copy lives,
// the original gone, and is refused once the copy has gone, whatever block takes its place.
TEST_F(EngineHandle, ParamBlockCopyIsABlockOfItsOwn)
{
    auto original = std::make_unique<KS_UI_Lua_Param>();
    original->Set_Int(3, 5);
    auto copy = std::make_unique<KS_UI_Lua_Param>(*original);
    script->Call_Param("Hook", "Keep", nullptr, nullptr, copy.get());
    original.reset();
    EXPECT_EQ(Eval(script, "return kept:Get_Int(3)"), "5");
    EXPECT_EQ(Eval(script, "kept:Set_Int(3, 6) return 1"), "1");
    EXPECT_EQ(copy->Get_Int(3), 6);
    copy.reset();
    // Likely at the copy's address: a new block, and a copy of it.
    auto present = std::make_unique<KS_UI_Lua_Param>();
    present->Set_Int(3, 21);
    auto presentCopy = std::make_unique<KS_UI_Lua_Param>(*present);
    EXPECT_EQ(Eval(script, "return kept:Get_Int(3)"), kRefused);
    EXPECT_EQ(Eval(script, "kept:Set_Int(3, 99)"), kRefused);
    EXPECT_EQ(Eval(script, "kept:Clear()"), kRefused);
    EXPECT_EQ(present->Get_Int(3), 21);
    EXPECT_EQ(presentCopy->Get_Int(3), 21);
}

TEST_F(EngineHandle, WindowRefusedOnceItHasGone)
{
    KS_GUI_Window* window = K_Windows::New<KS_GUI_Window>();
    ASSERT_NE(window, nullptr);
    {
        // As Find_Window hands it out.
        KS_Script::Scope hold(script);
        lua_tinker::push_ptr(script->GetState(), window);
        lua_setglobal(script->GetState(), "kept");
    }
    EXPECT_EQ(Eval(script, "return kept:GetShow()"), "false");
    EXPECT_EQ(Eval(script, "kept:SetExit() return 1"), "1");
    ASSERT_TRUE(window->IsQuit());
    // As the main loop deletes a window that quit; the next window likely takes its memory.
    K_Windows::Delete(window);
    KS_GUI_Window* present = K_Windows::New<KS_GUI_Window>();
    ASSERT_NE(present, nullptr);
    const uint32_t style = present->GetStyle();
    EXPECT_EQ(Eval(script, "return kept:GetShow()"), kRefused);
    EXPECT_EQ(Eval(script, "kept:SetExit()"), kRefused);
    EXPECT_EQ(Eval(script, "kept:SetStyle(1)"), kRefused);
    EXPECT_EQ(Eval(script, "return kept:Get_UIMain()"), kRefused);
    EXPECT_FALSE(present->IsQuit());
    EXPECT_EQ(present->GetStyle(), style);
    K_Windows::Delete(present);
}

}  // namespace
