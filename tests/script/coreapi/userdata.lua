-- KS_UserData as scripts use it: saved values and their file, temporary values, lists and
-- Set_Change. The store is the process's one store; each block leaves it released.
local scratch = require('script.scratch')
local folder = scratch.folder('userdata')
local data = Get_UserData()
local MKZ = 'MKZ\0'

-- Saved and temporary values are apart.
data:Release()
data:Load(folder .. '/start.dat')
data:Set_Int('IsUninstall', 5)
data:SetTemp_Int('URL TYPE', 2)
scratch.each({
    {'saved int', data:Get_Int('IsUninstall'), 5},
    {'not a temp int', data:GetTemp_Int('IsUninstall'), 0},
    {'temp int', data:GetTemp_Int('URL TYPE'), 2},
    {'not a saved int', data:Is_Int('URL TYPE'), false},
    {'Is_Int', data:Is_Int('IsUninstall'), true},
    {'IsTemp_Int', data:IsTemp_Int('URL TYPE'), true},
    {'never set temp text', data:GetTemp_String('Overlap EXE'), nil},
    {'never set temp int', data:GetTemp_Int('Overlap EXE'), 0},
    {'never set temp float', data:GetTemp_Float('Overlap EXE'), 0},
    {'never set IsTemp_String', data:IsTemp_String('Overlap EXE'), false},
    {'missing saved text, no section', data:Get_String('Install Dir'), nil},
    {'missing saved int', data:Get_Int('missing'), 0},
    {'missing saved float', data:Get_Float('missing'), 0},
}, function(row) return row[2], row[3] end)
check_eq(data:SetTemp_String('Default Install Dir', 'C:/Quor Games'), nil, 'no result')
check_eq(data:GetTemp_String('Default Install Dir'), 'C:/Quor Games')
data:SetTemp_String('Default Install Dir', 'D:/Quor Games')
check_eq(data:GetTemp_String('Default Install Dir'), 'D:/Quor Games', 'replaced')
data:SetTemp_Float('scale', 1.25)
check_eq(data:GetTemp_Float('scale'), 1.25)
check_eq(data:IsTemp_Float('scale'), true)

-- Save, Release, Load: the file holds the document, as an MKZ container only when that is
-- shorter; the store reads both back, and so does a plain KS_Json.
local function SaveAndReload(fill, name)
    data:Release()
    File_Delete(folder .. '/' .. name)
    data:Load(folder .. '/' .. name)
    fill()
    check_eq(data:Save(folder .. '/' .. name), true, name)
    data:Release()
    check_eq(data:Get_String('Install Dir'), nil, 'released')
    data:Load(folder .. '/' .. name)
    return scratch.read(folder .. '/' .. name)
end
local small = SaveAndReload(function() data:Set_Int('clientVersion', 105) end, 'small.dat')
check_eq(small, '{\r\n\t"!DATA_INT":{\r\n\t\t"clientVersion":105\r\n\t}\r\n}', 'a short document stays plain text')
check_eq(data:Get_Int('clientVersion'), 105)
local big = SaveAndReload(function()
    for i = 1, 40 do data:Set_String('I_NAME_' .. i, 'Game number ' .. i) end
    data:Set_String('Install Dir', 'C:/Quor Games/Dorva')
    data:Set_Int('clientVersion', 106)
    data:Set_Float('ratio', 0.5)
end, 'big.dat')
check_eq(big:sub(1, 4), MKZ, 'a long document is an MKZ container')
check_eq(data:Get_String('I_NAME_40'), 'Game number 40')
check_eq(data:Get_String('Install Dir'), 'C:/Quor Games/Dorva')
check_eq(data:Get_Int('clientVersion'), 106)
check_eq(data:Get_Float('ratio'), 0.5)
check_eq(data:Include_Count('I_NAME_'), 40)
local json = Make_Json()
check(json:LoadFileName(folder .. '/big.dat'))
check_eq(json:Get_char('Install Dir', json:Get_Branch('!DATA_STRING', json:GetRoot())), 'C:/Quor Games/Dorva')
Del_Json(json)

-- Load of the same path keeps what was set since; another path starts over, temporary values too.
data:Release()
data:Load(folder .. '/small.dat')
data:SetTemp_Int('IsUninstall', 1)
data:Set_Int('after', 7)
data:Load(folder .. '/small.dat')
check_eq(data:Get_Int('after'), 7)
check_eq(data:GetTemp_Int('IsUninstall'), 1)
data:Load(folder .. '/big.dat')
check_eq(data:Get_Int('after'), 0)
check_eq(data:GetTemp_Int('IsUninstall'), 0)
check_eq(data:IsTemp_Int('IsUninstall'), false)
-- A missing file leaves an empty document: nothing saved yet, but values can be set.
data:Load(folder .. '/missing.dat')
check_eq(data:Get_String('I_NAME_1'), nil)
data:Set_String('Install Dir', 'E:/Games')
check_eq(data:Get_String('Install Dir'), 'E:/Games')
-- Without a document (after Release) setters do nothing and Save writes nothing.
data:Release()
data:Set_String('Install Dir', 'lost')
check_eq(data:Get_String('Install Dir'), nil)
check_eq(data:Save(folder .. '/none.dat'), false)
check_eq(File_IsFileExist(folder .. '/none.dat'), false)
data:Load(folder .. '/small.dat')
check_eq(data:Save(folder .. '/no_such_folder/x.dat'), false, 'the file could not be written')

-- The launcher's own keys: Include_Count counts keys that begin with the prefix, the bare
-- prefix included; a name that starts with a digit and holds blanks survives a load and save.
local launcher = scratch.write(folder .. '/launcher.dat',
    '{"!DATA_STRING":{"I_NAME_1":"3 Kingdoms","I_Dir_1":"D:/Games/3 Kingdoms","I_NAME_":"bare",' ..
    '"X_I_NAME_2":"later","I_NAME_2":"Dorva"}}')
data:Release()
data:Load(launcher)
scratch.each({
    {'count', data:Include_Count('I_NAME_'), 3},
    {'first', data:Include_String('I_NAME_', 0), '3 Kingdoms'},
    {'second', data:Include_String('I_NAME_', 1), 'bare'},
    {'third', data:Include_String('I_NAME_', 2), 'Dorva'},
    {'past the end', data:Include_String('I_NAME_', 3), nil},
    {'negative', data:Include_String('I_NAME_', -1), nil},
    {'no match', data:Include_Count('Z_'), 0},
}, function(row) return row[2], row[3] end)
check_eq(data:Save(launcher), true)
data:Release()
data:Load(launcher)
check_eq(data:Get_String('I_NAME_1'), '3 Kingdoms')
check_eq(data:Get_String('I_Dir_1'), 'D:/Games/3 Kingdoms')
check_eq(data:Save(launcher), true)
data:Release()
data:Load(launcher)
check_eq(data:Get_String('I_NAME_1'), '3 Kingdoms', 'after a second save')

-- Lists live in memory only.
data:SetList_String('names', 'a')
data:SetList_String('names', 'b')
data:SetList_String('names', 'a')
data:DelList_String('names', 'a')
check_eq(data:GetListSize_String('names'), 2)
check_eq(data:GetList_String('names', 0), 'b', 'only the first "a" went')
check_eq(data:GetList_String('names', 1), 'a')
data:DelList_String2('names', 0)
check_eq(data:GetList_String('names', 0), 'a')
for _, v in ipairs({10, 20, 30}) do data:SetList_Int('ints', v) end
data:DelList_Int('ints', 1)
data:SetList_Float('floats', 0.25)
scratch.each({
    {'int after delete', data:GetList_Int('ints', 1), 30},
    {'int size', data:GetListSize_Int('ints'), 2},
    {'int out of range', data:GetList_Int('ints', 2), 0},
    {'int negative index', data:GetList_Int('ints', -1), 0},
    {'absent int list', data:GetListSize_Int('none'), 0},
    {'float', data:GetList_Float('floats', 0), 0.25},
    {'float out of range', data:GetList_Float('floats', 1), 0},
    {'text out of range', data:GetList_String('names', 5), nil},
    {'absent text list', data:GetList_String('none', 0), nil},
}, function(row) return row[2], row[3] end)
data:ClearList_Int('ints')
data:ClearList_String('names')
data:DelList_Float('floats', 0)
check_eq(data:GetListSize_Int('ints'), 0)
check_eq(data:GetListSize_String('names'), 0)
check_eq(data:GetListSize_Float('floats'), 0)
data:Release()
check_eq(data:GetListSize_Float('floats'), 0)

-- Set_Change returns the changed copy: the argument, equal strings and a table keyed by the
-- text stay as they were.
local secret = 'Secret 1'
local keyed = {['Secret 1'] = 'value'}
local changed = data:Set_Change(secret)
check_eq(secret, 'Secret 1')
check_eq(keyed[secret], 'value')
check_eq(keyed['Secret 1'], 'value')
check_eq(#changed, #secret)
check_eq(changed:byte(1), 256 - ('S'):byte())
check_eq(data:Set_Change(changed), 'Secret 1', 'twice restores the text')
check_eq(data:Set_Change(''), nil)
check_eq(data:Set_Change('a\0b'), '\159\0\158', 'a zero byte stays')
check_eq(data:Set_Change(12), data:Set_Change('12'), 'a number is its text')

-- Argument errors before the store runs.
scratch.each({
    {'nil key', function() data:Set_Int(nil, 1) end, "bad argument #1 to 'Set_Int' (const_string)"},
    {'missing value', function() data:Set_String('k') end, "bad argument #2 to 'Set_String' (const_string)"},
    {'text for int', function() data:Set_Int('k', 'many') end, "bad argument #2 to 'Set_Int' (int)"},
    {'Set_Change nil', function() data:Set_Change(nil) end, "bad argument #1 to 'Set_Change' (string)"},
    {'Set_Change table', function() data:Set_Change({}) end, "bad argument #1 to 'Set_Change' (string)"},
    {'dot call', function() data.Get_Int('k') end, "no class at first argument"},
    {'Set_Change dot call', function() data.Set_Change('k') end, "no class at first argument"},
}, function(row)
    local ok, message = pcall(row[2])
    return not ok and message:find(row[3], 1, true) ~= nil, true
end)
