-- Node data, nodes and the node functions as scripts use them: the model's accessors and its
-- ".f2d" file, the tree edits and finders that stand, the Model_* functions on found and missing
-- targets, the pools, the named registry, and the Del refusals that keep engine-held objects.
local ui = require('script.ui')
local folder = ui.folder('nodes')
local models = Get_UIModelManager()
local nodes = Get_UIModelDrawManager()

-- The mesh width a model's ".f2d" file records.
local function mesh_width(node, name)
    local path = folder .. '/' .. name .. '.f2d'
    assert(node:Get_UIModel():Save_F2D(path))
    return tonumber(ui.read(path):match('"Size x":%s*"?(%-?[%d%.]+)'))
end

-- ---- KS_UIModel -------------------------------------------------------------------------------
do
    local model = models:New('data')
    check_eq(model:GetShow(), 1)
    local shows = {
        -- Show, NoDraw, IsShow, IsHide, Reserve, NoUsed
        {0, true, false, false, false, false},
        {1, false, true, false, false, false},
        {2, false, false, true, false, false},
        {3, false, false, true, true, false},
        {4, false, false, true, false, true},
        {7, false, false, true, false, false},
    }
    for _, row in ipairs(shows) do
        model:SetShow(row[1])
        local got = {model:GetShow(), model:NoDraw(), model:IsShow(), model:IsHide(), model:Reserve(), model:NoUsed()}
        for i = 1, 6 do
            check_eq(got[i], row[i], 'Show ' .. row[1] .. ' column ' .. i)
        end
    end
    model:SetShow(1.9)
    check_eq(model:GetShow(), 1, 'an enum argument is truncated')

    model:SetFullScreen(true)
    model:Set_Align_H(2)
    model:Set_Align_V(1)
    model:Set_Align_Parent_H(3)
    model:Set_Align_Parent_V(2)
    model:Set_Align_Gap(1, 2, 3, 4)
    model:Set_Align_Gap_W(4.5)
    model:Set_Align_Gap_Type(1)
    model:Set_Position(10, 20, 30)
    model:Set_Scale(2, 3, 4)
    model:Set_Rotate(0, 0, 90)
    model:Set_Text_Merged(true)
    model:Use_Draw_Rect(true)
    local values = {
        {'IsFullScreen', true}, {'Get_Align_H', 2}, {'Get_Align_V', 1}, {'Get_Align_Parent_H', 3},
        {'Get_Align_Parent_V', 2}, {'Get_Align_Gap_X', 1}, {'Get_Align_Gap_Y', 2}, {'Get_Align_Gap_Z', 3},
        {'Get_Align_Gap_W', 4.5}, {'Get_Align_Gap_Type', 1}, {'GetPosition_X', 10}, {'GetPosition_Y', 20},
        {'GetPosition_Z', 30}, {'GetScale_X', 2}, {'GetScale_Y', 3}, {'GetScale_Z', 4}, {'GetRotate_Z', 90},
        {'Get_Text_Merged', true}, {'Get_Vertex_Merged', false}, {'Is_Draw_Rect', true},
        {'Get_Draw_Rect_W', 0}, {'Get_Draw_Rect_H', 0},
    }
    for _, row in ipairs(values) do
        check_eq(model[row[1]](model), row[2], row[1])
    end

    -- The ".f2d" round trip, and Copy: a new model with the same values and its own mesh.
    local mesh = model:GetMesh()
    check_eq(getmetatable(mesh).__typeof, 'KS_UIMesh')
    model:InitMesh(3, 3)
    check_eq(mesh:GetGridX(), 3, 'InitMesh keeps the mesh and makes the grid')
    model:Add_Unit(6)
    check_eq(model:Get_Unit_Count(), 1)
    check_eq(model:Save_F2D(folder .. '/data'), true, '".f2d" appended')
    local loaded = models:Load(folder .. '/data.f2d')
    check(loaded and loaded ~= model, 'Load gives a new model')
    local copy = model:Copy()
    for _, other in ipairs({loaded, copy}) do
        for _, row in ipairs(values) do
            if row[1]:sub(1, 13) ~= 'Get_Draw_Rect' then
                check_eq(other[row[1]](other), model[row[1]](model), 'round trip ' .. row[1])
            end
        end
        check(other:GetMesh() ~= mesh, 'a mesh of its own')
        check_eq(other:GetMesh():GetGridX(), 3)
        check_eq(other:Get_Unit_Count(), 1)
        check_eq(other:Get_Unit(6):GetType(), 6)
    end
    check_eq(models:Load(folder .. '/missing.f2d'), nil)
    local blank = models:New('blank')
    check_eq(blank:Load_F2D(folder .. '/data.f2d'), true)
    check_eq(blank:GetScale_Y(), 3)
    check_eq(blank:Load_F2D(folder .. '/missing'), false)

    -- Units by kind, typed as the base; kinds outside 0-20 give nil and change nothing.
    check_eq(model:Get_Unit(4), nil)
    local button = model:Add_Unit(4)
    check_eq(model:Add_Unit(4), button)
    check_eq(model:Get_Unit_Count(), 2)
    check_eq(model:Add_Unit(21), nil)
    model:Del_Unit(99)
    model:Del_Unit(4)
    check_eq(model:Get_Unit_Count(), 1)
    local other = models:New('mesh swap')
    local spare = Get_UIMeshManager():New()
    check(spare:Create(1, 1))
    other:SetMesh(spare)
    check_eq(other:GetMesh(), spare)
    model:ReleaseData()
    model:Release()
    check_eq(model:Get_Unit_Count(), 0)
    model:Init()
    check(model:GetMesh() ~= nil, 'Init makes a mesh')
    for _, m in ipairs({model, loaded, copy, blank, other}) do
        models:Del(m)
    end
end

-- ---- The tree and its finders -----------------------------------------------------------------
local root = ui.node('root', 1)
local page = ui.node('page', 10)
local a = ui.node('a', 11)
local b = ui.node('b', 12)
local deep = ui.node('deep', 13)
local twin = ui.node('twin', 13)
root:Add_Child(page)
page:Add_Child(a)
page:Add_Child(b)
a:Add_Child(deep)
b:Add_Child(twin)

check_eq(root:Get_Child_Count(), 1)
check_eq(page:Get_Child_Count(), 2)
check_eq(a:Get_Parent(), page)
check_eq(page:Get_StartChild(), a)
check_eq(page:Get_EndChild(), b)
check_eq(deep:Get_StartChild(), nil)
check_eq(page:Find_Child_Pos(1), b)
check_eq(page:Find_Child_Pos(2), nil)
check_eq(page:Find_Child_Name('b'), b)
check_eq(page:Find_Child_Name('deep'), nil, 'direct children only')
check_eq(root:Get_EventID(), 1)
check_eq(Get_UIModelDrawManager():New():Get_EventID(), 0, 'a node without model')

-- FindByEvent: depth first, self first, the first of equal ids, never id 0.
ui.each({
    {'self', root:FindByEvent(1, false), root},
    {'depth first', root:FindByEvent(13, false), deep},
    {'bounded', root:FindByEvent(12, true), b},
    {'missing', root:FindByEvent(99, false), nil},
    {'id 0', root:FindByEvent(0, false), nil},
    {'below only', a:FindByEvent(12, false), nil},
}, function(row) return row[2], row[3] end)
ui.unit(deep, 11):Set_ID(0)
check_eq(root:FindByEvent(0, false), nil, 'id 0 finds nothing, even a node with Event ID 0')
ui.unit(deep, 11):Set_ID(13)

-- Set_Parent stores only a node that lists this one.
local stranger = ui.node('stranger')
deep:Set_Parent(stranger)
check_eq(deep:Get_Parent(), a, 'a node that does not list it is refused')
deep:Set_Parent(a)
check_eq(deep:Get_Parent(), a)
check_error(function() deep:Set_Parent(nil) end, ui.OBJECT_ERROR)
check_error(function() deep:Set_Parent(deep:Get_UIModel()) end, ui.OBJECT_ERROR)

-- Add_Child keeps a node in one list and never below itself.
stranger:Add_Child(deep)
check_eq(deep:Get_Parent(), stranger)
check_eq(a:Get_Child_Count(), 0, 'the former parent lost it')
deep:Add_Child(stranger)
check_eq(stranger:Get_Parent(), nil, 'an ancestor is refused')
deep:Remove_Parent()
check_eq(deep:Get_Parent(), nil)
check_eq(stranger:Get_Child_Count(), 0)
a:Add_Child(deep)

-- Set_Show and Model_Set_Show: id 0 is the node itself; a Show of 3 or more stays on false.
check_eq(root:Set_Show(11, false), true)
check_eq(a:Get_UIModel():GetShow(), 2)
check_eq(root:Set_Show(99, false), false)
Model_Set_Show(root, 0, false)
check_eq(root:Get_UIModel():GetShow(), 2, 'the root hides itself')
Model_Set_Show(root, 0, true)
check_eq(root:Get_UIModel():GetShow(), 1)
b:Get_UIModel():SetShow(3)
Model_Set_Show(root, 12, false)
check_eq(b:Get_UIModel():GetShow(), 3)
Model_Set_Show(root, 12, true)
check_eq(b:Get_UIModel():GetShow(), 1)
Model_Set_Show(root, 11, true)

-- Model_* on found and missing targets.
local choice = ui.unit(page, 9)
check_eq(Model_Choice(root, 10, 2), true)
check_eq(choice:Get_Choice(), 2)
check_eq(Model_Choice_Range(root, 10, 1, 3), true)
check_eq(choice:Get_EndChoice(), 3)
check_eq(Model_Choice(root, 11, 1), false, 'a node without Choice unit')
check_eq(Model_Choice(root, 99, 1), false)
check_eq(Model_Find_Child(root, 12), b)
check_eq(Model_Find_Child(root, 0), nil)
check_eq(Model_Find_Child_Model(root, 12), b:Get_UIModel())
check_eq(Model_Find_Child_Model(root, 98), nil)

local radio = ui.node('radio', 20)
local check1 = ui.node('check1', 21)
local check2 = ui.node('check2', 22)
root:Add_Child(radio)
radio:Add_Child(check1)
radio:Add_Child(check2)
for _, n in ipairs({check1, check2}) do
    ui.unit(n, 4):Set_CheckBox(true)
end
check_eq(Model_Set_Check(root, 22, true), true)
check_eq(Model_Get_Check(root, 22), true)
check_eq(Model_Set_Check(root, 11, true), true, 'found without a check box: true, nothing set')
check_eq(Model_Get_Check(root, 11), false)
check_eq(Model_Set_Check(root, 99, true), false)
check_eq(Model_Set_CheckBox(root, 21, true), true)
check_eq(Model_Get_Check(root, 21), true)
check_eq(Model_Get_Check(root, 22), false, 'radio: the sibling is cleared')
check_eq(Model_Set_CheckBox(root, 22, false), true)
check_eq(Model_Get_Check(root, 21), true, 'false checks the parent\'s first child')
check_eq(Model_Get_Check(root, 22), false)
check_eq(Model_Set_CheckBox(root, 1, true), false, 'the root has no parent')
radio:Child_CheckBox(check2, true)
check_eq(Model_Get_Check(root, 22), true)
check_eq(Model_Get_Check(root, 21), false)

local label = ui.node('label', 30)
root:Add_Child(label)
local text = ui.unit(label, 6)
Model_Set_Text(root, 30, 'Hello')
check_eq(Model_Get_Text(root, 30), 'Hello')
Model_Set_Text(root, 30, '')
check_eq(Model_Get_Text(root, 30), '', 'an empty text empties the unit')
check_eq(Model_Get_Text(root, 11), nil, 'no String unit')
check_error(function() Model_Set_Text(root, 30, nil) end, '(const_string)')
Model_Set_Color(root, 30, 0.5, 0.5, 0.5, 1)
Model_Set_Color(root, 99, 0.5, 0.5, 0.5, 1)

check_eq(Model_Change_Texture(root, 11, 0), false, 'no Tex unit')
check_eq(Model_Get_Texture_ID(a), 0)

local pad = ui.node('pad')
local touch = ui.unit(pad, 12)
Model_Init_TouchPad(pad)
Model_Init_TouchPad(a)
Model_Move_TouchPad(a, 1, 1)

-- Model_Get_Unit_Node: the node's own unit first, typed as the Node kind.
local holder = ui.node('holder', 40)
root:Add_Child(holder)
check_eq(Model_Get_Unit_Node(holder, 0), nil)
local nodeUnit = ui.unit(holder, 15)
check_eq(Model_Get_Unit_Node(root, 40), nodeUnit)
check_eq(getmetatable(Model_Get_Unit_Node(holder, 0)).__typeof, 'KS_UI_Unit_Node')
local item = ui.node('item')
Model_Add_NodeItem(holder, item)
check_eq(item:Get_Parent(), holder)
check_eq(nodeUnit:GetCount() >= 0, true)
Model_Add_NodeItem(holder, holder)
check_eq(holder:Get_Child_Count(), 1, 'the node itself is refused')
check_eq(Model_Del_Child(holder), true)
check_eq(holder:Get_Child_Count(), 0, 'the item went back to the pool (its handle now dangles)')

-- Progress bars: width from the parent's mesh width (100).
local track = ui.node('track')
local bar = ui.node('bar', 50)
track:Add_Child(bar)
root:Add_Child(track)
local bars = {
    -- pos, max, width
    {5, 10, 50}, {5, 0, 100}, {0, 10, 0}, {10, 10, 100}, {3, 4, 75},
}
-- The mesh keeps a size of 0 as a tiny one (the file's "%f" shows it), so widths match to 0.001.
local function near(a, b) return math.abs(a - b) < 0.001 end
for _, row in ipairs(bars) do
    Model_ProgressBar(root, 50, row[1], row[2])
    local width = mesh_width(bar, 'bar')
    check(near(width, row[3]), 'Model_ProgressBar ' .. row[1] .. '/' .. row[2] .. ': ' .. width)
end
Model_ProgressBar2(root, 50, 1, 10, 30)
check(near(mesh_width(bar, 'bar2'), 30), 'at least the minimum width')
Model_ProgressBar2(root, 50, 5, 0, 30)
check(near(mesh_width(bar, 'bar3'), 0), 'max <= 0: width 0')
Model_ProgressBar(root, 1, 5, 10)

-- Wrong classes and nil are refused before anything runs.
for _, call in ipairs({
    function() Model_Set_Show(nil, 0, false) end,
    function() Model_Set_Show(root:Get_UIModel(), 0, false) end,
    function() Model_Choice(Get_UIColor(), 10, 1) end,
    function() root:Add_Child(nil) end,
    function() root:Add_Child(root:Get_UIModel()) end,
}) do
    check_error(call, ui.OBJECT_ERROR)
end
check_eq(root:Get_UIModel():GetShow(), 1)
check_eq(root:Get_Child_Count(), 5)

-- Draw rectangle sides: 0 before any update with a mesh at the origin.
check_eq(label:Get_Draw_Rect_Left(), -50)
check_eq(label:Get_Draw_Rect_Right(), 50)
check_eq(Get_UIModelDrawManager():New():Get_Draw_Rect_Top(), 0, 'a node without model')
check_eq(label:Is_RT(), false)
check_eq(label:Is_Rect9(), false)
bar:Get_UIModel():GetMesh():SetRect9(true)
check_eq(bar:Is_Rect9(), true)

-- ---- Pools, registry and the Del refusals -----------------------------------------------------
local contexts = Get_UIMainManager()
local context = contexts:New()
check_eq(getmetatable(context).__typeof, 'KS_UIMain')
check_eq(context:Get_RootUI(), nil)
check_eq(context:Project(), nil)

local named = nodes:Register('template')
check(named, 'a registered node')
check_eq(nodes:Register('template'), nil, 'a taken name')
check_eq(nodes:Register_Find('template'), named)
nodes:Unregister('template')
check_eq(nodes:Register_Find('template'), nil)
check_eq(nodes:Register('template') ~= nil, true, 'the name is free again')
nodes:Unregister('template')
nodes:Unregister('never')

-- A node with a parent leaves its parent's list as it goes.
local count = track:Get_Child_Count()
nodes:Del(bar)
check_eq(track:Get_Child_Count(), count - 1)
-- Models, meshes and mesh draws that a node uses stay.
local used = label:Get_UIModel()
models:Del(used)
check_eq(label:Get_UIModel():GetShow(), 1, 'the model of a node is kept')
check_eq(Model_Get_Text(root, 30), '')
Get_UIMeshManager():Del(used:GetMesh())
check_eq(used:GetMesh():GetGridX(), 1, 'the mesh of a model is kept')
Get_UIMeshDrawManager():Del(label:Get_UIMeshDraw())
check_eq(label:Get_UIMeshDraw():GetMesh(), used:GetMesh(), 'the mesh draw of a node is kept')

-- A context's root stays, by Del and by Unregister.
local scene = nodes:Register('scene root')
set_context_root(context, scene)
check_eq(context:Get_RootUI(), scene)
nodes:Del(scene)
check_eq(nodes:Register_Find('scene root'), scene, 'Del of a root is refused')
nodes:Unregister('scene root')
check_eq(nodes:Register_Find('scene root'), scene, 'Unregister of a root is refused')
set_context_root(context, nil)
nodes:Unregister('scene root')
check_eq(nodes:Register_Find('scene root'), nil)

contexts:Del(context)
nodes:Del(root)
