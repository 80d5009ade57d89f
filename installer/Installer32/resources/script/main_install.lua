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
