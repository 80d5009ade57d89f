-- The window functions of WinUtil and the dialogs of Win32File, over windows of this test: focus,
-- foreground, parents, flashing, Caps Lock, process activation, and dialogs the test cancels.
local shell = require('script.shell')
local OBJECT_ERROR = "no class at first argument. (forgot ':' expression ?)"

local main_window = test_window('shell api main')
local other = test_window('shell api other')
local util = Get_WinUtil()

-- Handles are opaque values, compared by what they stand for.
check_eq(type(main_window), 'userdata')
check_eq(getmetatable(main_window), nil)

-- Focus and foreground.
WinUtil_Set_Focus(main_window)
check_eq(handle_id(WinUtil_Get_Focus()), handle_id(main_window), 'focus on the main window')
WinUtil_Set_Focus(other)
check_eq(handle_id(WinUtil_Get_Focus()), handle_id(other), 'focus moved')
WinUtil_ForegroundWindow(main_window)
check_eq(handle_id(foreground_window()), handle_id(main_window), 'main window in front')

-- Parents: a child, and top-level again. (Hidden: Wine moves a shown window slowly without a
-- window manager.)
local child = test_window('shell api child', true)
check_eq(window_parent(child), nil)
WinUtil_Set_Child(child, main_window)
check_eq(handle_id(window_parent(child)), handle_id(main_window))
WinUtil_Set_Parent(child)
check_eq(window_parent(child), nil, 'top-level again')

-- Flashing, on and off, takes the window and the stop flag.
WinUtil_FlashWindow(other, false)
WinUtil_FlashWindow(other, true)

-- Caps Lock: the toggle bit of the key's state.
set_caps_lock(true)
check_eq(WinUtil_IsToggle_CapsLock(), true)
set_caps_lock(false)
check_eq(WinUtil_IsToggle_CapsLock(), false)

-- A process is found by a part of its module path, with either separator, and activated.
check_eq(WinUtil_Active_Process(util:Get_BackupDir() .. '/' .. util:Get_MainExe()), true)
check_eq(WinUtil_Active_Process(util:Get_MainExe()), true)

shell.each({
    {'focus without a window', function() WinUtil_Set_Focus(nil) end, OBJECT_ERROR},
    {'a text for a window', function() WinUtil_ForegroundWindow('main') end, OBJECT_ERROR},
    {'a Win32File for a window', function() WinUtil_Set_Parent(util) end, OBJECT_ERROR},
    {'child without parent', function() WinUtil_Set_Child(child) end, OBJECT_ERROR},
    {'flash without its flag', function() WinUtil_FlashWindow(other) end, '(boolean)'},
}, function(row)
    return shell.raises(row[2], row[3]), true
end)

-- Dialogs that the test cancels give false or nil, and keep the last file name.
local before = util:Get_FileName()
local dialogs = {
    {'open', function() return util:OpenFileNameDialog(main_window, 'Text files\0*.txt\0') end, false},
    {'save', function() return util:SaveFileNameDialog(main_window, 'Text files\0*.txt\0') end, false},
    -- A filter without its zero bytes is read up to its end.
    {'open, full path', function() return util:OpenFileNameDialog_Full(main_window, 'All files') end, false},
    {'folder', function() return util:GetDirectoryDialog(main_window, 'Install Directory', 'C:\\') end, nil},
    {'project', function() return util:OpenProject() end, nil},
}
for i, row in ipairs(dialogs) do
    close_dialog_soon()
    check_eq(row[2](), row[3], row[1])
    check_eq(dialogs_closed(), i, row[1] .. ': shown and cancelled')
end
check_eq(util:Get_FileName(), before)
check_error(function() util:OpenFileNameDialog(nil, 'All\0*.*\0') end, OBJECT_ERROR)
check_error(function() util:SaveFileNameDialog(main_window, nil) end, "bad argument #2 to 'SaveFileNameDialog' (string)")
