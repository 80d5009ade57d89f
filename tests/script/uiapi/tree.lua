-- The scene tree's operations as scripts use them: child order, removal, finders, copies, the
-- scene file of a subtree and the bounded search that keeps out of scene-file roots, the KSS
-- unit's files, and the draw rectangle and mesh size. Engine objects compare by the object
-- they stand for (script/ui.lua).
local ui = require('script.ui')
local folder = ui.folder('tree')
local nodes = Get_UIModelDrawManager()

local function names(node)
    local list = {}
    for i = 0, node:Get_Child_Count() - 1 do
        list[#list + 1] = node:Find_Child_Pos(i):Get_Name()
    end
    return table.concat(list, ',')
end

-- Child order: each move answers true when the node is already there, false for a stranger.
local root = ui.node('root', 1)
local a, b, c = ui.node('a', 2), ui.node('b', 3), ui.node('c', 4)
for _, n in ipairs({a, b, c}) do root:Add_Child(n) end
local stranger = ui.node('stranger')
local moves = {
    -- method, child, result, order after
    {'Up_Child', a, true, 'a,b,c'},
    {'Up_Child', c, true, 'a,c,b'},
    {'Down_Child', a, true, 'c,a,b'},
    {'Down_Child', b, true, 'c,a,b'},
    {'First_Child', b, true, 'b,c,a'},
    {'Last_Child', b, true, 'c,a,b'},
    {'Up_Child', stranger, false, 'c,a,b'},
    {'Down_Child', stranger, false, 'c,a,b'},
    {'First_Child', stranger, false, 'c,a,b'},
}
for i, row in ipairs(moves) do
    check_eq(root[row[1]](root, row[2]), row[3], 'move ' .. i .. ' ' .. row[1])
    check_eq(names(root), row[4], 'order after move ' .. i)
end
check_eq(root:Get_StartChild(), c)
check_eq(root:Get_EndChild(), b)

-- Finders.
local deep = ui.node('deep', 5)
a:Add_Child(deep)
check_eq(root:FindByName('deep'), deep)
check_eq(root:FindByName('root'), root, 'self first')
check_eq(root:FindByName('nobody'), nil)
check_eq(root:FindByDraw(deep), deep)
check_eq(root:FindByDraw(stranger), nil)
check_eq(root:Find_Parent_RT(), nil)

-- Remove_Child takes the child out; Remove_Parent afterwards only clears what is left.
root:Remove_Child(b)
check_eq(names(root), 'c,a')
check_eq(root:Get_Child_Count(), 2)
b:Remove_Parent()
check_eq(b:Get_Parent(), nil)
root:Add_Child(b)

-- Copy: shallow without children, deep with the whole subtree.
local shallow = a:Copy(false)
check_eq(shallow:Get_Child_Count(), 0)
check_eq(shallow:Get_Name(), 'a')
check(not ui.same(shallow:Get_UIModel(), a:Get_UIModel()), 'a model of its own')
local copy = a:Copy(true)
check_eq(copy:Get_Child_Count(), 1)
check_eq(copy:Find_Child_Pos(0):Get_Name(), 'deep')
check(not ui.same(copy:Find_Child_Pos(0), deep), 'the child is copied too')
check_eq(nodes:New():Copy(true), nil, 'a node without model')

-- Check boxes over the children.
for _, n in ipairs({a, b, c}) do ui.unit(n, 4):Set_CheckBox(true) end
root:Child_AllCheck(true)
check_eq(Model_Get_Check(root, 2) and Model_Get_Check(root, 3) and Model_Get_Check(root, 4), true)
b:Set_CheckBox(false)
check_eq(Model_Get_Check(root, 3), false)

-- The scene file of a subtree, read into a fresh node, which then roots a scene file: the plain
-- search enters it, the bounded one does not.
Model_Set_Text(root, 2, 'unused')
ui.unit(deep, 6)
Model_Set_Text(root, 5, 'in the file')
local file = folder .. '/part'
a:Save_File(file)
local host = ui.node('host', 90)
local part = nodes:New()
check_eq(part:Load_File(file), true, '".kss" appended')
host:Add_Child(part)
check_eq(part:Get_Name(), 'a')
check_eq(part:Get_Child_Count(), 1)
local loadedDeep = part:FindByName('deep')
ui.unit(loadedDeep, 11):Set_ID(5)
check_eq(Model_Find_Child(host, 5), loadedDeep, 'the plain search enters a scene-file root')
check_eq(Model_Get_Text(host, 5), nil, 'the bounded search keeps out of it')
check_eq(part:FindByEvent(5, true), loadedDeep, 'searching from the scene root itself')
check_eq(Model_Get_Text(part, 5), 'in the file', 'the text came through the file')
check_eq(nodes:New():Load_File(folder .. '/missing'), false)

-- The KSS unit: names listed once, by index, removed; its nodes are skipped by both searches.
local kss = ui.unit(host, 10)
check_eq(kss:Insert('one.kss'), 1)
check_eq(kss:Insert('two.kss'), 2)
check_eq(kss:Insert('one.kss'), 2, 'a listed name is not added again')
check_eq(kss:GetFilename(1), 'two.kss')
check_eq(kss:GetFilename(2), nil)
check_eq(kss:Set_Draw(0, part), true)
check_eq(kss:Get_Draw(0), part)
check_eq(kss:Set_Draw(5, part), false, 'past the files')
check_eq(Model_Find_Child(host, 5), nil, 'a node the KSS unit holds is not searched')
check_error(function() kss:Set_Draw(0, kss) end, ui.OBJECT_ERROR)
kss:Del_Draw(0)
check_eq(kss:Get_Draw(0), nil)
check_eq(kss:Remove(0), 1)
check_eq(kss:Remove(7), 1)
check_eq(kss:GetFilename(0), 'two.kss')

-- The draw rectangle: the mesh's corners under the world matrix of the last update (identity
-- here: script_run has no GL context, so no renderer matrix stack).
local placed = ui.node('placed')
placed:Update(0)
ui.each({
    {'left', placed:Get_Draw_Rect_Left(), -50},
    {'right', placed:Get_Draw_Rect_Right(), 50},
    {'top', placed:Get_Draw_Rect_Top(), -50},
    {'bottom', placed:Get_Draw_Rect_Bottom(), 50},
}, function(row) return row[2], row[3] end)
placed:Set_Mesh_Size_X(40)
check_eq(placed:Get_Draw_Rect_Right() - placed:Get_Draw_Rect_Left(), 40, 'Set_Mesh_Size_X')
check_eq(placed:Get_Draw_Rect_Bottom() - placed:Get_Draw_Rect_Top(), 100, 'the height kept')
check_error(function() placed:Is_Inside_Model(placed, placed) end, ui.OBJECT_ERROR)

-- Update_Node_Child mirrors the order into the Node unit; false without one.
check_eq(root:Update_Node_Child(), false)
ui.unit(root, 15)
check_eq(root:Update_Node_Child(), true)
check_eq(root:Play_Sound(1), false, 'no Sound unit')
