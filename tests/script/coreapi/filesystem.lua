-- The KSL_FileSystem globals as scripts use them, in a scratch folder. CTest also checks
-- that File_Log logged its text word for word.
local scratch = require('script.scratch')
local folder = scratch.folder('filesystem')

local function windows(path) return (path:gsub('/', '\\')) end

-- File_GetDirectory: the text before the last separator, whole however long.
local long = 'C:/' .. string.rep('x', 2000) .. '\\sub'
scratch.each({
    {'slash then backslash', 'a/b\\c.txt', 'a/b'},
    {'backslash then slash', 'a\\b/c.txt', 'a\\b'},
    {'no separator', 'name.txt', ''},
    {'empty', '', ''},
    {'trailing separator', 'a/b/', 'a/b'},
    {'longer than a scratch slot', long .. '/name', long},
}, function(row) return File_GetDirectory(row[2]), row[3] end)

local file = scratch.write(folder .. '/file.txt', 'twelve bytes')
local sub = folder .. '/sub'
check(File_MakeDir(sub))
local hidden = folder .. '/hidden'
local readOnly = folder .. '/readonly'
check(File_MakeDir(hidden))
check(File_MakeDir(readOnly))
-- Folders that carry more than the directory bit (Wine keeps "hidden" on a folder, not "read-only").
os.execute('attrib +h "' .. windows(hidden) .. '" >NUL')
os.execute('attrib +r "' .. windows(readOnly) .. '" >NUL')

scratch.each({
    {'IsFileExist file', File_IsFileExist(file), true},
    {'IsFileExist folder', File_IsFileExist(sub), true},
    {'IsFileExist missing', File_IsFileExist(folder .. '/missing'), false},
    {'IsFileExistAtCache file', File_IsFileExistAtCache(file), false},
    {'IsDirExist folder', File_IsDirExist(sub), true},
    {'IsDirExist hidden folder', File_IsDirExist(hidden), true},
    {'IsDirExist read-only folder', File_IsDirExist(readOnly), true},
    {'IsDirExist file', File_IsDirExist(file), false},
    {'IsDirExist missing', File_IsDirExist(folder .. '/missing'), false},
    {'Size file', File_Size(file), 12},
    {'Size missing', File_Size(folder .. '/missing'), 0},
    {'Size folder', File_Size(sub), 0},
}, function(row) return row[2], row[3] end)
os.execute('attrib -r "' .. windows(readOnly) .. '" >NUL')

-- Nested File_MakeDir, and its failure below a file.
check_eq(File_MakeDir(folder .. '/a/b\\c/d'), true)
check_eq(File_IsDirExist(folder .. '/a/b/c/d'), true)
check_eq(File_MakeDir(folder .. '/a/b'), true, 'an existing folder')
check_eq(File_MakeDir(file .. '/below'), false)
check_eq(File_IsFileExist(file .. '/below'), false)

-- Copy replaces, Rename never does, Delete once.
local other = scratch.write(folder .. '/other.txt', 'other')
check_eq(File_Copy(file, other), true)
check_eq(scratch.read(other), 'twelve bytes', 'the copy replaced the target')
check_eq(File_Copy(folder .. '/missing', other), false)
scratch.write(other, 'other')
check_eq(File_Rename(file, other), false)
check_eq(scratch.read(file), 'twelve bytes')
check_eq(scratch.read(other), 'other')
check_eq(File_Rename(other, folder .. '/renamed.txt'), true)
check_eq(File_IsFileExist(other), false)
check_eq(scratch.read(folder .. '/renamed.txt'), 'other')
check_eq(File_Delete(folder .. '/renamed.txt'), true)
check_eq(File_Delete(folder .. '/renamed.txt'), false)

-- File_FindFirst_Ext: a bare name, or nil.
local found = scratch.folder('filesystem_find')
check_eq(File_FindFirst_Ext(found, 'pck'), nil, 'no match')
scratch.write(found .. '/data.pck', '')
check_eq(File_FindFirst_Ext(found, 'pck'), 'data.pck')
check_eq(File_FindFirst_Ext(found .. '/missing', 'pck'), nil)

check_eq(File_Compare_String('abc', 'abc'), true)
check_eq(File_Compare_String('abc', 'abd'), false)
check_eq(File_Compare_String('abc', 'ab'), false)
check_eq(File_Compare_String('', ''), true)

-- A text with format sequences is logged as it is (CTest matches the line).
check_eq(File_Log('100%s %d as it is'), nil)

check_eq(IS_WINDOWS(), true)
check_eq(IS_ANDROID(), false)
check_eq(IS_IOS(), false)
check_eq(IS_TOOL(), false)
local seconds = Get_SecondCount()
check(seconds >= 0 and seconds <= 4294967 and seconds == math.floor(seconds), tostring(seconds))
check(Get_SecondCount() >= seconds)

-- Texts typed char* report "string"; nil is refused before the file system is touched.
scratch.each({
    {'GetDirectory', function() File_GetDirectory(nil) end, "bad argument #1 to 'File_GetDirectory' (string)"},
    {'Delete', function() File_Delete(nil) end, "bad argument #1 to 'File_Delete' (string)"},
    {'Rename', function() File_Rename(file) end, "bad argument #2 to 'File_Rename' (string)"},
    {'Copy', function() File_Copy(nil, file) end, "bad argument #1 to 'File_Copy' (string)"},
    {'MakeDir', function() File_MakeDir({}) end, "bad argument #1 to 'File_MakeDir' (string)"},
    {'Compare a', function() File_Compare_String(nil, 'b') end, "bad argument #1 to 'File_Compare_String' (string)"},
    {'Compare b', function() File_Compare_String('a', nil) end, "bad argument #2 to 'File_Compare_String' (string)"},
    {'Log', function() File_Log(nil) end, "bad argument #1 to 'File_Log' (const_string)"},
    {'FindFirst', function() File_FindFirst_Ext(found) end, "bad argument #2 to 'File_FindFirst_Ext' (string)"},
}, function(row)
    local ok, message = pcall(row[2])
    return not ok and message:find(row[3], 1, true) ~= nil, true
end)
check_eq(scratch.read(file), 'twelve bytes')
