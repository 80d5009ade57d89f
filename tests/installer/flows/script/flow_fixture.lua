-- The installer's own scripts as the program runs them, against recorders for what is not
-- theirs to test here: the window, the UI scene, the rich edit control, the registry and the
-- programs they start. HTTP (the fixture server with its test CA), files, links and user data
-- are real. Each test gets a folder of its own under the scratch folder (the first argument);
-- its server files lie in a folder of the same name under the served folder.
local fixture = {}
local net = arg.net
local mainThread = thread_id()

-- A Linux path as Windows programs see it under Wine.
local function windows_path(path)
    if path:sub(1, 1) == '/' then return 'Z:' .. path end
    return path
end

fixture.scratch = windows_path(arg[1])
fixture.served = windows_path(net.files)

-- Whole-file reads and writes of the core API tests; a write makes the file's folder first.
local scratch = require('script.scratch')
fixture.read = scratch.read
function fixture.write(path, bytes)
    File_MakeDir(File_GetDirectory(path))
    return scratch.write(path, bytes)
end

function fixture.exists(path)
    return File_IsFileExist(path) or File_IsDirExist(path)
end

-- <scratch>/<name>, made.
function fixture.folder(name)
    local folder = fixture.scratch .. '/' .. name
    assert(File_MakeDir(folder), 'cannot make ' .. folder)
    return folder
end

-- Recorders ------------------------------------------------------------------------------------

local state
local function reset_state()
    state = {
        nodes = {},            -- id -> {choice, show, text, check, color, bar}
        shown = nil,           -- the window's last SetShow
        shows = {},            -- every SetShow: {on, main thread}
        exit = false,
        posts = {},            -- Post_Message: "msg,a,b"
        touches = 0,
        executed = {},         -- WinUtil_Execute: "file|parameters"
        edits = {},
        progress = {},         -- DownLoad_Dorva_Update: "count/max"
        registry = {},         -- key -> {value name -> value}
        schemes = {},          -- scheme -> exe
        keys = {},             -- every key a registry object was made on
    }
end
reset_state()
fixture.state = function() return state end

local function node(id)
    state.nodes[id] = state.nodes[id] or {}
    return state.nodes[id]
end
function fixture.node(id) return node(id) end
function fixture.page() return node(2000).choice end

local root = {name = 'root'}
local strings = {}
function strings:GetCurrentBranch() return 'en' end
function strings:Get_char(key, branch) return key end
local strings_loaded = nil

local ui = {}
function ui:Get_RootUI() return root end
function ui:Get_String() return strings_loaded end
function ui:Reload_String(name) strings_loaded = strings end
function ui:Set_Lang(code) end
function ui:Update_UIString() end
function ui:Reset_Touch(on) state.touches = state.touches + 1 end
function ui:Get_Script() return this_script end

local window = {}
function window:Get_UIMain() return ui end
function window:SetShow(on)
    state.shown = on
    state.shows[#state.shows + 1] = {on = on, main = thread_id() == mainThread}
end
function window:SetExit() state.exit = true end
function window:Post_Message(message, a, b) state.posts[#state.posts + 1] = message .. ',' .. a .. ',' .. b end
function window:GetHwnd() return nil end
function window:GUI_Title_Click() end
function window:GUI_Window_Min() end

function Find_Window(title)
    if title == 'DORVA Launcher Install' then return window end
end
function System_UserLanguage() return 'en' end
function Model_Choice(r, id, n) node(id).choice = n return true end
function Model_Set_Show(r, id, on) node(id).show = on end
function Model_Set_Text(r, id, text) node(id).text = text end
function Model_Set_Check(r, id, on) node(id).check = on end
function Model_Set_Color(r, id, red, green, blue, alpha) node(id).color = {red, green, blue, alpha} end
function Model_ProgressBar(r, id, current, maximum) node(id).bar = current .. '/' .. maximum end
function Model_Find_Child(r, id) return nil end
function Make_RichEdit()
    local edit = {}
    local function nothing() end
    edit.Init_RichEdit, edit.Init, edit.Init_Color, edit.Create = nothing, nothing, nothing, nothing
    edit.Set_TextUTF8, edit.Set_ReadOnly = nothing, nothing
    function edit:SetShow(on) self.shown = on end
    state.edits[#state.edits + 1] = edit
    return edit
end
function WinUtil_Execute(file, parameters) state.executed[#state.executed + 1] = file .. '|' .. parameters end

-- The registry: keys by their full path under HKEY_LOCAL_MACHINE, as the writer would open them.
local registry = {}
registry.__index = registry
function Make_Registry() return setmetatable({queue = {}, read = {}}, registry) end
function Del_Registry(reg) end
function registry:Create_AppInfo(machine, key, win64)
    self.key = (machine and 'HKLM\\' or 'HKCU\\') .. (win64 and 'SOFTWARE\\WOW6432Node\\' or 'SOFTWARE\\') .. key
    state.keys[#state.keys + 1] = self.key
    return true
end
function registry:Create_Scheme(name) self.scheme = name return true end
function registry:Set_Install_Info(name, icon, uninstall)
    self.queue.DisplayName, self.queue.DisplayIcon, self.queue.UninstallString = name, icon, uninstall
    return true
end
function registry:Add_Value_String(name, text) self.queue[name] = text end
function registry:Add_Value_Int(name, value) self.queue[name] = value end
function registry:Write_Reg()
    local values = state.registry[self.key] or {}
    for name, value in pairs(self.queue) do values[name] = value end
    state.registry[self.key] = values
    return true
end
function registry:Read_Reg()
    self.read = state.registry[self.key] or {}
    return state.registry[self.key] ~= nil
end
function registry:Is_Reg() return state.registry[self.key] ~= nil end
function registry:Del_Reg()
    local found = state.registry[self.key] ~= nil
    state.registry[self.key] = nil
    return found
end
function registry:Get_Value_DataString(name)
    local value = self.read[name]
    return type(value) == 'string' and value or nil
end
function registry:Get_Value_DataInt(name)
    local value = self.read[name]
    return type(value) == 'number' and value or 0
end
function registry:Reg_SetValue_String(name, text)
    state.registry[self.key] = state.registry[self.key] or {}
    state.registry[self.key][name] = text
    return true
end
function registry:Reg_DelValue(name)
    local values = state.registry[self.key]
    if values == nil or values[name] == nil then return false end
    values[name] = nil
    return true
end
function registry:Write_Scheme(exe) state.schemes[self.scheme] = exe return true end
function registry:Del_Scheme() state.schemes[self.scheme] = nil return true end

fixture.UNINSTALL = 'HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DORVA Launcher'
fixture.RUN = 'HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run'

-- The server ----------------------------------------------------------------------------------

-- A patch tree served at <trusted>/file/<name>/: the version answer, and under "patch/" the files
-- with their list (name, CRC-32, size; in the given order). files: {{name, bytes}...}.
-- options: patchAddr (default the tree's patch folder), clientVersion (default 7), list (the list
-- text instead of the one made from the files), extra (lines added to that list), answer (the
-- version answer's text).
function fixture.tree(name, files, options)
    options = options or {}
    local folder = fixture.served .. '/' .. name
    local base = net.trusted .. 'file/' .. name .. '/'
    local lines = {}
    for _, f in ipairs(files) do
        local path = fixture.write(folder .. '/patch/' .. f[1], f[2])
        lines[#lines + 1] = string.format('%s\t%08X\t%d\n', f[1], Get_File_CRC(path), #f[2])
    end
    fixture.write(folder .. '/patch/patchlist.txt', options.list or table.concat(lines) .. (options.extra or ''))
    local patchAddr = options.patchAddr or base .. 'patch/'
    local answer = options.answer or string.format('{"patchAddr": "%s", "clientVersion": %d}', patchAddr,
                                                   options.clientVersion or 7)
    fixture.write(folder .. '/api/launcher/version/getInfo', answer)
    return base
end

-- Requests the server saw since the mark: "METHOD path".
function fixture.mark()
    return tonumber(net.control('/_log'):match('"count": (%d+)'))
end
function fixture.requests(mark, prefix)
    local seen = {}
    for method, path in net.control('/_log?since=' .. mark):gmatch('"method": "([^"]*)", "path": "([^"]*)"') do
        if prefix == nil or path:find(prefix, 1, true) then seen[#seen + 1] = method .. ' ' .. path end
    end
    return seen
end

-- The scripts ---------------------------------------------------------------------------------

local scripts = {'script/main_install.lua', 'script/type_url.lua', 'script/request_post.lua', 'script/download.lua',
                 'script/registry_windows.lua'}

-- Loads the installer's scripts anew (every table at its initial values) with fresh recorders.
-- options: url (the version API base), default (the "Default Install Dir" temp value),
-- uninstall (1 for the relocated uninstaller), desktop and programs (the link folders; by default
-- folders of the test file's own),
-- keep: the registry recorder keeps its keys (a second start of the program).
function fixture.fresh(options)
    local registry, schemes = state.registry, state.schemes
    reset_state()
    if options.keep then state.registry, state.schemes = registry, schemes end
    strings_loaded = nil
    for _, name in ipairs(scripts) do package.loaded[name] = nil end
    require('script/main_install.lua')
    HALVEX_URL = options.url or HALVEX_URL
    HOME_URL = 'https://127.0.0.1/home'
    local own = 'links of ' .. arg[0]:match('[^/\\]*$')
    local desktop = options.desktop or fixture.folder(own .. '/Desktop')
    local programs = options.programs or fixture.folder(own .. '/Programs')
    function WinUtil_DesktopDirectory() return desktop end
    function WinUtil_ProgramsDirectory() return programs end
    local user = Get_UserData()
    user:SetTemp_Int('IsUninstall', options.uninstall or 0)
    user:SetTemp_Int('URL TYPE', 0)
    user:SetTemp_Int('Overlap EXE', 0)
    user:SetTemp_String('Default Install Dir', options.default or '')
    -- Progress as the download flow reports it.
    local report = main_install.DownLoad_Dorva_Update
    function main_install:DownLoad_Dorva_Update(count, max)
        state.progress[#state.progress + 1] = count .. '/' .. max
        report(self, count, max)
    end
end

-- One frame of the scene: the root's update hooks and the progress bar's.
function fixture.frame()
    main_install:main_bg_Update(root, root, nil)
    main_install:bar_Update(root, root, nil)
    main_install:main_bg_Update_End(root, root, nil)
end

-- Waits (letting completions in) until cond holds; false after ms (default 20 s).
function fixture.wait(cond, ms)
    return wait_until(cond, ms or 20000)
end

-- Agree on page 1 and wait for the version answer: true when Install is offered.
function fixture.agree()
    main_install:OnAgree(root, root, 0, 0)
    fixture.wait(function() return main_install.m_GetVersion or fixture.page() == MAIN_PAGE_ERROR end)
    return node(2016).show == true
end

-- Install and wait until the downloads end: registration asked for, or an error page.
function fixture.install()
    main_install:OnInstall(root, root, 0, 0)
    return fixture.wait(function()
        return main_install.Save_Registry or fixture.page() == MAIN_PAGE_ERROR
            or fixture.page() == MAIN_PAGE_FILESAVE_ERROR
    end)
end

-- Whether a request of the gate group waits for name.
function fixture.gate_waiting(group, name)
    local status = net.control('/_gates?group=' .. group)
    return status:find('"waiting": %[[^%]]*"' .. name:gsub('%p', '%%%0') .. '"') ~= nil
end
function fixture.release(group, name)
    net.control('/_release?group=' .. group .. (name and '&name=' .. name or ''))
end

fixture.root = root
fixture.on_main_thread = function() return thread_id() == mainThread end
return fixture
