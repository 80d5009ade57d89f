-- Win32File as scripts use it: the one object, its folders and names, and its text-mode files.
-- The dialogs are in windows.lua.
local shell = require('script.shell')
local folder = shell.folder('win32file')
local OBJECT_ERROR = "no class at first argument. (forgot ':' expression ?)"

local util = Get_WinUtil()
check_eq(handle_id(Get_WinUtil()), handle_id(util), 'one object')
check_eq(util:Get_MainExe(), 'script_run.exe')
local backup = util:Get_BackupDir()
check(backup:sub(-4) == '/run' and not shell.has(backup, '\\'), 'the program folder with slashes: ' .. backup)
check_eq(util:Get_WorkDir(), backup, 'the work folder starts there')
check_eq(util:Get_Dir(), util:Get_WorkDir())
-- No main window or module handle was stored in this program.
check_eq(util:GetHwnd(), nil)
check_eq(util:GetInstance(), nil)
check_eq(util:Get_FileName(), '')

-- Text-mode files: a line feed is written as CR LF and read back as LF; zero bytes stay.
shell.each({
    {'zero bytes and a line', 'a\0b\nc', 100, true, 'a\0b\r\nc'},
    {'the first bytes', 'abcdef', 3, true, 'abc'},
    {'no more than the text', 'abc', 1000, true, 'abc'},
    {'nothing', 'abc', 0, true, ''},
    {'a negative size', 'abc', -1, false, nil},
}, function(row)
    local path = folder .. '/save_' .. row[1]:gsub(' ', '_') .. '.txt'
    local saved = util:SaveFile(path, row[2], row[3])
    return tostring(saved) .. ' ' .. tostring(shell.read(path)), tostring(row[4]) .. ' ' .. tostring(row[5])
end)
check_eq(util:SaveFile(folder .. '/no_such_folder/x.txt', 'abc', 3), false)

-- LoadFile gives the bytes read: zero bytes kept, CR LF read as LF. A second argument is
-- never written through, whatever it is.
do
    local path = shell.write(folder .. '/load.bin', 'x\0y\r\nz\0')
    local reader = Make_FileReader()
    check(reader:Create(path))
    shell.each({
        {'alone'},
        {'nil', nil},
        {'a number', 42},
        {'a table', {}},
        {'the Win32File', util},
        {'a byte handle', reader:GetBuffer()},
    }, function(row)
        return util:LoadFile(path, row[2]), 'x\0y\nz\0'
    end)
    check_eq(reader:GetSize(), 7, 'the reader is as it was')
    Del_FileReader(reader)
    check_eq(util:LoadFile(shell.write(folder .. '/empty.txt', '')), '')
    check_eq(util:LoadFile(folder .. '/missing.txt'), nil)
    check_error(function() util:LoadFile(nil) end, "bad argument #1 to 'LoadFile' (string)")
    check_error(function() util.LoadFile(path) end, OBJECT_ERROR)
end

-- The work folder: made when missing and made current; Set_WorkDir gives scripts no result.
do
    local work = folder .. '/work'
    check_eq(select('#', util:Set_WorkDir(work)), 0)
    check_eq(util:Get_WorkDir(), work, 'kept as given')
    check_eq(File_IsDirExist(work), true)
    check_eq(select('#', util:Set_WorkDir('C:')), 0)
    check_eq(util:Get_WorkDir(), work, 'too short: nothing changes')
    check_eq(util:Get_BackupDir(), backup)
    util:Restore_Dir()
    check_eq(util:Get_WorkDir(), backup)
    check_error(function() util:Set_WorkDir(nil) end, "(const_string)")
end
