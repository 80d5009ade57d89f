-- The installer's flow: the first page, the language, the licence page, the folder page with its
-- free-space rule, the version request, the downloads, the registration, uninstall and repair.

require("script/type_url.lua")
require("script/request_post.lua")
require("script/download.lua")
require("script/registry_windows.lua")

MAIN_PAGE_INSTALL_AGREE = 1
MAIN_PAGE_INSTALL_DIRSET = 2
MAIN_PAGE_INSTALL_PROGRESSS = 3
MAIN_PAGE_UNINSTALL = 4
MAIN_PAGE_ERROR = 5
MAIN_PAGE_OVERLAP = 6
MAIN_PAGE_FILESAVE_ERROR = 7

-- User-data keys.
DORVA_SERVER_TYPE = "DORVA_SERVER_TYPE"
DORVA_PATCHADDR = "patchAddr"
DORVA_CLIENTVERSION = "clientVersion"
DORVA_LANGUAGE = "User Language"

main_install = {
    -- Scene nodes, by the "Event ID" of their UI Event unit.
    NODE_PAGE = 2000,             -- the page Choice; its child n is page n
    NODE_PAGE_AGREE = 2001,
    NODE_PAGE_DIRSET = 2002,
    NODE_PAGE_PROGRESS = 2003,
    NODE_PAGE_UNINSTALL = 2004,
    NODE_PAGE_ERROR = 2005,
    NODE_PAGE_OVERLAP = 2006,
    NODE_PAGE_FILESAVE_ERROR = 2007,
    NODE_REQUIRE_SIZE = 2010,
    NODE_FREE_SIZE = 2011,
    NODE_DIR = 2012,
    NODE_PROGRESS_BAR = 2013,
    NODE_AUTORUN_CHECK = 2014,
    NODE_LICENSE = 2015,
    NODE_INSTALL = 2016,
    NODE_INSTALL_OFF = 2017,
    NODE_AUTORUN_TEXT = 2018,
    NODE_PROGRESS_TEXT = 2030,    -- Choice: 1 install text, 2 repair text
    NODE_PROGRESS_INSTALL = 2031,
    NODE_PROGRESS_RESTORE = 2032,
    NODE_WARNING = 2040,
    NODE_BETA = 2100,

    isInit = false,
    Is_Tools = false,
    Install_Win = nil,
    UI_Main = nil,
    UserData = nil,
    Language_Code = nil,
    m_Page = 0,
    IsUninstall = 0,
    m_WinUtil = nil,
    m_Win64 = false,
    m_WinVer_10 = false,
    m_RequireSize = "300MB",
    m_FreeSize = "",
    m_Dir = "c:\\Quor Games",
    m_Install_Size = 300,
    m_Check_Size = true,
    Download_Url = "",
    Download_Ver = 0,
    m_GetVersion = false,
    m_AutoRun = 1,
    Is_Download = false,
    PROGRESS_BAR_Pos = 0,
    PROGRESS_BAR_Max = 0,
    PROGRESS_BAR_Update = false,
    Save_Registry = false,
    m_Restore = false,
    Version_Type = 0,
    Server_Type = 0,
    Launcher_Dir = "\\Launcher",
    m_Edit = nil,
    m_Edit_View = false,
    m_Show_License = false,
    m_Dir_Made = false,           -- the install folder did not exist when Install was pressed
    m_Show_Window = false,        -- a completion asks the main thread to show the window
}

-- Shows page n of the page Choice.
function main_install:Set_Page(page)
    self.m_Page = page
    Model_Choice(self.UI_Main:Get_RootUI(), self.NODE_PAGE, page)
end

-- The Lua unit of the root node calls this before every update of the tree.
function main_install:main_bg_Update(root, node, param)
    if self.Is_Tools then
        return
    end
    if not self.isInit then
        self.isInit = true
        self:GetMainWindows()
        if self.Is_Tools or self.Install_Win == nil then
            return
        end

        self.Language_Code = System_UserLanguage()
        File_Log("##################### Language_Code : " .. self.Language_Code)
        self:Language_Update()

        if self.UserData == nil then
            self.UserData = Get_UserData()
        end
        self.IsUninstall = self.UserData:GetTemp_Int("IsUninstall")
        self.Version_Type = self.UserData:GetTemp_Int("URL TYPE")

        -- The folder a fresh install offers: "Quor Games" on the first drive with room.
        local default_dir = self.UserData:GetTemp_String("Default Install Dir") or ""
        local suffix = ""
        if self.Version_Type == 0 then
            self.Server_Type = SERVER_TYPE_LIVE
        elseif self.Version_Type == 2 then
            self.Server_Type = SERVER_TYPE_QA
            suffix = " QA"
        else
            self.Server_Type = SERVER_TYPE_BETA
            suffix = " Beta"
        end
        self.Launcher_Dir = "\\Launcher" .. suffix
        if self.IsUninstall == 0 then
            self.m_Dir = default_dir .. "Quor Games" .. suffix
        end
        Model_Set_Show(self.UI_Main:Get_RootUI(), self.NODE_BETA, self.Version_Type ~= 0)

        self.UserData:Set_Int(DORVA_SERVER_TYPE, self.Server_Type)

        if self.UserData:GetTemp_Int("Overlap EXE") == 1 then
            self:Set_Page(MAIN_PAGE_OVERLAP)
        elseif self.IsUninstall == 1 then
            File_Log("IsUninstall Init 1 ")
            registry_windows:Reg_Read()
            self.m_Dir = registry_windows.m_Dir
            self.Download_Ver = registry_windows.Download_Ver
            self.m_AutoRun = registry_windows.m_AutoRun
            self:Set_Page(MAIN_PAGE_UNINSTALL)
        else
            self:Set_Page(MAIN_PAGE_INSTALL_AGREE)
            self.m_Show_License = true
        end
        self.Install_Win:SetShow(true)
    end
    if self.m_Show_Window then
        self.m_Show_Window = false
        self.Install_Win:SetShow(true)
    end
    if self.Save_Registry then
        self:Register()
    end
end

-- The Lua unit of the root node calls this after every update of the tree: the licence control is
-- placed once the page has been laid out.
function main_install:main_bg_Update_End(root, node, param)
    if self.Is_Tools then
        return
    end
    if self.m_Show_License then
        self:Show_License(true)
        self.m_Show_License = false
    end
end

function main_install:GetMainWindows()
    self.Is_Tools = IS_TOOL()
    if self.Is_Tools then
        return
    end
    self.Install_Win = Find_Window("DORVA Launcher Install")
    if self.Install_Win == nil then
        return
    end
    self.UI_Main = self.Install_Win:Get_UIMain()
    if self.m_WinUtil == nil then
        self.m_WinUtil = Get_WinUtil()
        self.m_Win64 = WinUtil_Is_Win64()
        self.m_WinVer_10 = WinUtil_Windows_Version(10, 0)
    end
end

-- Selects the user's language in the string table (English when the table lacks it) and shows
-- every text of the scene in it.
function main_install:Language_Update()
    if self.Is_Tools or self.UI_Main == nil then
        return
    end
    if self.UI_Main:Get_String() == nil then
        self.UI_Main:Reload_String("string.json")
    end
    self.UI_Main:Set_Lang(self.Language_Code or "")
    self.UI_Main:Update_UIString()
end

-- Shows or hides the licence text: a read-only rich edit control laid over the licence area,
-- made on first use.
function main_install:Show_License(show)
    if self.Is_Tools then
        return
    end
    if show then
        if self.m_Edit_View then
            return
        end
        File_Log("Show_License TRUE")
        if self.m_Edit == nil then
            local left, top, right, bottom = 0, 0, 0, 0
            local area = Model_Find_Child(self.UI_Main:Get_RootUI(), self.NODE_LICENSE)
            if area ~= nil then
                left = area:Get_Draw_Rect_Left()
                right = area:Get_Draw_Rect_Right()
                top = area:Get_Draw_Rect_Top()
                bottom = area:Get_Draw_Rect_Bottom()
            end
            local text = ""
            local strings = self.UI_Main:Get_String()
            if strings ~= nil then
                text = strings:Get_char("_LICENSE", strings:GetCurrentBranch()) or ""
            end
            self.m_Edit = Make_RichEdit()
            self.m_Edit:Init_RichEdit("MS Gothic")
            self.m_Edit:Init("", 0, 0, left, top, right - left, bottom - top, true)
            self.m_Edit:Init_Color(255, 255, 255, 8, 12, 12)
            self.m_Edit:Create(self.Install_Win:GetHwnd(), self.m_WinUtil:GetInstance())
            self.m_Edit:Set_TextUTF8(text)
            self.m_Edit:Set_ReadOnly(true)
        end
        self.m_Edit:SetShow(true)
        self.m_Edit_View = true
    else
        if not self.m_Edit_View then
            return
        end
        File_Log("Show_License FALSE")
        self.m_Edit:SetShow(false)
        self.m_Edit_View = false
    end
end

-- Window events ---------------------------------------------------------------------------------

function main_install:OnTitle(root, node, start, finish)
    if self.Is_Tools then
        return
    end
    self.Install_Win:GUI_Title_Click()
end

function main_install:OnMin(root, node, start, finish)
    if self.Is_Tools then
        return
    end
    self.UI_Main:Reset_Touch(false)
    self.Install_Win:GUI_Window_Min()
end

-- The close icon and every Cancel or Close button. During the downloads the transfer in flight
-- is cut short and its completion ends the program; once the files are in place the
-- registration runs to its end.
function main_install:OnClose(root, node, start, finish)
    if self.Is_Tools or self.Save_Registry then
        return
    end
    if self.Is_Download then
        self.Install_Win:SetShow(false)
        if not Download:Set_Exit() then
            self:Exit()
        end
        return
    end
    self:Exit()
end

-- Ends the program; a fresh install that did not finish leaves nothing of itself behind.
function main_install:Exit()
    self:Quit()
    self:Remove_Install()
end

-- The window quits; the posted message wakes its loop to see it.
function main_install:Quit()
    self.Install_Win:SetExit()
    self.Install_Win:Post_Message(1024, 0, 0)
end

-- Removes what an unfinished fresh install made: the launcher folder, and the install folder
-- when this install made it and nothing else is in it.
function main_install:Remove_Install()
    if self.IsUninstall == 1 or self.m_Restore or self.m_Page ~= MAIN_PAGE_INSTALL_PROGRESSS then
        return
    end
    WinUtil_Remove_Dir(self.m_Dir .. self.Launcher_Dir)
    if self.m_Dir_Made then
        WinUtil_Remove_Empty_Dir(self.m_Dir)
    end
end

function main_install:OnMouseWheel()
end

function main_install:OnKeyDown()
end

-- WM_SETFOCUS: the free space may have changed while the window was away.
function main_install:OnFocus(a, b)
    if self.Is_Tools then
        return
    end
    if self.m_Page == MAIN_PAGE_INSTALL_DIRSET then
        self:Calculation_FreeSize()
    end
end

-- WM_USER from the page 4 buttons, after the launcher was closed: 1 uninstall, 2 repair.
function main_install:OnUser(a, b)
    if self.Is_Tools then
        return
    end
    if a == 1 then
        self:Set_Uninstall()
    elseif a == 2 then
        self:Set_Restore()
    end
end

-- The licence and folder pages ------------------------------------------------------------------

function main_install:OnAgree(root, node, start, finish)
    if self.Is_Tools then
        return
    end
    File_Log("OnAgree OK ")
    self.UI_Main:Reset_Touch(true)
    self:Show_License(false)
    self:Set_Page(MAIN_PAGE_INSTALL_DIRSET)
    local ui = self.UI_Main:Get_RootUI()
    Model_Set_Text(ui, self.NODE_REQUIRE_SIZE, self.m_RequireSize)
    self:Calculation_FreeSize()
    Model_Set_Check(ui, self.NODE_AUTORUN_CHECK, self.m_AutoRun == 1)
    self:AutoRun_Color()
    self:Show_Dir()
    Model_Set_Text(ui, self.NODE_FREE_SIZE, self.m_FreeSize)
    self:Send_Post()
end

-- The install folder as the folder text shows it ('/' separators from now on).
function main_install:Show_Dir()
    self.m_Dir = WinUtil_BackSlash_To_Slash(self.m_Dir)
    Model_Set_Text(self.UI_Main:Get_RootUI(), self.NODE_DIR, WinUtil_ConverterUTF8(self.m_Dir))
end

function main_install:OnPrePage(root, node, start, finish)
    if self.Is_Tools then
        return
    end
    self.UI_Main:Reset_Touch(true)
    if self.m_Page == MAIN_PAGE_INSTALL_DIRSET then
        self:Set_Page(MAIN_PAGE_INSTALL_AGREE)
        self:Show_License(true)
    end
end

-- Measures the free space of the install folder's drive; installing needs m_Install_Size.
function main_install:Calculation_FreeSize()
    File_Log("Calculation_FreeSize : " .. self.m_Dir)
    self.m_Dir = WinUtil_BackSlash_To_Slash(self.m_Dir)
    local free = WinUtil_DiskFreeSpace_MB(self.m_Dir)
    File_Log("Calculation_FreeSize : " .. free)
    self.m_FreeSize = free .. "MB"
    self.m_Check_Size = free >= self.m_Install_Size
    local ui = self.UI_Main:Get_RootUI()
    Model_Set_Show(ui, self.NODE_WARNING, not self.m_Check_Size)
    for _, id in ipairs({self.NODE_FREE_SIZE, self.NODE_DIR}) do
        if self.m_Check_Size then
            Model_Set_Color(ui, id, 1, 1, 1, 1)
        else
            Model_Set_Color(ui, id, 0.95, 0.13, 0.27, 1.0)
        end
    end
    self:Install_BT_ONOFF()
    Model_Set_Text(ui, self.NODE_FREE_SIZE, self.m_FreeSize)
end

-- Install is offered once the version answer arrived and the drive has room.
function main_install:Install_BT_ONOFF()
    local on = self.m_GetVersion and self.m_Check_Size
    local ui = self.UI_Main:Get_RootUI()
    Model_Set_Show(ui, self.NODE_INSTALL_OFF, not on)
    Model_Set_Show(ui, self.NODE_INSTALL, on)
end

function main_install:SelectDir(root, node, start, finish)
    if self.Is_Tools then
        return
    end
    self.UI_Main:Reset_Touch(true)
    if self.m_WinUtil == nil then
        return
    end
    local folder = self.m_WinUtil:GetDirectoryDialog(self.m_WinUtil:GetHwnd(), "Install Directory", "C:\\")
    self.UI_Main:Reset_Touch(true)
    if folder == nil or folder == "" then
        return
    end
    local last = string.sub(folder, -1)
    if last == "\\" then
        self.m_Dir = folder .. "Quor Games"
    else
        self.m_Dir = folder .. "\\Quor Games"
    end
    File_Log(last)
    self:Calculation_FreeSize()
    self:Show_Dir()
    File_Log(self.m_Dir)
end

function main_install:AutoRun_Color()
    local alpha = self.m_AutoRun == 1 and 1 or 0.3
    Model_Set_Color(self.UI_Main:Get_RootUI(), self.NODE_AUTORUN_TEXT, 1, 1, 1, alpha)
end

function main_install:AutoRunCheck(root, node, start, finish)
    if self.Is_Tools then
        return
    end
    self.m_AutoRun = 1
    self:AutoRun_Color()
end

function main_install:AutoRunUnCheck(root, node, start, finish)
    if self.Is_Tools then
        return
    end
    self.m_AutoRun = 0
    self:AutoRun_Color()
end

-- The version request ---------------------------------------------------------------------------

-- The API base address of the server type; an unknown type asks the beta service.
function main_install:Get_Halvex_Url()
    local urls = {
        [SERVER_TYPE_ALPHA] = HALVEX_URL_ALPHA,
        [SERVER_TYPE_BETA] = HALVEX_URL_BETA,
        [SERVER_TYPE_QA] = HALVEX_URL_QA,
        [SERVER_TYPE_CBT] = HALVEX_URL_CBT,
        [SERVER_TYPE_LIVE] = HALVEX_URL,
    }
    return urls[self.Server_Type] or HALVEX_URL_BETA
end

-- Asks the version API for the patch address and the client version.
function main_install:Send_Post()
    local url = self:Get_Halvex_Url()
    File_Log(url)
    local json = Make_Json()
    json:Create()
    local branch = json:GetCurrentBranch()
    json:Set_char("svcCd", "DORVA_LAUNCHER", branch)
    if self.m_Win64 and self.m_WinVer_10 then
        json:Set_char("os", "WIN64", branch)
    else
        json:Set_char("os", "WIN32", branch)
    end
    request_post:Send(self.UI_Main:Get_Script(), url, LAUNCHER_VERSION, json:GetJSONString(), "main_install", "Post_Return")
    Del_Json(json)
end

-- The version answer, on the HTTP response thread. A window is shown only by the main thread:
-- a failure asks the next frame for it.
function main_install:Post_Return(requester)
    local url = ""
    local ok = requester:GetHttpStatusCode() == 200 and requester:IsSuccess()
    if ok then
        requester:Json_GotoTop()
        url = requester:Json_GetString(DORVA_PATCHADDR) or ""
        ok = url ~= ""
    end
    if ok then
        self.Download_Url = url
        self.Download_Ver = requester:Json_GetInteger(DORVA_CLIENTVERSION)
        self.UserData:Set_String(DORVA_PATCHADDR, self.Download_Url)
        self.UserData:Set_Int(DORVA_CLIENTVERSION, self.Download_Ver)
        File_Log(requester:GetReceived() or "")
        self.m_GetVersion = true
        if self.m_Page == MAIN_PAGE_UNINSTALL then
            self:Set_Page(MAIN_PAGE_INSTALL_PROGRESSS)
            File_Log("OnRestore OK ")
            Model_Choice(self.UI_Main:Get_RootUI(), self.NODE_PROGRESS_TEXT, 2)
            self:Download_PatchList()
        else
            self:Install_BT_ONOFF()
        end
    else
        File_Log("Post error ")
        self.m_GetVersion = false
        self:Set_Page(MAIN_PAGE_ERROR)
        self.m_Show_Window = true
        self.Install_Win:Post_Message(1024, 0, 0)
    end
    request_post:Send_Signal()
end

-- The downloads ---------------------------------------------------------------------------------

function main_install:OnInstall(root, node, start, finish)
    if self.Is_Tools or not self.m_Check_Size then
        return
    end
    WinUtil_Remove_Dir(self.m_Dir .. self.Launcher_Dir)
    self.m_Dir_Made = not File_IsDirExist(self.m_Dir)
    self.UI_Main:Reset_Touch(true)
    self:Set_Page(MAIN_PAGE_INSTALL_PROGRESSS)
    File_Log("OnInstall OK ")
    Model_Choice(self.UI_Main:Get_RootUI(), self.NODE_PROGRESS_TEXT, 1)
    self:Download_PatchList()
end

-- The new patch list first; Cancel stops the run from here on.
function main_install:Download_PatchList()
    self.Is_Download = true
    Download:Init_File(self.UI_Main:Get_Script(), self.Download_Url, self.m_Dir .. self.Launcher_Dir, "patchlist.txt")
end

-- The new patch list arrived: the files follow.
function main_install:Complete_File()
    self:DownLoad_Dorva()
end

function main_install:DownLoad_Dorva()
    self.Is_Download = true
    Download:Init(self.UI_Main:Get_Script(), self.Download_Url, self.Download_Ver, self.m_Dir .. self.Launcher_Dir)
end

-- Step 20: the network or the server failed.
function main_install:Complete_File_Error()
    File_Log("Complete File Error ")
    self:Remove_Install()
    self.Is_Download = false
    self:Set_Page(MAIN_PAGE_ERROR)
end

-- Step 21, or the files could not be put in place.
function main_install:Install_Error()
    File_Log("Install_Error ")
    self:Remove_Install()
    self.Is_Download = false
    self:Set_Page(MAIN_PAGE_FILESAVE_ERROR)
end

-- Progress: count files done of max; the next frame draws it.
function main_install:DownLoad_Dorva_Update(count, max)
    self.Is_Download = true
    if max > 0 then
        self.PROGRESS_BAR_Pos = count
        self.PROGRESS_BAR_Max = max
        self.PROGRESS_BAR_Update = true
        self.Install_Win:Post_Message(1024, 0, 0)
    end
end

-- The progress bar's Lua unit: the file in progress of all, and its percentage.
function main_install:bar_Update(root, node, param)
    if self.Is_Tools or not self.PROGRESS_BAR_Update then
        return
    end
    self.PROGRESS_BAR_Update = false
    local max = self.PROGRESS_BAR_Max
    local shown = math.min(self.PROGRESS_BAR_Pos + 1, max)
    local ui = self.UI_Main:Get_RootUI()
    Model_ProgressBar(ui, self.NODE_PROGRESS_BAR, shown, max)
    local percent = math.floor(shown * 100 / max)
    local strings = self.UI_Main:Get_String()
    local branch = strings and strings:GetCurrentBranch()
    if branch == nil then
        return
    end
    local suffix = " (" .. percent .. "%)"
    if self.IsUninstall == 1 then
        Model_Set_Text(ui, self.NODE_PROGRESS_RESTORE, (strings:Get_char("Launcher_Install_38", branch) or "") .. suffix)
    else
        Model_Set_Text(ui, self.NODE_PROGRESS_INSTALL, (strings:Get_char("Launcher_Install_23", branch) or "") .. suffix)
    end
end

-- Copies from to to and deletes from once the copy is there.
local function Move_File(from, to)
    if not File_Copy(from, to) then
        File_Log("File_Copy failed : " .. from)
        return false
    end
    File_Delete(from)
    return true
end

-- All files are in place: the new list becomes the current one, a delivered patcher gets its
-- name, a fresh install saves its user data, and the uninstaller is copied. False when one of
-- these failed.
function main_install:Update_Patchlist()
    File_Log("Update_Patchlist ")
    self.Is_Download = false
    self.PROGRESS_BAR_Pos = self.PROGRESS_BAR_Max
    local launcher = self.m_Dir .. self.Launcher_Dir
    if not Move_File(launcher .. "\\patchlist.txt", launcher .. "\\cpatchlist.txt") then
        return false
    end
    -- A list that leaves the patcher unchanged delivers none: the installed one stays.
    local patcher = launcher .. "\\DorvaPatcher.exb"
    if File_IsFileExist(patcher) and not Move_File(patcher, launcher .. "\\DorvaPatcher.exe") then
        return false
    end
    if self.IsUninstall ~= 1 then
        self.UserData:Set_String("Install Dir", self.m_Dir)
        self.UserData:Set_String("Install Game Dir", self.m_Dir)
        self.UserData:Set_String("DownLoad Dir", self.m_Dir .. "\\Downloads")
        self.UserData:Set_String(DORVA_LANGUAGE, self.Language_Code or "")
        if not self.UserData:Save(launcher .. "\\dorva_data.dat") then
            File_Log("UserData Save failed")
            return false
        end
    end
    local exe = self.m_WinUtil:Get_WorkDir() .. "\\" .. self.m_WinUtil:Get_MainExe()
    if not File_Copy(exe, launcher .. "\\VAVADAdozarodUnInstaller.exe") then
        File_Log("File_Copy failed : " .. exe)
        return false
    end
    return true
end

-- Asks the main thread for the registration.
function main_install:Play_Dorva()
    File_Log("Play_Dorva ")
    self.Save_Registry = true
    self.Install_Win:Post_Message(1024, 0, 0)
end

-- Registration, uninstall and repair -------------------------------------------------------------

-- The registry step, on the main thread: entries, links, scheme, then the launcher starts and
-- the program ends.
function main_install:Register()
    self.Save_Registry = false
    self.m_Dir = WinUtil_Slash_To_BackSlash(self.m_Dir)
    registry_windows:Reg_Set(self.m_Dir, self.Download_Ver, self.m_AutoRun)
    registry_windows:Scheme_Set()
    WinUtil_Execute(self.m_Dir .. self.Launcher_Dir .. "\\DorvaPatcher.exe", "")
    self:Quit()
end

function main_install:OnUnInstall(root, node, start, finish)
    if self.Is_Tools then
        return
    end
    self.UI_Main:Reset_Touch(true)
    File_Log("UnInstall ")
    self.Install_Win:Post_Message(1024, 1, 1)
end

function main_install:Set_Uninstall()
    registry_windows:Del_Game_List()
    registry_windows:Reg_Del()
    registry_windows:Scheme_Del()
    self:Quit()
end

function main_install:OnRestore(root, node, start, finish)
    if self.Is_Tools then
        return
    end
    self.UI_Main:Reset_Touch(true)
    self.Install_Win:Post_Message(1024, 2, 1)
end

-- A repair downloads every file again: without a current list each listed file counts as added.
function main_install:Set_Restore()
    self.m_Restore = true
    File_Delete(self.m_Dir .. self.Launcher_Dir .. "\\cpatchlist.txt")
    self:Send_Post()
end
