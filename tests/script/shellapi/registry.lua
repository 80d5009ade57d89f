-- KS_Registry_Win32 and KSS_Registry_Data as scripts use them, under a key of this process in
-- HKEY_CURRENT_USER and a URL scheme of its own, checked and made with reg.exe.
local shell = require('script.shell')
local folder = shell.folder('registry')
local OBJECT_ERROR = "no class at first argument. (forgot ':' expression ?)"

local pid = process_id()
local PATH = 'KelvraShellApi\\' .. pid
local KEY = 'HKCU\\Software\\' .. PATH
local SCHEME = 'kelvra-shellapi-' .. pid

-- The program's own view of the registry, as the 32-bit product sees it.
local function reg(command)
    return shell.run('reg ' .. command .. ' /reg:32')
end

-- reg query's listing as a table: [key .. '|' .. value name] = type .. ' ' .. data, the key
-- named as this file names it (HKCU\..., HKCR\...).
local ROOTS = {HKEY_CURRENT_USER = 'HKCU', HKEY_CLASSES_ROOT = 'HKCR'}
local function listing(text)
    local values, key = {}, nil
    for line in text:gmatch('[^\r\n]+') do
        if line:match('^HKEY_') then
            key = (line:gsub('^(HKEY_[%u_]+)', ROOTS))
        else
            local name, kind, data = line:match('^%s+(.-)%s%s%s%s(REG_[%u_]+)%s%s%s%s(.*)$')
            if not name then
                name, kind = line:match('^%s+(.-)%s%s%s%s(REG_[%u_]+)%s*$')
                data = ''
            end
            if name and key then values[key .. '|' .. name] = kind .. ' ' .. data end
        end
    end
    return values
end

-- An earlier run under the same process id may have left keys.
shell.run('reg delete "' .. KEY .. '" /f /reg:32 & reg delete "HKCR\\' .. SCHEME .. '" /f /reg:32')

local function names(r)
    local list = {}
    for i = 0, r:Get_Count() - 1 do list[#list + 1] = r:Get_Value_Name(i) end
    return table.concat(list, ' ')
end

-- The key is chosen once.
do
    local r = Make_Registry()
    check_eq(r:Set_Install_Info('a', 'b', 'c'), false, 'no key yet')
    check_eq(r:Is_Reg(), false)
    check_eq(r:Write_Reg(), false)
    check_eq(r:Create_AppInfo(false, PATH, false), true)
    check_eq(r:Create_AppInfo(false, 'Other', false), false)
    check_eq(r:Create_Install('Other'), false)
    check_eq(r:Is_Reg(), false, 'nothing written yet')
    check_eq(r:Reg_SetValue_String('Run', 'x'), false, 'the key is not created')
    check_eq(r:Is_Reg(), false)
    check_eq(r:Reg_DelValue('Run'), false)
    Del_Registry(r)
    check_eq(select(2, reg('query "' .. KEY .. '"')), false, 'nothing in the registry')
end

-- Pending values: byte order of the names, one entry per name, empty inputs left out.
do
    local r = Make_Registry()
    for _, name in ipairs({'Version', 'alpha', 'Zeta', 'AutoRun', 'DisplayName', 'Directory', 'DisplayIcon', '_x'}) do
        r:Add_Value_String(name, 'v')
    end
    check_eq(names(r), 'AutoRun Directory DisplayIcon DisplayName Version Zeta _x alpha')
    check_eq(r:Get_Value_Name(-1), nil)
    check_eq(r:Get_Value_Name(8), nil)
    r:Add_Value_Int('Version', 7)
    check_eq(r:Get_Count(), 8, 'replaced, not added')
    r:Del_Value('_x')
    r:Del_Value('missing')
    r:Add_Value_String('Directory', '')
    r:Add_Value_String('', 'text')
    r:Add_Value_Int('', 1)
    check_eq(names(r), 'AutoRun Directory DisplayIcon DisplayName Version Zeta alpha')
    check_eq(r:Get_Value_DataString('Directory'), 'v', 'an empty text changes nothing')
    r:Del_Value('Directory')
    r:Add_Value_String('Directory', '')
    check_eq(r:Get_Value_DataString('Directory'), nil)
    shell.each({
        {'type of a number', r:Get_Value_Type('Version'), 4},
        {'type of a text', r:Get_Value_Type('Zeta'), 1},
        {'type of a missing value', r:Get_Value_Type('missing'), -1},
        {'number', r:Get_Value_DataInt('Version'), 7},
        {'number of a text', r:Get_Value_DataInt('Zeta'), 0},
        {'number of a missing value', r:Get_Value_DataInt('missing'), 0},
        {'text', r:Get_Value_DataString('Zeta'), 'v'},
        {'text of a number', r:Get_Value_DataString('Version'), nil},
        {'record of a missing value', r:Get_Value_Data('missing'), nil},
    }, function(row)
        return row[2], row[3]
    end)
    r:Add_Value_Int('Negative', -1)
    check_eq(r:Get_Value_DataInt('Negative'), 4294967295, 'read back unsigned')
    check_error(function() r:Add_Value_Int('Version', 'seven') end, "bad argument #2 to 'Add_Value_Int' (int)")
    check_error(function() r:Add_Value_String('Version') end, "bad argument #2 to 'Add_Value_String' (const_string)")
    check_error(function() r:Get_Value_Name('first') end, "(int)")
    Del_Registry(r)
end

-- Records: the type may change, the data and size may not; a number comes only from four
-- bytes, and a retyped number reads as a text no longer than its block.
do
    local r = Make_Registry()
    r:Add_Value_String('Short', 'ab')
    r:Add_Value_Int('Letters', 0x44434241)
    local short, letters = r:Get_Value_Data('Short'), r:Get_Value_Data('Letters')
    check_eq(short.m_Type .. ' ' .. short.m_Size, '1 2')
    check_eq(letters.m_Type .. ' ' .. letters.m_Size, '4 4')
    check_eq(type(letters.m_Data), 'userdata')
    check_eq(getmetatable(letters.m_Data), nil, 'a handle without methods')
    check_error(function() letters.m_Size = 100 end, "cannot assign read-only member 'm_Size'")
    check_error(function() letters.m_Data = short.m_Data end, "cannot assign read-only member 'm_Data'")
    check_eq(letters.m_Size, 4)
    short.m_Type = 4
    check_eq(r:Get_Value_Type('Short'), 4, 'the record itself')
    check_eq(r:Get_Value_DataInt('Short'), 0, 'two bytes are no number')
    letters.m_Type = 1
    check_eq(r:Get_Value_DataString('Letters'), 'ABCD')
    check_eq(r:Get_Value_DataInt('Letters'), 0)
    -- A value replaced keeps its record; one deleted, or the object, takes it away.
    local kept = r:Get_Value_Data('Short')
    r:Add_Value_String('Short', 'longer text')
    check_eq(kept.m_Size, 11)
    check_eq(handle_id(kept), handle_id(short))
    r:Del_Value('Short')
    check_error(function() return short.m_Type end, OBJECT_ERROR)
    check_error(function() short.m_Type = 1 end, OBJECT_ERROR)
    r:Add_Value_String('Short', 'again')
    check_error(function() return kept.m_Size end, OBJECT_ERROR, 'also when a new record takes the name')
    check_eq(r:Get_Value_Data('Short').m_Size, 5)
    Del_Registry(r)
    check_error(function() return letters.m_Size end, OBJECT_ERROR)
end

-- Binary values come only from a reader's buffer, no more than it holds, or from a record's m_Data
-- (below).
local blobPath = shell.write(folder .. '/blob.bin', '\1\2\0\255')
do
    local r = Make_Registry()
    local reader = Make_FileReader()
    check(reader:Create(blobPath))
    local buffer = reader:GetBuffer()
    r:Add_Value_Data('Blob', buffer, 4)
    r:Add_Value_Data('Part', buffer, 2)
    r:Add_Value_Data('Long', buffer, 5)
    r:Add_Value_Data('Zero', buffer, 0)
    r:Add_Value_Data('Negative', buffer, -4)
    r:Add_Value_Data('', buffer, 4)
    check_eq(names(r), 'Blob Part')
    check_eq(r:Get_Value_Type('Blob') .. ' ' .. r:Get_Value_Data('Blob').m_Size, '3 4')
    check_eq(r:Get_Value_Data('Part').m_Size, 2)
    check_error(function() r:Add_Value_Data('Text', '\1\2\3\4', 4) end, OBJECT_ERROR)
    check_error(function() r:Add_Value_Data('Nil', nil, 4) end, OBJECT_ERROR)
    Del_FileReader(reader)
    r:Add_Value_Data('Stale', buffer, 4)
    check_eq(r:Get_Value_Type('Stale'), -1, 'the reader is gone')
    Del_Registry(r)
end

-- A record's m_Data is accepted while its record lives and holds that block, no further than the
-- record's m_Size; the copy is written as any other value.
do
    local r = Make_Registry()
    check(r:Create_AppInfo(false, PATH .. '\\Copies', false))
    local reader = Make_FileReader()
    check(reader:Create(blobPath))
    r:Add_Value_Data('Blob', reader:GetBuffer(), 4)
    Del_FileReader(reader)
    r:Add_Value_String('Text', 'abc')
    local other = Make_Registry()
    other:Add_Value_String('Other', 'xyz')
    local blob = r:Get_Value_Data('Blob')
    shell.each({
        {'Whole', blob, 4, '3 4'},
        {'Part', blob, 2, '3 2'},
        {'Capped', blob, 100, '3 4'},
        {'FromText', r:Get_Value_Data('Text'), 10, '3 3'},
        {'FromOther', other:Get_Value_Data('Other'), 3, '3 3'},
        {'Blob', blob, 4, '3 4'},  -- into its own record
    }, function(row)
        r:Add_Value_Data(row[1], row[2].m_Data, row[3])
        return r:Get_Value_Type(row[1]) .. ' ' .. r:Get_Value_Data(row[1]).m_Size, row[4]
    end)
    check_eq(r:Write_Reg(), true)
    local values = listing(reg('query "' .. KEY .. '\\Copies"'))
    shell.each({
        {'Whole', 'REG_BINARY 010200FF'},
        {'Part', 'REG_BINARY 0102'},
        {'Capped', 'REG_BINARY 010200FF'},
        {'FromText', 'REG_BINARY 616263'},
        {'FromOther', 'REG_BINARY 78797A'},
        {'Blob', 'REG_BINARY 010200FF'},
    }, function(row)
        return values[KEY .. '\\Copies|' .. row[1]], row[2]
    end)

    -- Refused: a block its record no longer holds, a deleted record's, a deleted registry's.
    local replaced = blob.m_Data
    r:Add_Value_String('Blob', string.rep('a block of another size ', 3))
    local deleted = r:Get_Value_Data('Text').m_Data
    r:Del_Value('Text')
    local gone = other:Get_Value_Data('Other').m_Data
    Del_Registry(other)
    shell.each({
        {'Replaced', replaced},
        {'Deleted', deleted},
        {'Gone', gone},
    }, function(row)
        r:Add_Value_Data(row[1], row[2], 4)
        return r:Get_Value_Type(row[1]), -1
    end)
    check_eq(r:Del_Reg(), true)
    Del_Registry(r)
end

-- Written values, as reg.exe lists them.
do
    local r = Make_Registry()
    check(r:Create_AppInfo(false, PATH, false))
    check(r:Set_Install_Info('DORVA Launcher', 'C:\\Quor Games\\DorvaPatcher.exe', '"C:\\Quor Games\\Uninstall.exe"'))
    r:Add_Value_Int('Version', 3)
    r:Add_Value_Int('EstimatedSize', 244000)
    r:Add_Value_String('Directory', 'C:\\Quor Games\\Launcher')
    r:Add_Value_String('Install Dir', 'C:/Quor Games/Launcher')
    local reader = Make_FileReader()
    reader:Create(blobPath)
    r:Add_Value_Data('Blob', reader:GetBuffer(), 4)
    Del_FileReader(reader)
    check_eq(r:Write_Reg(), true)
    check_eq(r:Is_Reg(), true)
    check_eq(r:Get_Count(), 8, 'the values stay pending')
    local listed, ok = reg('query "' .. KEY .. '"')
    check(ok, 'reg query: ' .. listed)
    local values = listing(listed)
    shell.each({
        {'DisplayName', 'REG_SZ DORVA Launcher'},
        {'DisplayIcon', 'REG_SZ C:\\Quor Games\\DorvaPatcher.exe'},
        {'UninstallString', 'REG_SZ "C:\\Quor Games\\Uninstall.exe"'},
        {'Directory', 'REG_SZ C:\\Quor Games\\Launcher'},
        {'Install Dir', 'REG_SZ C:/Quor Games/Launcher'},
        {'Version', 'REG_DWORD 0x3'},
        {'EstimatedSize', 'REG_DWORD 0x3b920'},
        {'Blob', 'REG_BINARY 010200FF'},
    }, function(row)
        return values[KEY .. '|' .. row[1]], row[2]
    end)
    -- Direct access to single values of the key.
    check_eq(r:Reg_GetValue_String('Directory'), 'C:\\Quor Games\\Launcher')
    check_eq(r:Reg_GetValue_String('Version'), '', 'a number is no text')
    check_eq(r:Reg_GetValue_String('missing'), '')
    check_eq(r:Reg_SetValue_String('Launcher', 'DorvaLauncher.exe'), true)
    check_eq(listing(reg('query "' .. KEY .. '" /v Launcher'))[KEY .. '|Launcher'], 'REG_SZ DorvaLauncher.exe')
    check_eq(r:Reg_DelValue('Launcher'), true)
    check_eq(r:Reg_GetValue_String('Launcher'), '', 'deleted')
    check_eq(r:Reg_DelValue('Launcher'), true, 'the key opened')
    Del_Registry(r)
end

-- Values made with reg.exe, read back: texts, numbers and bytes; other types and empty
-- texts left out; what was pending stays unless read over.
do
    local key = KEY .. '\\Made'
    local lines = {
        '/v Text /t REG_SZ /d "read back"',
        '/v Number /t REG_DWORD /d 42',
        '/v Bytes /t REG_BINARY /d 0102FF',
        '/v Expand /t REG_EXPAND_SZ /d "C:\\expand"',
        '/v Multi /t REG_MULTI_SZ /d "a\\0b"',
        '/v Empty /t REG_SZ /d ""',
    }
    local commands = {}
    for i, line in ipairs(lines) do commands[i] = 'reg add "' .. key .. '" ' .. line .. ' /f /reg:32' end
    local out, ok = shell.run(table.concat(commands, ' && '))
    check(ok, 'reg add: ' .. out)
    local r = Make_Registry()
    check(r:Create_AppInfo(false, PATH .. '\\Made', false))
    r:Add_Value_Int('Text', 1)
    r:Add_Value_String('Pending', 'kept')
    check_eq(r:Read_Reg(), true)
    check_eq(names(r), 'Bytes Number Pending Text')
    check_eq(r:Get_Value_DataString('Text'), 'read back')
    check_eq(r:Get_Value_Type('Text'), 1, 'read over')
    check_eq(r:Get_Value_DataInt('Number'), 42)
    check_eq(r:Get_Value_Data('Bytes').m_Size .. ' ' .. r:Get_Value_Type('Bytes'), '3 3')
    check_eq(r:Get_Value_Type('Expand'), -1)
    check_eq(r:Get_Value_DataString('Pending'), 'kept')
    Del_Registry(r)

    -- The key of the entry above now has a subkey: it is not deleted, and says so.
    local parent = Make_Registry()
    check(parent:Create_AppInfo(false, PATH, false))
    check_eq(parent:Del_Reg(), false)
    check_eq(parent:Is_Reg(), true)
    local made = Make_Registry()
    check(made:Create_AppInfo(false, PATH .. '\\Made', false))
    check_eq(made:Del_Reg(), true)
    check_eq(made:Is_Reg(), false)
    check_eq(made:Read_Reg(), false)
    check_eq(parent:Del_Reg(), true)
    check_eq(parent:Is_Reg(), false)
    Del_Registry(made)
    Del_Registry(parent)
end

-- A URL scheme written and removed.
do
    local r = Make_Registry()
    check_eq(r:Is_Scheme(), false)
    check_eq(r:Write_Scheme('C:\\x.exe'), false, 'no scheme')
    check_eq(r:Create_Scheme(SCHEME), true)
    check_eq(r:Is_Scheme(), false)
    check_eq(r:Del_Scheme(), true, 'never written: nothing to delete')
    check_eq(r:Write_Scheme('C:\\Quor Games\\Launcher\\DorvaLauncher.exe'), true)
    check_eq(r:Is_Scheme(), true)
    local root = 'HKCR\\' .. SCHEME
    local values = listing(reg('query "' .. root .. '" /s'))
    shell.each({
        {root, '(Default)', 'REG_SZ URL:' .. SCHEME .. ' Protocol'},
        {root, 'URL Protocol', 'REG_SZ '},
        {root .. '\\DefaultIcon', '(Default)', 'REG_SZ C:\\Quor Games\\Launcher\\DorvaLauncher.exe'},
        {root .. '\\shell\\open\\command', '(Default)', 'REG_SZ "C:\\Quor Games\\Launcher\\DorvaLauncher.exe" %1'},
    }, function(row)
        return values[row[1] .. '|' .. row[2]], row[3]
    end)
    check_eq(r:Del_Scheme(), true)
    check_eq(r:Is_Scheme(), false)
    Del_Registry(r)
end

-- Only live objects of Make_Registry are deleted.
do
    local r = Make_Registry()
    Del_Registry(r)
    shell.each({
        {'twice', function() Del_Registry(r) end},
        {'a method after Del', function() r:Get_Count() end},
        {'nil', function() Del_Registry(nil) end},
        {'the Win32File', function() Del_Registry(Get_WinUtil()) end},
        -- These free what they made and raise what the call raised.
        {'a reader', function()
            local x = Make_FileReader()
            local _, message = pcall(Del_Registry, x)
            Del_FileReader(x)
            error(message)
        end},
        {'dot call', function()
            local x = Make_Registry()
            local _, message = pcall(x.Get_Count)
            Del_Registry(x)
            error(message)
        end},
    }, function(row)
        return shell.raises(row[2], OBJECT_ERROR), true
    end)
end

-- The shared parent goes once no run holds keys below it.
do
    local r = Make_Registry()
    r:Create_AppInfo(false, 'KelvraShellApi', false)
    r:Del_Reg()
    Del_Registry(r)
end
