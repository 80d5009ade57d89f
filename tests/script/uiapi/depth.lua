-- A script builds for 7,000 levels and gets a tree as deep as a tree may go (1,024 levels below
-- its top), its levels holding the units with the longest walks (a Choice, a Model Node laying
-- out its item, a Touch Pad, a Button): frames over it run (the first composites the whole
-- tree into the top's WT texture), a script job thread finds its deepest node, and the tree is
-- copied and given back. Nothing ends the process.
local ui = require('script.ui')
local folder = ui.folder('depth')
local nodes = Get_UIModelDrawManager()
local TRIED, DEEPEST = 7000, 1024

local top = ui.node('top', 1)
top:Get_UIModel():Use_Draw_Rect(true)
local wt = ui.unit(top, 8)
wt:Set_Size_X(64)
wt:Set_Size_Y(64)
wt:Init()
local levels, refused, last = 0, 0, top
for i = 1, TRIED do
    local node = ui.node('n' .. i, 100 + i % 4)
    local model = node:Get_UIModel()
    model:Use_Draw_Rect(true)
    local kind = i % 4
    if kind == 0 then
        ui.unit(node, 9):Set_Choice(1)
    elseif kind == 1 then
        ui.unit(node, 15)
    elseif kind == 2 then
        ui.unit(node, 12)
    else
        ui.unit(node, 4)
    end
    if last:Get_UIModel():Get_Unit(15) then
        Model_Add_NodeItem(last, node)
    else
        last:Add_Child(node)
    end
    if node:Get_Parent() then
        levels, last = levels + 1, node
    else
        refused = refused + 1
        nodes:Del(node)
    end
end
check_eq(levels, DEEPEST, 'the levels a tree takes')
check_eq(refused, TRIED - DEEPEST, 'every node past them refused')
ui.unit(last, 11):Set_ID(777)

Finder = {}
function Finder.tick(self, thread)
    self.found = Model_Find_Child(top, 777)
    self.done = true
    thread:Exit()
end

function main()
    check(test_ui:Load_Event(ui.write_json(folder .. '/events.kse', '{"UI Event": {}}')))
    test_ui:Set_RootUI(top)
    wt:Update()
    for frame = 1, 3 do
        check_eq(test_ui:Idle(), true, 'frame ' .. frame)
    end
    check_eq(wt:IsUpdate(), false, 'the tree was composited')

    -- A job thread's walk down the whole tree.
    local thread = Make_Thread()
    thread:Set_ProcessCall(this_script, 'Finder', 'tick')
    thread:Set_SubData(0, '', '')
    thread:Start_Process(true)
    check(wait_until(function() return Finder.done end, 10000), 'the thread ran')
    check_eq(Finder.found, last, 'the deepest node found from the job thread')
    check(wait_until(function() return not pcall(thread.Get_SubResult, thread) end, 10000), 'the thread ended')

    local copy = top:Copy(true)
    check(copy, 'a copy of the whole tree')
    local depth, down = 0, copy
    while down:Get_Child_Count() > 0 do
        down, depth = down:Find_Child_Pos(0), depth + 1
    end
    check_eq(depth, DEEPEST, 'as deep')
    nodes:Del(copy)
    test_ui:Del_RootUI()
    check_eq(test_ui:Idle(), true, 'a frame after it went')
end
