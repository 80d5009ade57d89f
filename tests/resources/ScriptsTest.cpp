// The embedded scripts: each compiles, and the start of the flow (main_install.lua with its four
// required scripts) picks the first page, the folder and the language, and places the licence
// control, against stand-ins for the engine's script functions.
#include "ResourceTestUtil.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace {

// main_install.lua and the four scripts it requires; SetUp loads all five into each test's state.
const char* const kScripts[] = {"main_install.lua", "download.lua", "request_post.lua", "registry_windows.lua",
                                "type_url.lua"};

// Records what the scripts ask of the engine. "temp" holds the temporary values the program
// writes for the scripts, "registry" the uninstall entry of an earlier install.
const char* const kStandIns = R"lua(
calls = {}
temp = { IsUninstall = 0, ["URL TYPE"] = 0, ["Overlap EXE"] = 0, ["Default Install Dir"] = "D:\\" }
registry = { Directory = "E:\\Games\\Quor Games", AutoRun = 0, Version = 7 }
window_title = "DORVA Launcher Install"
shown, page, shows, lang, ui_updates, strings_loaded = nil, nil, {}, nil, 0, nil

function IS_TOOL() return false end
local strings = {}
function strings:GetCurrentBranch() return "branch:" .. lang end
function strings:Get_char(key, branch) return key .. " of " .. branch end
local ui = {}
function ui:Get_String() return strings_loaded end
function ui:Reload_String(name) strings_loaded = strings; calls[#calls + 1] = "Reload_String " .. name end
function ui:Set_Lang(code) lang = code end
function ui:Update_UIString() ui_updates = ui_updates + 1 end
function ui:Get_RootUI() return "root" end
local window = {}
function window:Get_UIMain() return ui end
function window:SetShow(on) shown = on end
function window:GetHwnd() return "hwnd" end
function Find_Window(title) if title == window_title then return window end end
function Get_WinUtil() return { GetInstance = function() return "instance" end } end
function WinUtil_Is_Win64() return true end
function WinUtil_Windows_Version(major, minor) return major == 10 end
function System_UserLanguage() return "ko" end
function File_Log(text) calls[#calls + 1] = text end
saved = {}
local userdata = {}
function userdata:GetTemp_Int(key) return temp[key] or 0 end
function userdata:GetTemp_String(key) return temp[key] end
function userdata:Set_Int(key, value) saved[key] = value end
function Get_UserData() return userdata end
function Model_Choice(root, id, n) if root == "root" and id == 2000 then page = n end return true end
function Model_Set_Show(root, id, on) shows[id] = on end
local area = {}
function area:Get_Draw_Rect_Left() return 40 end
function area:Get_Draw_Rect_Right() return 620 end
function area:Get_Draw_Rect_Top() return 200 end
function area:Get_Draw_Rect_Bottom() return 460 end
function Model_Find_Child(root, id) if id == 2015 then return area end end
edits = {}
function Make_RichEdit()
    local edit = { log = {} }
    local function texts(...)
        local parts = {}
        for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
        return parts
    end
    local function record(name)
        return function(self, ...) self.log[#self.log + 1] = name .. " " .. table.concat(texts(...), ",") end
    end
    function edit:Init(...) self.rect = texts(...) end
    edit.Init_RichEdit, edit.Init_Color, edit.Create = record("Init_RichEdit"), record("Init_Color"), record("Create")
    function edit:Set_TextUTF8(text) self.text = text end
    function edit:Set_ReadOnly(on) self.read_only = on end
    function edit:SetShow(on) self.shown = on end
    edits[#edits + 1] = edit
    return edit
end
function Make_Registry()
    local reg = {}
    function reg:Create_AppInfo(machine, path, wow64)
        self.key = tostring(machine) .. " " .. path .. " " .. tostring(wow64)
    end
    function reg:Read_Reg() self.read = true return true end
    function reg:Get_Value_DataString(name) if type(registry[name]) == "string" then return registry[name] end end
    function reg:Get_Value_DataInt(name) if type(registry[name]) == "number" then return registry[name] end return 0 end
    registry_object = reg
    return reg
end
function Del_Registry(reg) reg.deleted = true end
)lua";

class Scripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        // The global table embedded maps "script/<name>" to that file's bytes, the same name the
        // replacement require is given.
        lua_newtable(L);
        for (const char* name : kScripts) {
            const std::string source = EmbeddedBytes(name);
            lua_pushlstring(L, source.data(), source.size());
            lua_setfield(L, -2, (std::string("script/") + name).c_str());
        }
        lua_setglobal(L, "embedded");
        ASSERT_EQ(Run(kStandIns), "");
        // The program's module loader: "script/x.lua" is the embedded file x.lua, run once.
        ASSERT_EQ(Run("function require(name)\n"
                      "    if package.loaded[name] then return package.loaded[name] end\n"
                      "    local chunk = assert(loadstring(assert(embedded[name], name), name))\n"
                      "    package.loaded[name] = chunk(name) or true\n"
                      "end"),
                  "");
    }
    // Closing the state after each test also frees everything the scripts made.
    void TearDown() override { lua_close(L); }

    // Runs a chunk; the error text, or "".
    std::string Run(const std::string& code)
    {
        // Either failure leaves the error message on top of the stack, where it is read and
        // popped.
        if (luaL_loadbuffer(L, code.data(), code.size(), "test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return error;
        }
        return "";
    }
    // The value of a Lua expression as text.
    std::string Eval(const std::string& expression)
    {
        // tostring turns nil into "nil" and booleans into "true" or "false", so every value
        // compares as text. An error comes back marked "<error: ...>" so that a failed expectation
        // shows it.
        const std::string error = Run("result = tostring(" + expression + ")");
        if (!error.empty())
            return "<error: " + error + ">";
        // Run left the text in the global result, which is read back here.
        lua_getglobal(L, "result");
        std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }
    // Each Lua expression against its value as text.
    void ExpectValues(std::initializer_list<std::pair<const char*, const char*>> cases)
    {
        for (const auto& [expression, value] : cases)
            EXPECT_EQ(Eval(expression), value) << expression;
    }
    // Loads the main script and runs the first update of the root node.
    std::string Start()
    {
        // Runs the script once through require, then calls main_bg_Update, the root node's first
        // Lua function in the scene, with nil for all three arguments.
        return Run("require('script/main_install.lua')\nmain_install:main_bg_Update(nil, nil, nil)");
    }

    lua_State* L = nullptr;
};

TEST_F(Scripts, EachCompiles)
{
    for (const char* name : kScripts) {
        const std::string source = EmbeddedBytes(name);
        EXPECT_EQ(luaL_loadbuffer(L, source.data(), source.size(), name), 0)
            << name << ": " << (lua_isstring(L, -1) ? lua_tostring(L, -1) : "");
        // The load pushes either the chunk or the error message, so one pop balances both cases.
        lua_pop(L, 1);
    }
}

// Requiring the main script alone sets the globals and table fields below before any update runs.
TEST_F(Scripts, MainScriptLoadsItsFourScriptsAndItsTables)
{
    ASSERT_EQ(Run("require('script/main_install.lua')"), "");
    ExpectValues({
        {"MAIN_PAGE_INSTALL_AGREE", "1"},
        {"MAIN_PAGE_INSTALL_PROGRESSS", "3"},
        {"MAIN_PAGE_FILESAVE_ERROR", "7"},
        {"DORVA_PATCHADDR", "patchAddr"},
        {"DORVA_LANGUAGE", "User Language"},
        {"SERVER_TYPE_LIVE", "5"},
        {"SERVER_TYPE_CBT", "4"},
        {"LAUNCHER_VERSION", "api/launcher/version/getInfo"},
        {"main_install.isInit", "false"},
        {"main_install.m_Page", "0"},
        {"main_install.m_Dir", "c:\\Quor Games"},
        {"main_install.m_RequireSize", "300MB"},
        {"main_install.m_Install_Size", "300"},
        {"main_install.m_AutoRun", "1"},
        {"main_install.Launcher_Dir", "\\Launcher"},
        {"main_install.NODE_PAGE", "2000"},
        {"main_install.NODE_LICENSE", "2015"},
        {"main_install.NODE_BETA", "2100"},
        {"request_post.HttpManager", "nil"},
        {"Download.DOWNLOAD_Step", "0"},
        {"Download.DL_Ver", "20072201"},
        {"Download.Current_Files", "cpatchlist.txt"},
        {"Download.New_Files", "patchlist.txt"},
        {"Download.isExit", "false"},
        {"registry_windows.m_Dir", ""},
        {"registry_windows.m_AutoRun", "0"},
    });
    // Unset addresses stay empty; set ones are https addresses ending in "/".
    for (const char* url : {"HALVEX_URL_ALPHA", "HALVEX_URL_BETA", "HALVEX_URL_QA", "HALVEX_URL_CBT", "HALVEX_URL"})
        EXPECT_EQ(Eval(std::string(url) + " == '' or (" + url + ":sub(1, 8) == 'https://' and " + url +
                       ":sub(-1) == '/')"),
                  "true")
            << url;
}

TEST_F(Scripts, FreshInstallShowsTheLicencePageInTheUsersLanguage)
{
    ASSERT_EQ(Start(), "");
    // m_Dir keeps the folder name of its default and takes the drive from temp's Default Install
    // Dir.
    ExpectValues({
        {"page", "1"},
        {"main_install.m_Page", "1"},
        {"shown", "true"},
        {"main_install.m_Show_License", "true"},
        {"main_install.m_Dir", "D:\\Quor Games"},
        {"main_install.Server_Type", "5"},
        {"saved.DORVA_SERVER_TYPE", "5"},
        {"shows[2100]", "false"},  // the beta badge is hidden
        {"lang", "ko"},
        {"ui_updates", "1"},
        {"calls[1]", "##################### Language_Code : ko"},
        {"calls[2]", "Reload_String string.json"},
        {"main_install.m_Win64", "true"},
        {"main_install.m_WinVer_10", "true"},
    });
    EXPECT_EQ(Eval("#edits"), "0") << "the licence control waits for the page's layout";

    // Later frames choose nothing again.
    ASSERT_EQ(Run("page = nil\nmain_install:main_bg_Update(nil, nil, nil)"), "");
    // Model_Choice would set page again, so nil here shows that the choice happens only on the
    // first update.
    EXPECT_EQ(Eval("page"), "nil");
}

// main_bg_Update_End makes one rich edit from the draw rectangle of the licence area, node 2015.
TEST_F(Scripts, LicenceControlIsMadeOnceOverTheLicenceArea)
{
    ASSERT_EQ(Start(), "");
    ASSERT_EQ(Run("main_install:main_bg_Update_End(nil, nil, nil)"), "");
    ExpectValues({
        {"#edits", "1"},
        {"main_install.m_Show_License", "false"},
        {"main_install.m_Edit_View", "true"},
        {"table.concat(edits[1].rect, ',')", ",0,0,40,200,580,260,true"},
        {"table.concat(edits[1].log, ' | ')",
         "Init_RichEdit MS Gothic | Init_Color 255,255,255,8,12,12 | Create hwnd,instance"},
        {"edits[1].text", "_LICENSE of branch:ko"},
        {"edits[1].read_only", "true"},
        {"edits[1].shown", "true"},
    });

    // Hiding and showing again only toggle the same control, and m_Edit_View follows it.
    ASSERT_EQ(Run("main_install:Show_License(false)"), "");
    EXPECT_EQ(Eval("edits[1].shown"), "false");
    EXPECT_EQ(Eval("main_install.m_Edit_View"), "false");
    ASSERT_EQ(Run("main_install:Show_License(true)"), "");
    EXPECT_EQ(Eval("#edits"), "1") << "shown again, not made again";
    EXPECT_EQ(Eval("edits[1].shown"), "true");
}

TEST_F(Scripts, RelocatedUninstallerReadsTheEarlierInstallAndShowsPage4)
{
    ASSERT_EQ(Run("temp.IsUninstall = 1"), "");
    ASSERT_EQ(Start(), "");
    ExpectValues({
        {"page", "4"},
        {"shown", "true"},
        {"main_install.m_Dir", "E:\\Games\\Quor Games"},
        {"main_install.Download_Ver", "7"},
        {"main_install.m_AutoRun", "0"},
        {"main_install.m_Show_License", "false"},
        {"registry_object.key", "true Microsoft\\Windows\\CurrentVersion\\Uninstall\\DORVA Launcher true"},
        {"registry_object.deleted", "true"},
        {"calls[3]", "IsUninstall Init 1 "},
    });
}

TEST_F(Scripts, MissingUninstallEntryLeavesAnEmptyFolder)
{
    ASSERT_EQ(Run("temp.IsUninstall = 1\nregistry = {}"), "");
    ASSERT_EQ(Start(), "");
    EXPECT_EQ(Eval("main_install.m_Dir"), "");
    EXPECT_EQ(Eval("main_install.Download_Ver"), "0");
}

TEST_F(Scripts, SecondInstanceShowsPage6WhateverTheMode)
{
    for (const char* mode : {"0", "1"}) {
        // Clearing package.loaded and main_install makes require run the scripts afresh in the
        // same state. Clearing page and shown keeps the first pass from satisfying the second.
        ASSERT_EQ(Run(std::string("package.loaded = {}\nmain_install = nil\npage, shown = nil, nil\n"
                                  "temp['Overlap EXE'] = 1\ntemp.IsUninstall = ") +
                      mode),
                  "");
        ASSERT_EQ(Start(), "") << mode;
        EXPECT_EQ(Eval("page"), "6") << mode;
        EXPECT_EQ(Eval("shown"), "true") << mode;
    }
}

// With no drive in temp, m_Dir is the bare folder name with no drive prefix.
TEST_F(Scripts, NoDefaultDriveGivesTheRelativeFolder)
{
    ASSERT_EQ(Run("temp['Default Install Dir'] = nil"), "");
    ASSERT_EQ(Start(), "");
    EXPECT_EQ(Eval("main_install.m_Dir"), "Quor Games");
}

// Find_Window returns nil for any other title, so the script still marks itself initialised but
// chooses no page, shows nothing and sets no language.
TEST_F(Scripts, WithoutTheWindowNothingIsShown)
{
    ASSERT_EQ(Run("window_title = 'another window'"), "");
    ASSERT_EQ(Start(), "");
    ExpectValues({
        {"main_install.isInit", "true"},
        {"page", "nil"},
        {"shown", "nil"},
        {"lang", "nil"},
    });
}

}  // namespace

namespace {

// The block of the scene node whose UI Event unit has this id, below branch; null when none has.
ks::file::KSS_Branch* NodeById(ks::file::KS_Json& scene, ks::file::KSS_Branch* branch, int id)
{
    // Searches depth-first over every member branch, units included, and the first match in
    // pre-order wins.
    for (const auto& member : branch->m_list) {
        ks::file::KSS_Branch* child = member.Child();
        if (!child)
            continue;
        ks::file::KSS_Branch* event = scene.FindBranch("UI Event", child);
        // A matching block must also have a Mesh unit, as every node that Add builds reads its
        // size from one.
        if (event && IntValue(scene, "Event ID", event) == id && scene.FindBranch("Mesh", child))
            return child;
        if (ks::file::KSS_Branch* found = NodeById(scene, child, id))
            return found;
    }
    return nullptr;
}

}  // namespace

// Model_Set_Color changes a node's Color unit and nothing else: every node that a script colours
// needs one. The run below reaches every Model_Set_Color call of the scripts (both free-space
// outcomes, the start-up box both ways), so a new call site without a run fails here too.
TEST_F(Scripts, EveryNodeTheScriptsColourHasAColourUnit)
{
    ASSERT_EQ(Start(), "");
    // Model_Set_Color is replaced so that it records each id and the file and line of its caller.
    // Level 2 of debug.getinfo is the script function making the call, and its source is the chunk
    // name the loader gave, such as script/main_install.lua. Both free-space values, 1000 and 0,
    // run OnAgree and both auto-run handlers.
    ASSERT_EQ(Run(R"lua(
coloured, sites = {}, {}
main_install.UI_Main.Reset_Touch = function() end
function Model_Set_Color(root, id, r, g, b, a)
    coloured[#coloured + 1] = id
    local caller = debug.getinfo(2, "Sl")
    sites[caller.source .. ":" .. caller.currentline] = true
end
function Model_Set_Text() end
function Model_Set_Check() end
function WinUtil_BackSlash_To_Slash(path) return (path:gsub("\\", "/")) end
function WinUtil_ConverterUTF8(text) return text end
function main_install:Send_Post() end
for _, free in ipairs({1000, 0}) do
    WinUtil_DiskFreeSpace_MB = function() return free end
    main_install:OnAgree()
    main_install:AutoRunUnCheck()
    main_install:AutoRunCheck()
end
)lua"),
              "");

    // Each source line that calls Model_Set_Color, other than lines containing "function", must
    // have been reached above. getline counts from 1 as Lua's currentline does, so a key looks
    // like script/main_install.lua:42.
    for (const char* name : kScripts) {
        std::istringstream source(EmbeddedBytes(name));
        std::string line;
        for (int number = 1; std::getline(source, line); ++number)
            if (line.find("Model_Set_Color(") != std::string::npos && line.find("function") == std::string::npos) {
                EXPECT_EQ(Eval("sites['script/" + std::string(name) + ":" + std::to_string(number) + "']"), "true")
                    << name << ":" << number << " is not reached here";
            }
    }

    ks::file::KS_Json scene;
    ASSERT_TRUE(LoadEmbeddedJson(scene, "main_install.kss"));
    std::set<int> ids;
    // Reads coloured one index at a time until Eval yields "nil", and the set drops repeats of the
    // same id.
    for (int i = 1; Eval("coloured[" + std::to_string(i) + "]") != "nil"; ++i)
        ids.insert(std::stoi(Eval("coloured[" + std::to_string(i) + "]")));
    // Exactly these three nodes are coloured across both runs.
    EXPECT_EQ(ids, (std::set<int>{2011, 2012, 2018}));
    for (int id : ids) {
        // Each must be a scene node in the scene file and carry a Color unit, the unit that
        // Model_Set_Color changes.
        ks::file::KSS_Branch* node = NodeById(scene, scene.GetRoot(), id);
        ASSERT_NE(node, nullptr) << id;
        EXPECT_NE(scene.FindBranch("Color", node), nullptr) << "node " << id << " has no Color unit";
    }
}
