-- JSON handles kept past what they point into: a branch of a tree that was freed or replaced, a
-- branch of another document, a requester's document after the requester went back to its
-- pool. Each raises the object error, which pcall catches, and the data now at that place is
-- neither read nor written.
local scratch = require('script.scratch')
local folder = scratch.folder('json_handles')
local OBJECT_ERROR = "no class at first argument. (forgot ':' expression ?)"

local TEXT = '{"a":1,"s":"text","list":[10,20],"obj":{"b":2}}'
local file = scratch.write(folder .. '/doc.json', TEXT)

-- Ways a tree goes. Each takes a document holding TEXT and returns the document to call next:
-- the same one, or after Del_Json a new one holding TEXT (likely at the old address).
local invalidations = {
    {'ParseString', function(doc) check(doc:ParseString(TEXT)) return doc end},
    {'ParseString refused as too deep', function(doc)
        check_eq(doc:ParseString(string.rep('[', 300)), false)
        return doc
    end},
    {'Init', function(doc) doc:Init() return doc end},
    {'Create', function(doc) check(doc:Create()) return doc end},
    {'LoadFileName', function(doc) check(doc:LoadFileName(file)) return doc end},
    {'Del_Json', function(doc)
        Del_Json(doc)
        local fresh = Make_Json()
        check(fresh:ParseString(TEXT))
        return fresh
    end},
}

-- Calls through a kept branch: the object branch, its list and its child object. byItself: the
-- branch is read without a document.
local calls = {
    {'Get_int', function(doc, old) return doc:Get_int('a', old.root) end},
    {'Get_char', function(doc, old) return doc:Get_char('s', old.root) end},
    {'Get_bool', function(doc, old) return doc:Get_bool('a', old.root) end},
    {'Get_float', function(doc, old) return doc:Get_float('a', old.root) end},
    {'Get_Branch', function(doc, old) return doc:Get_Branch('obj', old.root) end},
    {'IsExist', function(doc, old) return doc:IsExist('a', old.root) end},
    {'GetList_int', function(doc, old) return doc:GetList_int(0, old.list) end},
    {'GetList_char', function(doc, old) return doc:GetList_char(0, old.list) end},
    {'GetList_bool', function(doc, old) return doc:GetList_bool(0, old.list) end},
    {'GetList_float', function(doc, old) return doc:GetList_float(0, old.list) end},
    {'Get_List', function(doc, old) return doc:Get_List(0, old.list) end},
    {'Get_ListCount', function(doc, old) return doc:Get_ListCount(old.list) end},
    {'Is_List', function(doc, old) return doc:Is_List(old.list) end},
    {'GetJSONString_Branch', function(doc, old) return doc:GetJSONString_Branch(old.obj) end},
    {'m_ValueCount', function(_, old) return old.obj.m_ValueCount end, byItself = true},
    {'SetCurrentBranch', function(doc, old) return doc:SetCurrentBranch(old.obj) end},
    {'SetArray', function(doc, old) return doc:SetArray(true, old.obj) end},
    {'SetBranchName', function(doc, old) return doc:SetBranchName('renamed', old.obj) end},
    {'Set_char', function(doc, old) return doc:Set_char('s', 'stale', old.root) end},
    {'Set_int', function(doc, old) return doc:Set_int('a', 99, old.root) end},
    {'Set_bool', function(doc, old) return doc:Set_bool('a', true, old.root) end},
    {'Set_float', function(doc, old) return doc:Set_float('a', 9.5, old.root) end},
    {'Add_Branch', function(doc, old) return doc:Add_Branch('new', old.obj) end},
    {'AddList_char', function(doc, old) return doc:AddList_char('stale', old.list) end},
    {'AddList_bool', function(doc, old) return doc:AddList_bool(true, old.list) end},
    {'AddList_float', function(doc, old) return doc:AddList_float(7.5, old.list) end},
    {'AddList_int', function(doc, old) return doc:AddList_int(7, old.list) end},
}

-- A document holding TEXT and its three branches.
local function holding()
    local doc = Make_Json()
    check(doc:ParseString(TEXT))
    local root = doc:GetRoot()
    return doc, {root = root, list = doc:Get_Branch('list', root), obj = doc:Get_Branch('obj', root)}
end

for _, way in ipairs(invalidations) do
    for _, call in ipairs(calls) do
        local label = way[1] .. ', then ' .. call[1] .. ' through a kept branch'
        local doc, old = holding()
        local present = way[2](doc)
        local before = present:GetJSONString()
        check_error(function() return call[2](present, old) end, OBJECT_ERROR, label)
        check_eq(present:GetJSONString(), before, label .. ': the present tree is untouched')
        Del_Json(present)
    end
end

-- A branch of another live document handed to a document's method: refused as well, and
-- neither document changes.
for _, call in ipairs(calls) do
    if not call.byItself then
        local label = 'another document, ' .. call[1]
        local owner, branches = holding()
        local other = holding()
        local ownerText, otherText = owner:GetJSONString(), other:GetJSONString()
        check_error(function() return call[2](other, branches) end, OBJECT_ERROR, label)
        check_eq(owner:GetJSONString(), ownerText, label .. ': its own document is untouched')
        check_eq(other:GetJSONString(), otherText, label .. ': the called document is untouched')
        Del_Json(other)
        Del_Json(owner)
    end
end

-- What keeps a tree: the branches answer through their own document.
do
    local doc, old = holding()
    check_eq(doc:LoadFileName(folder .. '/missing.json'), false)
    doc:GotoBranch('obj')
    doc:GotoTop()
    check_eq(doc:Get_int('a', old.root), 1, 'a failed load keeps the tree')
    check(doc:AddList_int(30, old.list))
    check_eq(doc:GetList_int(2, old.list), 30)
    check_eq(doc:Get_int('b', doc:Add_Branch('obj', old.root)), 2, 'Add_Branch of an existing name')
    check(doc:SetCurrentBranch(old.obj))
    check_eq(doc:Get_int('b', doc:GetCurrentBranch()), 2)
    check_eq(old.obj.m_ValueCount, 1)
    -- A second push of a branch answers too, until the tree goes.
    local again = doc:GetRoot()
    check(doc:ParseString(TEXT))
    check_error(function() return doc:Get_int('a', again) end, OBJECT_ERROR, 'a second push of the old root')
    check_eq(doc:Get_int('a', doc:GetRoot()), 1)
    Del_Json(doc)
end

-- A requester's document: gone with the requester, and not given to the next one.
local pool = Get_HttpRequesterManager()
do
    local requester = pool:New()
    check(requester:Create())
    local doc = requester:GetJsonParserRef()
    check(doc:ParseString('{"mine":1}'))
    local root = doc:GetRoot()
    pool:Del(requester)
    check_error(function() return doc:GetRoot() end, OBJECT_ERROR, 'the document after Del')
    check_error(function() return doc:ParseString('{"stale":1}') end, OBJECT_ERROR, 'ParseString after Del')
    check_error(function() return root.m_ValueCount end, OBJECT_ERROR, 'its branch after Del')

    -- The next requester likely takes the same pooled requester and the same memory.
    local following = pool:New()
    check(following:Create())
    local present = following:GetJsonParserRef()
    check(present:ParseString('{"present":2}'))
    check_error(function() return doc:ParseString('{"stale":1}') end, OBJECT_ERROR, 'ParseString of the next one')
    check_error(function() return doc:Get_int('present', present:GetRoot()) end, OBJECT_ERROR,
                'Get_int of the next one')
    check_error(function() return present:Get_int('mine', root) end, OBJECT_ERROR, 'an old branch in the next one')
    check_eq(present:Get_int('present', present:GetRoot()), 2, 'the next document is untouched')
    check_eq(present:IsExist('stale', present:GetRoot()), false)
    -- Init and Create of the requester free its document too.
    following:Init()
    check_error(function() return present:GetRoot() end, OBJECT_ERROR, 'the document after Init')
    check(following:Create())
    check_error(function() return present:GetRoot() end, OBJECT_ERROR, 'the document after a new Create')
    pool:Del(following)
end
