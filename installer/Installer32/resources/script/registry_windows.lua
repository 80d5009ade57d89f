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
