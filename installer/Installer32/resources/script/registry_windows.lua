-- The launcher's registry entries: uninstall entry, start-up value and URL scheme.

registry_windows = {
    -- values read from the uninstall entry by Reg_Read
    m_Dir = "",
    Download_Ver = 0,
    m_AutoRun = 0,

    -- key and value names (under "SOFTWARE\" or "SOFTWARE\WOW6432Node\" of HKEY_LOCAL_MACHINE)
    UNINSTALL_KEY = "Microsoft\\Windows\\CurrentVersion\\Uninstall\\DORVA Launcher",
    GAME_UNINSTALL_KEY = "Microsoft\\Windows\\CurrentVersion\\Uninstall\\DORVA ",
    RUN_KEY = "Microsoft\\Windows\\CurrentVersion\\Run",
    RUN_VALUE = "DORVA",
    SCHEME = "vavadadozarod",

    -- the launcher's files, links and Start-menu folder
    LAUNCHER = "\\Launcher",
    PATCHER = "DorvaPatcher.exe",
    UNINSTALLER = "VAVADAdozarodUnInstaller.exe",
    LINK = "DORVA.lnk",
    URL_LINK = "DORVA Home.url",
    OLD_LINK = "DORVA Launcher.lnk",
    OLD_URL_LINK = "DORVA Launcher Home.url",
    MENU = "\\DORVA",
    OLD_MENU = "\\DORVA Launcher",
}

-- Reads the folder, the start-up choice and the version of an earlier install from its uninstall
-- entry; a missing entry or value leaves "" and 0.
function registry_windows:Reg_Read()
    local reg = Make_Registry()
    reg:Create_AppInfo(true, self.UNINSTALL_KEY, WinUtil_Is_Win64())
    reg:Read_Reg()
    self.m_Dir = reg:Get_Value_DataString("Directory") or ""
    self.m_AutoRun = reg:Get_Value_DataInt("AutoRun")
    self.Download_Ver = reg:Get_Value_DataInt("Version")
    Del_Registry(reg)
end

-- A registry object on key (below "SOFTWARE\" or "SOFTWARE\WOW6432Node\" of HKEY_LOCAL_MACHINE).
local function Open(key)
    local reg = Make_Registry()
    reg:Create_AppInfo(true, key, WinUtil_Is_Win64())
    return reg
end

local function Delete_Link(folder, name)
    if WinUtil_Is_Link(folder, name) then
        WinUtil_Delete_Link(folder, name)
    end
end

-- True when the uninstall entry exists.
function registry_windows:Reg_Is()
    local reg = Open(self.UNINSTALL_KEY)
    local found = reg:Is_Reg()
    Del_Registry(reg)
    return found
end

-- Writes the uninstall entry for the install folder dir, the links, and with autorun 1 the
-- start-up value.
function registry_windows:Reg_Set(dir, version, autorun)
    dir = WinUtil_Slash_To_BackSlash(dir)
    local launcher = dir .. self.LAUNCHER
    local icon = launcher .. "\\" .. self.PATCHER
    File_Log("registry_windows Reg_Set : 0")
    local reg = Open(self.UNINSTALL_KEY)
    reg:Set_Install_Info("DORVA Launcher", icon, "\"" .. launcher .. "\\" .. self.UNINSTALLER .. "\"")
    reg:Add_Value_Int("Version", version)
    reg:Add_Value_Int("AutoRun", autorun)
    reg:Add_Value_String("Directory", dir)
    reg:Add_Value_String("Launcher", launcher)
    reg:Add_Value_String("DisplayVersion", "V" .. version)
    reg:Add_Value_String("Publisher", "Quor Games Corporation")
    reg:Add_Value_Int("EstimatedSize", 244000)
    reg:Write_Reg()
    Del_Registry(reg)
    File_Log("registry_windows Reg_Set : 1")

    local desktop = WinUtil_DesktopDirectory()
    Delete_Link(desktop, self.OLD_LINK)
    Delete_Link(desktop, self.LINK)
    WinUtil_Create_Link(launcher, self.PATCHER, desktop, self.LINK, "DORVA", "")

    File_Log("registry_windows Reg_Set : 2")
    local menu = WinUtil_ProgramsDirectory() .. self.MENU
    File_Log("registry_windows Reg_Set : 3")
    File_MakeDir(menu)
    Delete_Link(menu, self.OLD_LINK)
    Delete_Link(menu, self.LINK)
    WinUtil_Create_Link(launcher, self.PATCHER, menu, self.LINK, "DORVA", "")
    Delete_Link(menu, self.OLD_URL_LINK)
    Delete_Link(menu, self.URL_LINK)
    if HOME_URL ~= "" then
        WinUtil_Create_Url(HOME_URL, menu, self.URL_LINK, icon, 0)
    end

    File_Log("registry_windows Reg_Set : 4")
    if autorun == 1 then
        self:Auto_Run_Dorva(true, launcher)
    end
end

-- Sets or clears the start-up value that starts the launcher with Windows.
function registry_windows:Auto_Run_Dorva(set, launcher)
    File_Log("## registry_windows Auto_Run_Dorva ")
    local reg = Open(self.RUN_KEY)
    if set then
        reg:Reg_SetValue_String(self.RUN_VALUE, "\"" .. launcher .. "\\" .. self.PATCHER .. "\" StartUp")
        File_Log("## registry_windows Auto_Run_Dorva : Setting")
    else
        reg:Reg_DelValue(self.RUN_VALUE)
        File_Log("## registry_windows Auto_Run_Dorva :Del ")
    end
    Del_Registry(reg)
end

-- The URL scheme, opened by the launcher that the uninstall entry names.
function registry_windows:Scheme_Set()
    local reg = Open(self.UNINSTALL_KEY)
    reg:Read_Reg()
    local exe = (reg:Get_Value_DataString("Launcher") or "") .. "\\" .. self.PATCHER
    Del_Registry(reg)
    local scheme = Make_Registry()
    scheme:Create_Scheme(self.SCHEME)
    scheme:Write_Scheme(exe)
    Del_Registry(scheme)
end

function registry_windows:Scheme_Del()
    local scheme = Make_Registry()
    scheme:Create_Scheme(self.SCHEME)
    scheme:Del_Scheme()
    Del_Registry(scheme)
end

-- A folder text for comparisons: '\' separators, lower case, no trailing separator.
local function Folder_Key(path)
    return (string.lower(WinUtil_Slash_To_BackSlash(path)):gsub("\\+$", ""))
end

-- "C:\...", "\..." or "\\server\...": a relative folder would be taken from the working folder.
local function Is_Absolute(path)
    return string.find(path, "^%a:[\\/]") ~= nil or string.find(path, "^[\\/]") ~= nil
end

-- A game entry the uninstaller may act on: a plain name, and an absolute folder that is not the
-- install folder and does not hold it.
function registry_windows:Is_Game_Entry(name, folder)
    if name == "" or string.find(name, "[\\/:]") or string.find(name, "..", 1, true) then
        return false
    end
    if not Is_Absolute(folder) then
        return false
    end
    local install = Folder_Key(self.m_Dir)
    local game = Folder_Key(folder)
    return install == "" or (game ~= install and string.sub(install, 1, #game + 1) ~= game .. "\\")
end

-- Removes the games that the launcher installed: their uninstall entries, links and folders.
function registry_windows:Del_Game_List()
    local user = Get_UserData()
    local count = user:Include_Count("I_NAME_")
    File_Log("Del_Game_List Count : " .. count)
    for i = 0, count - 1 do
        local folder = user:Include_String("I_Dir_", i) or ""
        local name = user:Include_String("I_NAME_", i) or ""
        File_Log(name .. " : " .. folder)
        if self:Is_Game_Entry(name, folder) then
            local reg = Open(self.GAME_UNINSTALL_KEY .. name)
            reg:Read_Reg()
            reg:Del_Reg()
            Del_Registry(reg)
            Delete_Link(WinUtil_DesktopDirectory(), name .. ".url")
            Delete_Link(WinUtil_ProgramsDirectory(), name .. ".url")
            WinUtil_Remove_Dir(folder)
        else
            File_Log("Del_Game_List skipped : " .. name .. " : " .. folder)
        end
    end
end

-- Removes the uninstall entry, the links, the start-up value and the installed folders; the
-- Start-menu folders and the install folder go only when nothing else is left in them.
function registry_windows:Reg_Del()
    local reg = Open(self.UNINSTALL_KEY)
    reg:Read_Reg()
    local dir = reg:Get_Value_DataString("Directory") or ""
    local launcher = reg:Get_Value_DataString("Launcher") or ""
    local autorun = reg:Get_Value_DataInt("AutoRun")
    reg:Del_Reg()
    Del_Registry(reg)

    local desktop = WinUtil_DesktopDirectory()
    Delete_Link(desktop, self.OLD_LINK)
    Delete_Link(desktop, self.LINK)
    local programs = WinUtil_ProgramsDirectory()
    for _, menu in ipairs({programs .. self.OLD_MENU, programs .. self.MENU}) do
        for _, link in ipairs({self.OLD_LINK, self.LINK, self.OLD_URL_LINK, self.URL_LINK}) do
            Delete_Link(menu, link)
        end
        WinUtil_Remove_Empty_Dir(menu)
    end
    if autorun == 1 then
        self:Auto_Run_Dorva(false, launcher)
    end
    if dir ~= "" and Is_Absolute(dir) then
        WinUtil_Remove_Dir(dir .. self.LAUNCHER)
        WinUtil_Remove_Dir(dir .. "\\Downloads")
        WinUtil_Remove_Empty_Dir(dir)
    end
end

-- Opens the launcher through its URL scheme.
function registry_windows:Execute_Dorva()
    WinUtil_Execute(self.SCHEME .. "://login", "")
end
