-- The GUI window and the rich edit control as scripts use them: Find_Window on a test window of
-- the window map, its UI context, the style rules, messages posted from a script thread, the
-- IME editor on a String node, the process-wide globals, and a rich edit control over the window.
-- Engine objects compare by the object they stand for (script/ui.lua).
local ui = require('script.ui')
local folder = ui.folder('window')
local WM_USER = 1024

local window = test_gui_window('UI API Test Window')
check_eq(getmetatable(window).__typeof, 'KSL_GUI_Window')

-- Find_Window: the name byte for byte.
check_eq(Find_Window('UI API Test Window'), window)
check_eq(Find_Window('ui api test window'), nil, 'letter case counts')
check_eq(Find_Window(''), nil)
check_eq(Find_Window(nil), nil, 'a nil title finds nothing')
check_eq(select('#', Find_Window(nil)), 1)

-- Its UI context: none, then the one the test hands it; a window's context is not given back.
check_eq(window:Get_UIMain(), nil)
local context = Get_UIMainManager():New()
set_window_ui(window, context)
check_eq(window:Get_UIMain(), context)
Get_UIMainManager():Del(context)
check_eq(window:Get_UIMain(), context, 'Del of a window\'s context is refused')
check_eq(Get_UIMainManager():New() ~= context, true, 'and the pool does not hand it out again')

-- Rectangle and size.
check_eq(window:GetShow(), false)
window:Resize(10, 20, 300, 200)
ui.each({
    {'left', window:Get_Window_Left(), 10},
    {'top', window:Get_Window_Top(), 20},
    {'right', window:Get_Window_Right(), 310},
    {'bottom', window:Get_Window_Bottom(), 220},
    {'centre x', window:Get_Center_X(), 160},
    {'centre y', window:Get_Center_Y(), 120},
}, function(row) return row[2], row[3] end)
window:SetPosition(40, 50)
check_eq(window:Get_Window_Left(), 40)
check_eq(window:Get_Window_Right(), 340, 'the size is kept')

-- Styles: SetStyle adds missing bits; DelStyle removes only when every bit is set.
local WS_VSCROLL, WS_HSCROLL = 0x00200000, 0x00100000
local style = window:GetStyle()
window:SetStyle(WS_VSCROLL)
check_eq(window:GetStyle(), style + WS_VSCROLL)
window:DelStyle(WS_VSCROLL + WS_HSCROLL)
check_eq(window:GetStyle(), style + WS_VSCROLL, 'one of two bits set: nothing removed')
window:DelStyle(WS_VSCROLL)
check_eq(window:GetStyle(), style)
local WS_EX_TOOLWINDOW = 0x80
local exStyle = window:GetStyleEX()
window:SetStyleEx(WS_EX_TOOLWINDOW)
check_eq(window:GetStyleEX(), exStyle + WS_EX_TOOLWINDOW)
window:DelStyleEx(WS_EX_TOOLWINDOW)
check_eq(window:GetStyleEX(), exStyle)

-- Flags and messages on the window's own thread.
window:GUI_Active_Win(false)
window:GUI_Active_Time(false)
window:Resizable(true)
window:GUI_Active_Win(true)
window:GUI_Active_Time(true)
check_eq(window:Send_Message(WM_USER + 100, 1, 2), true)
check_eq(window_messages(WM_USER + 100), 1, 'Send_Message reaches OnMessage')
check_eq(getmetatable(window:GetHwnd()), nil, 'a window handle is opaque')
check_eq(is_window(window:GetHwnd()), true)

-- The process-wide globals.
check_eq(type(System_UserLanguage()), 'string')
check_eq(type(System_UserCountry()), 'string')
check_eq(System_Set_WorkDir(folder), true)
check_eq(System_Get_WorkDir(), folder)
check_eq(System_Set_WorkDir('C:'), false, 'too short: refused')
check_eq(System_Get_WorkDir(), folder)
System_Load_Dir('scenes')
System_Load_Dir_Clear()

-- The IME editor on a String node, and off again.
local node = ui.node('edit')
local text = ui.unit(node, 6)
Window_IME_Edit(node, true)
check_eq(text:Get_WinEdit(), true)
Window_IME_Edit(node, false)
check_eq(text:Get_WinEdit(), false)
Window_IME_Edit(ui.node('no text'), true)
Window_IME_Stop()
check_error(function() Window_IME_Edit(text, true) end, ui.OBJECT_ERROR)

-- ---- K_Richedit ------------------------------------------------------------------------------
local edit = Make_RichEdit()
check_eq(getmetatable(edit).__typeof, 'K_Richedit')
check_eq(edit:Set_TextUTF8('x'), false, 'no control before Create')
check_eq(edit:Get_TextUTF8(), nil)
edit:Init_RichEdit('MS Gothic')
edit:Init('', 0, 0, 0, 0, 200, 100, false)
edit:Init_Color(255, 255, 255, 8, 12, 12)
check_eq(edit:Create(window:GetHwnd(), module_instance()), true)
local control = first_child(window:GetHwnd())
check_eq(is_window(control), true, 'the control is a child of the window')
local korean = '\237\149\156\234\184\128 text \195\169'
check_eq(edit:Set_TextUTF8(korean .. '\nsecond'), true)
check_eq(edit:Get_TextUTF8(), korean .. '\r\nsecond', 'UTF-8 with CR LF line ends')
check_eq(edit:Set_Text('plain'), true)
check_eq(edit:Get_Text(), 'plain')
-- Nil sends the current text again (WM_SETTEXT without a text empties the control first).
for _, set in ipairs({'Set_Text', 'Set_TextUTF8'}) do
    check_eq(edit:Send_Message(0x000C, 0, 0), true)
    check_eq(edit:Get_Text(), nil, set)
    check_eq(edit[set](edit, nil), true, set)
    check_eq(edit:Get_Text(), 'plain', set)
end
check_eq(select('#', edit:Init_RichEdit(nil)), 0, 'a nil face is taken')
edit:Set_ReadOnly(true)
for _, step in ipairs({'SetFormat_Bold', 'SetFormat_Italic', 'SetFormat_Underline', 'Increment_FontSize',
                       'Decrement_FontSize', 'Set_Bulleted', 'Set_Numbered'}) do
    check_eq(edit[step](edit), true, step)
end
check_eq(edit:SetFontFace('Tahoma'), true)
check_eq(edit:Set_Alignment(2), true)
check_eq(edit:Increment_Indent(-100), true)
check_eq(edit:On_DPIChanged(96), true)
edit:SetShow(false)
check_eq(edit:Send_Message(0x000E, 0, 0), true, 'WM_GETTEXTLENGTH')
Del_RichEdit(edit)
check_eq(is_window(control), false, 'Del_RichEdit destroys the control')
check_error(function() Del_RichEdit(edit) end, ui.OBJECT_ERROR)
check_error(function() Del_RichEdit(window) end, ui.OBJECT_ERROR)

-- Post_Message from a script thread reaches OnMessage on this thread.
Poster = {posted = 0}
function Poster.tick(self, thread)
    self.posted = self.posted + 1
    window:Post_Message(WM_USER + 200, self.posted, 0)
    if self.posted == 5 then thread:Exit() else thread:Sleep(1) end
end

function main()
    local thread = Make_Thread()
    thread:Set_ProcessCall(this_script, 'Poster', 'tick')
    thread:Set_SubData(0, '', '')
    thread:Start_Process(true)
    local received = wait_until(function()
        pump_messages()
        return (window_messages(WM_USER + 200)) == 5
    end, 10000)
    check(received, 'five posted messages arrived')
    -- The thread is gone before the run ends, so process exit never meets it mid-call.
    check(wait_until(function() return not pcall(thread.Get_SubResult, thread) end, 10000), 'the thread ended')
    local _, receiver = window_messages(WM_USER + 200)
    check_eq(receiver, thread_id(), 'handled on the window\'s thread')
end
