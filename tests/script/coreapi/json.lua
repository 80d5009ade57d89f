-- KS_Json and KSS_Branch as scripts use them: Make_Json, Del_Json, Save_Json and the 41
-- methods, with explicit branch arguments.
local scratch = require('script.scratch')
local folder = scratch.folder('json')
local OBJECT_ERROR = "no class at first argument. (forgot ':' expression ?)"

-- The version request body, built as the install page builds it, against the writer's
-- rules written out by hand: "{", CR LF, one TAB-indented line per member, "}".
do
    local json = Make_Json()
    check(json:Create())
    local branch = json:GetCurrentBranch()
    check(json:Set_char('svcCd', 'DORVA_LAUNCHER', branch))
    check(json:Set_char('os', 'WIN64', branch))
    check_eq(json:GetJSONString(), '{\r\n\t"svcCd":"DORVA_LAUNCHER",\r\n\t"os":"WIN64"\r\n}')
    Del_Json(json)
end

-- A document without a root: nothing to write, nothing to read.
do
    local json = Make_Json()
    local path = folder .. '/never.json'
    check_eq(json:GetJSONString(), nil)
    check_eq(json:GetRoot(), nil)
    check_eq(json:GetCurrentBranch(), nil)
    check_eq(json:GetCurrentBranchName(), '')
    check_eq(Save_Json(json, path), false)
    check_eq(json:SaveFileName(path), false)
    check_eq(File_IsFileExist(path), false)
    Del_Json(json)
end

local json = Make_Json()
check(json:Create())
local root = json:GetRoot()

-- Reads of member texts (Get_char of "null" is empty, Get_bool only for "true").
check(json:ParseString('{"n":null,"one":"1","t":true,"f":"false","x":"12abc","neg":" -7",' ..
                       '"pi":"3.5e1","word":"text","branch":{"in":99}}'))
root = json:GetRoot()
scratch.each({
    {'Get_char null', json:Get_char('n', root), ''},
    {'Get_int null', json:Get_int('n', root), 0},
    {'Get_float null', json:Get_float('n', root), 0},
    {'Get_bool "1"', json:Get_bool('one', root), false},
    {'Get_bool true', json:Get_bool('t', root), true},
    {'Get_bool "false"', json:Get_bool('f', root), false},
    {'Get_int leading digits', json:Get_int('x', root), 12},
    {'Get_int blank and sign', json:Get_int('neg', root), -7},
    {'Get_float exponent', json:Get_float('pi', root), 35},
    {'Get_int word', json:Get_int('word', root), 0},
    {'Get_char missing', json:Get_char('missing', root), ''},
    {'Get_int missing', json:Get_int('missing', root), 0},
    {'Get_bool missing', json:Get_bool('missing', root), false},
    {'Get_char of a branch', json:Get_char('branch', root), ''},
    {'Get_Branch of a value', json:Get_Branch('word', root), nil},
    {'Get_Branch', json:Get_int('in', json:Get_Branch('branch', root)), 99},
}, function(row) return row[2], row[3] end)

-- IsExistValue compares the value texts of the current branch, not the names.
scratch.each({
    {'a name', 'word', false},
    {'a value text', 'text', true},
    {'a bool text', 'true', true},
    {'a branch name', 'branch', false},
    {'a value of a child', '99', false},
}, function(row) return json:IsExistValue(row[2]), row[3] end)
check_eq(json:IsExist('branch', root), true)
check_eq(json:IsExist('text', root), false)

-- Set_char on a member of type number changes the text and keeps the type: numeric text is
-- written bare, a text that would not read back bare between quotes.
do
    local doc = Make_Json()
    check(doc:ParseString('{"count":"5","name":"7"}'))
    local top = doc:GetRoot()
    check(doc:Set_char('count', '42', top))
    check(doc:Set_char('name', '1 Player', top))
    check_eq(doc:GetJSONString(), '{\r\n\t"count":42,\r\n\t"name":"1 Player"\r\n}')
    check(doc:ParseString(doc:GetJSONString()))
    check_eq(doc:Get_char('name', doc:GetRoot()), '1 Player')
    Del_Json(doc)
end

-- Lists: AddList_* names members by the branch's member count; GetList_* reads by that name.
do
    local doc = Make_Json()
    doc:Create()
    local list = doc:Add_Branch('list', doc:GetRoot())
    check(doc:SetArray(true, list))
    check(doc:Is_List(list))
    check(doc:AddList_int(10, list))
    check(doc:AddList_char('twenty', list))
    check(doc:AddList_bool(true, list))
    check_eq(doc:Get_ListCount(list), 3)
    check(doc:AddList_int(40, list))
    check_eq(doc:GetList_int(3, list), 40, 'the fourth member is "00003"')
    check_eq(doc:Get_int('00003', list), 40)
    check_eq(doc:GetList_char(1, list), 'twenty')
    check_eq(doc:GetList_bool(2, list), true)
    check(doc:AddList_float(0.5, list))
    check_eq(doc:GetList_float(4, list), 0.5)
    check_eq(doc:Get_char('00004', list), '0.500000')
    -- A branch added inside a list is always a new one; Get_List goes by position.
    local first = doc:Add_Branch('item', list)
    local second = doc:Add_Branch('item', list)
    check(first ~= nil and second ~= nil)
    check(doc:Set_int('id', 1, first))
    check(doc:Set_int('id', 2, second))
    check_eq(doc:Get_int('id', doc:Get_List(5, list)), 1)
    check_eq(doc:Get_int('id', doc:Get_List(6, list)), 2)
    check_eq(doc:Get_List(0, list), nil, 'a value member')
    check_eq(doc:Get_List(7, list), nil)
    check_eq(doc:Get_List(-1, list), nil)
    check_eq(doc:Get_ListCount(list), 7)
    check_eq(list.m_ValueCount, 5)
    -- A list whose fourth member carries another name: GetList_int(3) finds nothing.
    local other = doc:Add_Branch('other', doc:GetRoot())
    doc:Set_int('a', 1, other)
    doc:Set_int('b', 2, other)
    doc:Set_int('c', 3, other)
    doc:Set_int('d', 4, other)
    check_eq(doc:GetList_int(3, other), 0)
    check_eq(doc:Get_ListCount(other), 4)
    check_eq(doc:Is_List(other), false)
    Del_Json(doc)
end

-- m_ValueCount names the next list member: scripts read it, never write it.
do
    local doc = Make_Json()
    doc:Create()
    local top = doc:GetRoot()
    doc:Set_int('a', 1, top)
    doc:Add_Branch('b', top)
    check_eq(top.m_ValueCount, 1)
    check_error(function() top.m_ValueCount = 5 end, "cannot assign read-only member 'm_ValueCount'")
    check_eq(top.m_ValueCount, 1)
    Del_Json(doc)
end

-- The cursor.
do
    local doc = Make_Json()
    check(doc:ParseString('{"a":{"x":1},"v":2,"b":{"y":2},"c":[1]}'))
    check_eq(doc:GetCurrentBranchName(), '')
    check(doc:GotoFirstBranch())
    check_eq(doc:GetCurrentBranchName(), 'a')
    check(doc:GotoNextBranch())
    check_eq(doc:GetCurrentBranchName(), 'b', 'value members are skipped')
    check(doc:GotoNextBranch())
    check_eq(doc:GetCurrentBranchName(), 'c')
    check_eq(doc:GotoNextBranch(), false)
    doc:GotoParent()
    check_eq(doc:Get_int('v', doc:GetCurrentBranch()), 2, 'back at the root')
    check_eq(doc:GotoNextBranch(), false, 'at the root')
    check(doc:GotoBranch('b'))
    check_eq(doc:Get_int('y', doc:GetCurrentBranch()), 2)
    check_eq(doc:GotoBranch('missing'), false)
    check_eq(doc:GetCurrentBranchName(), 'b')
    doc:GotoTop()
    doc:GotoParent()
    check_eq(doc:GetCurrentBranch(), nil, 'above the root')
    check_eq(doc:GotoBranch('a'), false)
    check(doc:SetCurrentBranch(doc:Get_Branch('a', doc:GetRoot())))
    check_eq(doc:GetCurrentBranchName(), 'a')
    Del_Json(doc)
end

-- SetBranchName takes a script text. The writer shows the new name; lookups keep the old one.
do
    local doc = Make_Json()
    doc:Create()
    local child = doc:Add_Branch('old', doc:GetRoot())
    doc:Set_int('v', 1, child)
    check(doc:SetBranchName('new', child))
    check_eq(doc:GetJSONString_Branch(doc:GetRoot()), '{\r\n\t"new":{\r\n\t\t"v":1\r\n\t}\r\n}')
    check_eq(doc:GetJSONString_Branch(child), '{\r\n\t"v":1\r\n}')
    check(doc:Get_Branch('old', doc:GetRoot()) ~= nil)
    check_eq(doc:Get_Branch('new', doc:GetRoot()), nil)
    Del_Json(doc)
end

-- Create starts a new tree; Init leaves none.
do
    local doc = Make_Json()
    doc:Create()
    doc:Set_int('a', 1, doc:GetRoot())
    check(doc:Create())
    check_eq(doc:IsExist('a', doc:GetRoot()), false)
    check_eq(doc:GetJSONString(), '{\r\n\r\n}')
    doc:Init()
    check_eq(doc:GetRoot(), nil)
    check_eq(doc:GetJSONString(), nil)
    Del_Json(doc)
end

-- Set_bool, Set_int and Set_float texts; an existing name keeps its member.
do
    local doc = Make_Json()
    doc:Create()
    local top = doc:GetRoot()
    check(doc:Set_bool('on', true, top))
    check(doc:Set_int('n', -3, top))
    check(doc:Set_float('f', 2.25, top))
    check(doc:Set_int('n', 4, top))
    check_eq(doc:GetJSONString(), '{\r\n\t"on":true,\r\n\t"n":4,\r\n\t"f":2.250000\r\n}')
    check_eq(doc:Get_float('f', top), 2.25)
    Del_Json(doc)
end

-- Files: Save_Json and SaveFileName write the text as it is; LoadFileName reads it back.
do
    local doc = Make_Json()
    doc:Create()
    doc:Set_char('name', 'Quor Games', doc:GetRoot())
    local text = doc:GetJSONString()
    local path = folder .. '/saved.json'
    check_eq(Save_Json(doc, path), true)
    check_eq(scratch.read(path), text)
    check_eq(doc:SaveFileName(folder .. '/saved2.json'), true)
    check_eq(scratch.read(folder .. '/saved2.json'), text)
    check_eq(Save_Json(doc, folder .. '/no_such_folder/x.json'), false, 'the file was not written')
    local loaded = Make_Json()
    check(loaded:LoadFileName(path))
    check_eq(loaded:Get_char('name', loaded:GetRoot()), 'Quor Games')
    check_eq(loaded:LoadFileName(folder .. '/missing.json'), false)
    check_eq(loaded:Get_char('name', loaded:GetRoot()), 'Quor Games', 'a failed load keeps the tree')
    Del_Json(loaded)
    Del_Json(doc)
end

-- Explicit branches: nil, a text, a number or another object there is refused before the
-- engine runs; so are nil texts and missing arguments.
local reader = Make_FileReader()
scratch.each({
    {'nil branch', function() json:Get_char('word', nil) end, OBJECT_ERROR},
    {'text branch', function() json:Get_int('word', 'root') end, OBJECT_ERROR},
    {'number branch', function() json:Set_int('a', 1, 5) end, OBJECT_ERROR},
    {'other object', function() json:Get_ListCount(reader) end, OBJECT_ERROR},
    {'document as branch', function() json:Is_List(json) end, OBJECT_ERROR},
    {'SetCurrentBranch nil', function() json:SetCurrentBranch(nil) end, OBJECT_ERROR},
    {'missing branch', function() json:Get_char('word') end, OBJECT_ERROR},
    {'nil name', function() json:Get_char(nil, root) end, "bad argument #1 to 'Get_char' (const_string)"},
    {'nil text', function() json:Set_char('a', nil, root) end, "bad argument #2 to 'Set_char' (string)"},
    {'nil list text', function() json:AddList_char(nil, root) end, "bad argument #1 to 'AddList_char' (string)"},
    {'SetBranchName nil', function() json:SetBranchName(nil, root) end,
     "bad argument #1 to 'SetBranchName' (const_string)"},
    {'Save_Json nil path', function() Save_Json(json, nil) end, "bad argument #2 to 'Save_Json' (const_string)"},
    {'Save_Json nil document', function() Save_Json(nil, 'x') end, OBJECT_ERROR},
    {'dot call', function() json.GetRoot() end, OBJECT_ERROR},
}, function(row)
    local ok, message = pcall(row[2])
    return not ok and message:find(row[3], 1, true) ~= nil, true
end)
check_eq(json:Get_char('word', root), 'text', 'the document is unchanged')

-- Del_Json frees only a live document that Make_Json made; anything else raises and frees nothing.
local gone = Make_Json()
Del_Json(gone)
scratch.each({
    {'nil', function() Del_Json(nil) end},
    {'a reader', function() Del_Json(reader) end},
    {'a branch', function() Del_Json(root) end},
    {'deleted twice', function() Del_Json(gone) end},
    {'a text', function() Del_Json('doc') end},
}, function(row)
    local ok, message = pcall(row[2])
    return not ok and message:find(OBJECT_ERROR, 1, true) ~= nil, true
end)
check_error(function() gone:GetRoot() end, OBJECT_ERROR, 'a deleted document is refused')
check_eq(reader:GetSize(), 0, 'the reader is still there')
check_eq(json:Get_char('word', root), 'text')
Del_FileReader(reader)
Del_Json(json)
