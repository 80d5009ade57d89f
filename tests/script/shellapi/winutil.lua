-- The WinUtil_* globals as scripts use them: separators, conversion, system queries, folders,
-- shortcuts and programs. The window functions are in windows.lua, the locale in locale.lua.
local shell = require('script.shell')
local folder = shell.folder('winutil')
local OBJECT_ERROR = "no class at first argument. (forgot ':' expression ?)"

-- Separators: the converted copy is the result.
shell.each({
    {'back to slash', WinUtil_BackSlash_To_Slash, 'C:\\Quor Games\\Launcher', 'C:/Quor Games/Launcher'},
    {'slash to back', WinUtil_Slash_To_BackSlash, 'C:/Quor Games/Launcher', 'C:\\Quor Games\\Launcher'},
    {'mixed to slash', WinUtil_BackSlash_To_Slash, 'a/b\\c\\', 'a/b/c/'},
    {'mixed to back', WinUtil_Slash_To_BackSlash, '/a\\b/c', '\\a\\b\\c'},
    {'no separators', WinUtil_Slash_To_BackSlash, 'plain.txt', 'plain.txt'},
    {'empty', WinUtil_BackSlash_To_Slash, '', ''},
    {'a number reads as its text', WinUtil_BackSlash_To_Slash, 12, '12'},
}, function(row)
    return row[2](row[3]), row[4]
end)

-- ... and the argument stays as it was: the local, the field it came from, an equal literal
-- and a table key of the same text.
do
    local install = {dir = 'C:\\Quor Games\\Launcher'}
    local keys = {['C:\\Quor Games\\Launcher'] = 'found'}
    local dir = install.dir
    local slashed = WinUtil_BackSlash_To_Slash(dir)
    check_eq(slashed, 'C:/Quor Games/Launcher')
    check_eq(dir, 'C:\\Quor Games\\Launcher', 'the local')
    check_eq(install.dir, 'C:\\Quor Games\\Launcher', 'the field')
    check(dir == 'C:\\Quor Games\\Launcher', 'an equal literal')
    check_eq(keys[dir], 'found', 'a table key')
    check_eq(next(keys), 'C:\\Quor Games\\Launcher', 'the key itself')
    local back = WinUtil_Slash_To_BackSlash(slashed)
    check_eq(slashed, 'C:/Quor Games/Launcher', 'the slashed copy')
    check_eq(back, dir)
end

-- Nil or no text (the row's count of nil arguments): the separator and conversion globals give nil.
shell.each({
    {'back to slash of nil', WinUtil_BackSlash_To_Slash, 1},
    {'back to slash of nothing', WinUtil_BackSlash_To_Slash, 0},
    {'slash to back of nil', WinUtil_Slash_To_BackSlash, 1},
    {'slash to back of nothing', WinUtil_Slash_To_BackSlash, 0},
    {'to UTF-8 of nil', WinUtil_ConverterUTF8, 1},
    {'to ANSI of nil', WinUtil_ConverterANSI, 1},
}, function(row)
    local ok, result = pcall(row[2], unpack({}, 1, row[3]))
    return tostring(ok) .. ':' .. tostring(result), 'true:nil'
end)
check_error(function() WinUtil_BackSlash_To_Slash({}) end, "bad argument #1 to 'WinUtil_BackSlash_To_Slash' (string)")

-- Conversion between the user language's code page and UTF-8: whole, however long. The sample
-- is one character of that code page, in UTF-8.
do
    local samples = {ko = '\234\176\128', ja = '\227\129\130', th = '\224\184\129', ['zh-chs'] = '\228\184\173',
                     ['zh-cht'] = '\228\184\173'}
    local sample = samples[WinUtil_UserLanguage()] or '\195\169'  -- else a code page with e acute
    local native = WinUtil_ConverterANSI(sample)
    check(#native > 0 and native ~= sample, 'the sample has a character of its own in the code page')
    check_eq(WinUtil_ConverterUTF8(native), sample, 'back again')
    shell.each({
        {'ASCII to UTF-8', WinUtil_ConverterUTF8, 'Install Directory', 'Install Directory'},
        {'ASCII to ANSI', WinUtil_ConverterANSI, 'Install Directory', 'Install Directory'},
        {'empty', WinUtil_ConverterUTF8, '', ''},
        {'a number', WinUtil_ConverterANSI, 300, '300'},
        -- Over 2,047 bytes each way, never cut, never half a character.
        {'long to UTF-8', WinUtil_ConverterUTF8, string.rep(native, 2100), string.rep(sample, 2100)},
        {'long to ANSI', WinUtil_ConverterANSI, string.rep(sample, 2100), string.rep(native, 2100)},
        {'long ASCII', WinUtil_ConverterUTF8, string.rep('a', 5000), string.rep('a', 5000)},
    }, function(row)
        local result = row[2](row[3])
        return #result .. ':' .. tostring(result == row[4]), #row[4] .. ':true'
    end)
    check_error(function() WinUtil_ConverterUTF8(true) end, "bad argument #1 to 'WinUtil_ConverterUTF8' (string)")
end

-- System queries.
check_eq(type(WinUtil_Is_Win64()), 'boolean')
do
    -- The installer asks for (10, 0); the value read exists from Windows 10 on.
    local ten = WinUtil_Windows_Version(10, 0)
    if not ten then
        print('skip: this system has no "CurrentMajorVersionNumber" (Wine, or before Windows 10)')
        -- Missing counts as -1, compared as a signed number: only -1 itself is reached.
        check_eq(WinUtil_Windows_Version(0, 0), false)
        check_eq(WinUtil_Windows_Version(-1, 0), true)
    else
        check_eq(WinUtil_Windows_Version(0, 99), true)
        check_eq(WinUtil_Windows_Version(1000, 0), false)
    end
    check_error(function() WinUtil_Windows_Version('ten', 0) end, "(uint)")
end

-- Known folders: texts of their own.
do
    local folders = {}
    for _, name in ipairs({'WinUtil_DesktopDirectory', 'WinUtil_ProgramsDirectory', 'WinUtil_TempDirectory',
                           'WinUtil_StartupDirectory'}) do
        local path = _G[name]()
        check(type(path) == 'string' and #path > 3, name)
        check_eq(folders[path], nil, name .. ' differs from the others')
        folders[path] = name
    end
    check(WinUtil_TempDirectory():find('Templates', 1, true), 'the Templates folder')
end

-- Free space in millions of bytes; a drive that does not exist has none.
do
    check(WinUtil_DiskFreeSpace_MB(Get_WinUtil():Get_BackupDir()) > 0, 'the drive of this program has room')
    local missing
    for code = string.byte('Z'), string.byte('D'), -1 do
        local drive = string.char(code) .. ':/'
        if not File_IsDirExist(drive) then missing = drive break end
    end
    if missing then check_eq(WinUtil_DiskFreeSpace_MB(missing .. 'Games'), 0, missing) end
    check_eq(WinUtil_DiskFreeSpace_MB(''), 0)
    check_error(function() WinUtil_DiskFreeSpace_MB(nil) end, "(const_string)")
end

-- Folder removal: a whole tree goes; a folder with a dot-file stays with it, less its other
-- files; a file or a missing path is no folder.
do
    local function tree(name, files)
        local root = folder .. '/' .. name
        File_MakeDir(root .. '/sub/deeper')
        for _, file in ipairs(files) do shell.write(root .. '/' .. file, 'x') end
        return root
    end
    local whole = tree('whole', {'a.txt', 'sub/b.txt', 'sub/deeper/c.txt'})
    check_eq(WinUtil_Remove_Dir(whole), true)
    check_eq(File_IsDirExist(whole), false)
    local dotted = tree('dotted', {'a.txt', 'sub/.keep'})
    check_eq(WinUtil_Remove_Dir(WinUtil_Slash_To_BackSlash(dotted)), false)
    check_eq(File_IsFileExist(dotted .. '/sub/.keep'), true)
    check_eq(File_IsFileExist(dotted .. '/a.txt'), false)
    local file = shell.write(folder .. '/plain.txt', 'x')
    check_eq(WinUtil_Remove_Dir(file), false)
    check_eq(File_IsFileExist(file), true)
    check_eq(WinUtil_Remove_Dir(folder .. '/missing'), false)
end

-- Shortcuts: a link made, found, deleted.
do
    local target = shell.write(folder .. '/target.txt', 'target')
    local dir = WinUtil_Slash_To_BackSlash(folder)
    check_eq(WinUtil_Create_Link(dir, 'target.txt', dir, 'Target.lnk', 'the target', ''), true)
    check_eq(WinUtil_Is_Link(dir, 'Target.lnk'), true)
    check_eq(WinUtil_Delete_Link(dir, 'Target.lnk'), true)
    check_eq(WinUtil_Is_Link(dir, 'Target.lnk'), false)
    check_eq(WinUtil_Delete_Link(dir, 'Target.lnk'), false, 'gone already')
    check_eq(WinUtil_Create_Link(dir, 'target.txt', dir, 'Args.lnk', '', '/k'), true, 'with arguments')
    check_eq(WinUtil_Is_Link(dir, 'Args.lnk'), true)
    shell.each({
        {'no link name', function() return WinUtil_Create_Link(dir, 'target.txt', dir, '', 'd', '') end},
        {'no folder', function() return WinUtil_Create_Link('', 'target.txt', dir, 'x.lnk', 'd', '') end},
        {'link folder missing', function() return WinUtil_Create_Link(dir, 'target.txt', dir .. '\\none', 'x.lnk', '', '') end},
        {'Is_Link without name', function() return WinUtil_Is_Link(dir, '') end},
        {'Is_Link without folder', function() return WinUtil_Is_Link('', 'target.txt') end},
        {'Delete_Link without name', function() return WinUtil_Delete_Link(dir, '') end},
    }, function(row)
        return row[2](), false
    end)
    check_eq(File_IsFileExist(folder .. '/x.lnk'), false, 'nothing made')
    check_eq(WinUtil_Is_Link(dir, 'target.txt'), true, 'any file counts')
    check_error(function() WinUtil_Create_Link(dir, 'target.txt', dir, 'y.lnk', 'd') end,
                "bad argument #6 to 'WinUtil_Create_Link' (string)")

    -- A web link with its address and icon.
    check_eq(WinUtil_Create_Url('https://example.invalid/', dir, 'Site.url', target, 2), true)
    check_eq(WinUtil_Is_Link(dir, 'Site.url'), true)
    local site = shell.read(folder .. '/Site.url') or ''
    check(shell.has(site, 'URL=https://example.invalid/'), 'the address is in the file')
    -- Key names carry no case: Windows writes "IconIndex", Wine "ICONINDEX".
    check(shell.has(site:upper(), 'ICONINDEX=2'), 'the icon index is in the file')
    check_eq(WinUtil_Create_Url('https://example.invalid/', dir, 'NoIcon.url', '', 0), false)
    check_eq(WinUtil_Is_Link(dir, 'NoIcon.url'), false)
end

-- Processes: exact image names.
shell.each({
    {'own image name', 'script_run.exe', true},
    {'other case', 'SCRIPT_RUN.EXE', false},
    {'with a folder', 'run/script_run.exe', false},
    {'empty', '', false},
}, function(row)
    return WinUtil_IsExecute(row[2]), row[3]
end)
check_eq(WinUtil_Active_Process('kelvra_no_such_program.exe'), false)
check_eq(WinUtil_Active_Process(''), false)

-- Programs started through the shell run with their parameters.
local started = {folder .. '/execute.txt', folder .. '/executeex.txt'}
WinUtil_Execute('cmd.exe', '/c echo shell> "' .. WinUtil_Slash_To_BackSlash(started[1]) .. '"')
WinUtil_ExecuteEx('cmd.exe', '/c echo shellex> "' .. WinUtil_Slash_To_BackSlash(started[2]) .. '"', true)
check_error(function() WinUtil_ExecuteEx('cmd.exe', '/c exit') end, "(boolean)")

function main()
    check(wait_until(function()
        return shell.has(shell.read(started[1]) or '', 'shell') and shell.has(shell.read(started[2]) or '', 'shellex')
    end, 20000), 'both programs wrote their files')
end
