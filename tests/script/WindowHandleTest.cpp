// A GUI window a script found: the window goes when it quits (the main loop deletes it) while
// the script may keep its handle. The handle then raises the object error, and a window made
// since at the same address is neither read nor changed through it.
#include "HostTestUtil.h"
#include "script/KS_ScriptManager.h"
#include "script/LuaTinker.h"
#include "ui/KS_GUI_Window.h"

#include <gtest/gtest.h>

using namespace ks::script;
using host_test::Eval;
using ks::win32::K_Windows;
using ks::win32::KS_GUI_Window;

namespace {

const char kRefused[] = "error: no class at first argument. (forgot ':' expression ?)";

TEST(WindowHandle, RefusedOnceTheWindowHasGone)
{
    host_test::ScratchFolder folder;
    KS_ScriptManager manager;
    KS_Script* script = manager.Load(folder.Write("window.lua", "x = 1").c_str(), nullptr);
    ASSERT_EQ(script->GetRunResult(), KS_ScriptRun::Completed);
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
    manager.Release(script);
}

}  // namespace
