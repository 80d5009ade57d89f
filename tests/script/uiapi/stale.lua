-- Handles kept past their objects: a unit, node, model, mesh, mesh draw, context, event table or
-- project whose object went (deleted, given back to its pool, dropped with its node or with the
-- scene it belonged to) raises the object error on every use, catchable by pcall, and leaves
-- alone whatever now lives at its address.
local ui = require('script.ui')
local folder = ui.folder('stale')
local models = Get_UIModelManager()
local nodes = Get_UIModelDrawManager()
local contexts = Get_UIMainManager()

-- ---- Units: every kind, as its kind and as the base, times each way a unit goes --------------

-- Kind number, script class (nil: no class of its own), and a call of its own that reads or
-- writes the unit.
local kinds = {
    {0, 'KS_UI_Unit_Color', function(u) u:Set_Color(1, 0, 0, 1) end},
    {1, 'KS_UI_Unit_Tex', function(u) u:Set_Option(1) end},
    {2, 'KS_UI_Unit_Mask', function(u) u:Set_Select(3) end},
    {3, 'KS_UI_Unit_RenderTarget', function(u) u:Set_Interval(4) end},
    {4, 'KS_UI_Unit_Button', function(u) u:Set_Base(5) end},
    {5, 'KS_UI_Unit_Sound', function(u) u:Add(1, 'click.wav') end},
    {6, 'KS_UI_Unit_String', function(u) u:Set_FontID(2) end},
    {7, 'KS_UI_Unit_Move', function(u) u:Set_Pos_X(9) end},
    {8, 'KS_UI_Unit_WT', function(u) u:Set_Size_X(64) end},
    {9, 'KS_UI_Unit_Choice', function(u) u:Set_Choice(2) end},
    {10, 'KS_UI_Unit_KSS', function(u) u:Insert('page.kss') end},
    {10, 'KS_UI_Unit_KSS', function(u) return u:GetFilename(0) end},
    {10, 'KS_UI_Unit_KSS', function(u) return u:Get_Draw(0) end},
    {11, 'KS_UI_Unit_Event', function(u) u:Set_ID(77) end},
    {12, 'KS_UI_Unit_TouchPad', function(u) u:Set_Condition(1) end},
    {13, 'KS_UI_Unit_ListBoard', function(u) u:Set_ItemName('row.kss') end},
    {14, 'KS_UI_Unit_Select', function(u) u:Move_Control(true) end},
    {15, 'KS_UI_Unit_Node', function(u) return u:Get_Param() end},
    {15, 'KS_UI_Unit_Node', function(u) u:Set_NodeType(3) end},
    {16, 'KS_UI_Unit_2DSpine', function(u) return u:GetAnimationCount() end},
    {17, 'KS_UI_Unit_Viewport', function(u) u:Restore() end},
    {18}, {19}, {20},
}

-- A scene file: a root with one child, each on a model of its own.
local function scene_file(name)
    local root = ui.node(name .. ' root')
    root:Add_Child(ui.node(name .. ' child'))
    local path = folder .. '/' .. name .. '.kss'
    root:Save_File(path)
    nodes:Del(root)
    return path
end
local sceneA, sceneB = scene_file('a'), scene_file('b')

-- Ways a unit goes. Each makes a model holding a unit of the kind, returns the unit handle and
-- a function that makes the unit go.
local unitDeaths = {
    {'Del_Unit', function(kind)
        local model = models:New('del unit')
        return model:Add_Unit(kind), function() model:Del_Unit(kind); models:Del(model) end
    end},
    {'model Release', function(kind)
        local model = models:New('released')
        return model:Add_Unit(kind), function() model:Release(); models:Del(model) end
    end},
    {'model back to its pool', function(kind)
        local model = models:New('pooled')
        return model:Add_Unit(kind), function() models:Del(model) end
    end},
    {'node deleted', function(kind)
        local node = ui.node('deleted')
        return node:Get_UIModel():Add_Unit(kind), function() nodes:Del(node) end
    end},
    {'child deleted with Delete_AllChild', function(kind)
        local parent, child = ui.node('parent'), ui.node('child')
        parent:Add_Child(child)
        return child:Get_UIModel():Add_Unit(kind), function() parent:Delete_AllChild(); nodes:Del(parent) end
    end},
    {'Load_RootUI of another scene', function(kind)
        local context = contexts:New()
        local root = context:Load_RootUI(sceneA)
        return root:Get_StartChild():Get_UIModel():Add_Unit(kind), function()
            context:Load_RootUI(sceneB)
            context:Del_RootUI()
            contexts:Del(context)
        end
    end},
    {'unit list Del_Unit', function(kind)
        local list = new_unit_list()
        return list:Add_Unit(kind), function() list:Del_Unit(kind) end
    end},
    {'unit list Release', function(kind)
        local list = new_unit_list()
        return list:Add_Unit(kind), function() list:Release() end
    end},
}

-- After the unit went, a new unit of the kind (likely at the same address) must see none of the
-- stale handle's calls.
for _, death in ipairs(unitDeaths) do
    for _, kind in ipairs(kinds) do
        local number, class, call = kind[1], kind[2], kind[3]
        local label = death[1] .. ', kind ' .. number .. (class and ' ' .. class or '')
        local unit, kill = death[2](number)
        check(unit, label .. ': made')
        local typed = class and as_kind(unit)
        kill()
        local fresh = models:New('fresh')
        local newcomer = fresh:Add_Unit(number)
        check_error(function() unit:SetCount(41) end, ui.OBJECT_ERROR, label .. ': SetCount')
        check_error(function() return unit:GetType() end, ui.OBJECT_ERROR, label .. ': GetType')
        if typed then
            check_error(function() as_kind(newcomer):Copy(unit) end, ui.OBJECT_ERROR, label .. ': as an argument')
            check_error(function() typed:SetCount(42) end, ui.OBJECT_ERROR, label .. ': SetCount as the kind')
            check_error(function() return call(typed) end, ui.OBJECT_ERROR, label .. ': own call')
            check_error(function() return as_kind(unit) end, ui.OBJECT_ERROR, label .. ': as_kind')
        end
        check_eq(newcomer:GetCount(), 0, label .. ': the new unit is untouched')
        check_eq(newcomer:GetType(), number, label .. ': the new unit keeps its kind')
        models:Del(fresh)
    end
end

-- A unit that lives on answers as before, also through a handle taken before its model grew.
do
    local model = models:New('alive')
    local unit = model:Add_Unit(10)
    model:Add_Unit(4)
    model:Del_Unit(4)
    check_eq(as_kind(unit):Insert('kept.kss'), 1)
    check_eq(as_kind(model:Get_Unit(10)):GetFilename(0), 'kept.kss')
    models:Del(model)
end

-- ---- Nodes, models, meshes, mesh draws, the opaque node handle of a KSS unit ----------------

-- Ways a node goes: each returns the node and a function that makes it go.
local nodeDeaths = {
    {'Del', function()
        local node = ui.node('del')
        return node, function() nodes:Del(node) end
    end},
    {'Unregister', function()
        local node = nodes:Register('registered')
        node:Create(models:New('registered'))
        return node, function() nodes:Unregister('registered') end
    end},
    {'Delete_AllChild', function()
        local parent, child = ui.node('parent'), ui.node('child')
        parent:Add_Child(child)
        return child, function() parent:Delete_AllChild(); nodes:Del(parent) end
    end},
    {'Model_Del_Child', function()
        local parent, child = ui.node('parent'), ui.node('child')
        parent:Add_Child(child)
        return child, function() Model_Del_Child(parent); nodes:Del(parent) end
    end},
    {'Del_UIModel', function()
        local context = contexts:New()
        local root = context:Add_UIModel(nodes:New(), models:New('root'))
        local child = context:Add_UIModel(root, models:New('child'))
        return child, function() context:Del_UIModel(child); context:Del_RootUI(); contexts:Del(context) end
    end},
    {'Del_RootUI', function()
        local context = contexts:New()
        context:Set_RootUI(ui.node('root'))
        return context:Get_RootUI(), function() context:Del_RootUI(); contexts:Del(context) end
    end},
    {'Load_RootUI of another scene, the root', function()
        local context = contexts:New()
        local root = context:Load_RootUI(sceneA)
        return root, function() context:Load_RootUI(sceneB); context:Del_RootUI(); contexts:Del(context) end
    end},
    {'Load_RootUI of another scene, a child', function()
        local context = contexts:New()
        local child = context:Load_RootUI(sceneA):Get_StartChild()
        return child, function() context:Load_RootUI(sceneB); context:Del_RootUI(); contexts:Del(context) end
    end},
}

-- What a script keeps of a node: the node, its model, its mesh draw, its mesh, and the node as
-- the opaque handle a KSS unit gives. Each: the handle from the node, and a call that uses it.
local holders = {
    {'node', function(node) return node end, function(h) h:Set_Name('stale') end},
    {'node getter', function(node) return node end, function(h) return h:Get_Child_Count() end},
    {'node as an argument', function(node) return node end, function(h) Model_Set_Show(h, 0, false) end},
    {'model', function(node) return node:Get_UIModel() end, function(h) h:SetShow(2) end},
    {'model unit', function(node) return node:Get_UIModel() end, function(h) return h:Add_Unit(4) end},
    {'mesh draw', function(node) return node:Get_UIMeshDraw() end, function(h) return h:GetMesh() end},
    {'mesh', function(node) return node:Get_UIModel():GetMesh() end, function(h) h:SetRect9(true) end},
    {'KSS node handle', function(node)
        local kss = as_kind(models:New('kss holder'):Add_Unit(10))
        kss:Insert('part.kss')
        kss:Set_Draw(0, node)
        return kss:Get_Draw(0)
    end, function(h)
        local kss = as_kind(models:New('kss user'):Add_Unit(10))
        kss:Insert('part.kss')
        kss:Set_Draw(0, h)
    end},
}

for _, death in ipairs(nodeDeaths) do
    for _, holder in ipairs(holders) do
        local label = death[1] .. ', ' .. holder[1]
        local node, kill = death[2]()
        check(node, label .. ': made')
        local handle = holder[2](node)
        check(handle, label .. ': handle')
        kill()
        -- The pools hand the same objects out again first.
        local newcomer = ui.node('newcomer')
        check_error(function() return holder[3](handle) end, ui.OBJECT_ERROR, label)
        check_eq(newcomer:Get_Name(), 'newcomer', label .. ': the new node keeps its name')
        check_eq(newcomer:Get_UIModel():GetShow(), 1, label .. ': the new model is shown')
        check_eq(newcomer:Get_UIModel():Get_Unit(4), nil, label .. ': the new model has no button')
        check_eq(newcomer:Get_UIModel():GetMesh():IsRect9(), false, label .. ': the new mesh is plain')
        nodes:Del(newcomer)
    end
end

-- ---- Objects given back to their managers, tables dropped ------------------------------------
-- Each: the handle and a function that makes its object go; a call that uses the handle.
local eventFile = ui.write_json(folder .. '/events.kse', [[{"UI Event": {}}]])
local projectFile = ui.write_json(folder .. '/main.kpj', [[{"Project Name": "main"}]])
local stringsA = ui.write_json(folder .. '/a.json', [[{"string": {"ko": {"k": "a"}}}]])
local stringsB = ui.write_json(folder .. '/b.json', [[{"string": {"ko": {"k": "b"}}}]])
local function given_back(manager, ...)
    local handle = manager:New(...)
    return handle, function() manager:Del(handle) end
end
ui.each({
    {'mesh', function() return given_back(Get_UIMeshManager()) end, function(h) return h:GetVCount() end},
    {'mesh draw', function() return given_back(Get_UIMeshDrawManager()) end, function(h) h:Init() end},
    {'model', function() return given_back(models, 'pooled') end, function(h) return h:GetShow() end},
    {'context', function() return given_back(contexts) end, function(h) return h:Get_RootUI() end},
    {'event table', function()
        local events = Get_UIEventManager():Load(eventFile)
        return events, function() Get_UIEventManager():Del(events) end
    end, function(h) h:Release() end},
    {'main event table', function() return Get_Main_UIEvent(), Del_UIEvent end, function(h) h:Create_Mutex() end},
    {'project', function()
        local project = Get_ProjectManager():Load(projectFile)
        return project, function() Get_ProjectManager():Del(project) end
    end, function(h) return h:Get_Name() end},
    {'string table', function()
        local context = contexts:New()
        context:Reload_String(stringsA)
        return context:Get_String(), function() context:Reload_String(stringsB); contexts:Del(context) end
    end, function(h) return h:GetCurrentBranch() end},
}, function(row)
    local handle, kill = row[2]()
    check(handle, row[1] .. ': made')
    kill()
    local ok, message = pcall(row[3], handle)
    return not ok and message:find(ui.OBJECT_ERROR, 1, true) ~= nil, true
end)

-- A node that goes back to the pool and out again is a new node: the old handle stays refused,
-- a handle taken after is served.
do
    local node = ui.node('first life')
    nodes:Del(node)
    local again = ui.node('second life')
    check_error(function() return node:Get_Name() end, ui.OBJECT_ERROR)
    check_eq(again:Get_Name(), 'second life')
    nodes:Del(again)
end
