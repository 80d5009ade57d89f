-- A script job thread reads the tree and sets values, but every call that changes what a tree
-- holds (nodes made, joined, left or given back, models and units made or replaced) is refused
-- there with a script error and leaves the tree as it was; the same calls run on this thread.
local ui = require('script.ui')
local nodes = Get_UIModelDrawManager()
local WINDOW_ONLY = 'only on the window thread'

local root = ui.node('root', 1)
local child = ui.node('child', 2)
root:Add_Child(child)
local spare = ui.node('spare', 3)
ui.unit(root, 15)
local wt = ui.unit(child, 8)
local model = Get_UIModelManager():New('spare model')

local calls = {
    {'Add_Child', function() root:Add_Child(spare) end},
    {'Last_Child', function() root:Last_Child(spare) end},
    {'Remove_Child', function() root:Remove_Child(child) end},
    {'Remove_Parent', function() child:Remove_Parent() end},
    {'Delete_AllChild', function() root:Delete_AllChild() end},
    {'Copy', function() return root:Copy(true) end},
    {'Init', function() child:Init() end},
    {'Release', function() child:Release() end},
    {'Create', function() spare:Create(model) end},
    {'node pool Del', function() nodes:Del(spare) end},
    {'node pool New', function() return nodes:New() end},
    {'model pool New', function() return Get_UIModelManager():New('made') end},
    {'Add_Unit', function() return spare:Get_UIModel():Add_Unit(4) end},
    {'Del_Unit', function() root:Get_UIModel():Del_Unit(15) end},
    {'Model_Add_NodeItem', function() Model_Add_NodeItem(root, spare) end},
    {'Model_Del_Child', function() Model_Del_Child(root) end},
    {'WT Init', function() wt:Init() end},
    {'unit Copy', function() wt:Copy(wt) end},
}

Job = {results = {}}
function Job.tick(self, thread)
    for _, call in ipairs(calls) do
        local ok, err = pcall(call[2])
        self.results[call[1]] = ok and 'ran' or tostring(err)
    end
    self.found = Model_Find_Child(root, 2)
    Model_Set_Show(root, 2, false)
    self.done = true
    thread:Exit()
end

function main()
    local thread = Make_Thread()
    thread:Set_ProcessCall(this_script, 'Job', 'tick')
    thread:Set_SubData(0, '', '')
    thread:Start_Process(true)
    check(wait_until(function() return Job.done end, 10000), 'the job ran')
    check(wait_until(function() return not pcall(thread.Get_SubResult, thread) end, 10000), 'the thread ended')
    for _, call in ipairs(calls) do
        local result = Job.results[call[1]]
        check(result and result:find(WINDOW_ONLY, 1, true), call[1] .. ' on the job thread: ' .. tostring(result))
    end
    check(Job.results['Add_Child']:find('KS_UIModelDraw:Add_Child : ' .. WINDOW_ONLY, 1, true), 'the call named')
    check(ui.same(Job.found, child), 'a read on the job thread')
    check_eq(child:Get_UIModel():GetShow(), 2, 'a value set on the job thread')
    check_eq(root:Get_Child_Count(), 1, 'the tree as it was')
    check(ui.same(root:Find_Child_Pos(0), child), 'its child stays')
    check_eq(spare:Get_Parent(), nil, 'the spare node joined nothing')
    check(root:Get_UIModel():Get_Unit(15), 'the unit stays')

    root:Add_Child(spare)
    check_eq(root:Get_Child_Count(), 2, 'joined on this thread')
    local copy = root:Copy(true)
    check(copy, 'copied on this thread')
    check_eq(copy:Get_Child_Count(), 2, 'the copy holds the children')
    nodes:Del(copy)
    nodes:Del(root)
    Get_UIModelManager():Del(model)
end
