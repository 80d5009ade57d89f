-- The UI context as scripts drive it: its tree (root, added and removed nodes, the select node),
-- events, project and scenes, pointer reset, and frames on the GL context script_run's --gl
-- option made (test_ui, 320 by 240).
local ui = require('script.ui')
local folder = ui.folder('context')
local contexts = Get_UIMainManager()
local nodes = Get_UIModelDrawManager()

local eventFile = ui.write_json(folder .. '/events.kse', [[{"UI Event": {
    "100": {"ID": 100, "Type": 34, "Start": 0, "End": 0, "Param": 0, "Param2": 0, "Text": "t:OnTitle"}}}]])

-- ---- Tree: root, added nodes, removal, select node ---------------------------------------------
do
    local context = contexts:New()
    check_eq(context:Get_RootUI(), nil)
    check_eq(context:Get_SelectUI(), nil)
    local model = Get_UIModelManager():New('added')
    local unused = nodes:New()
    local root = context:Add_UIModel(unused, model)
    check(root, 'without a root the new node becomes the root')
    check_eq(context:Get_RootUI(), root)
    check_eq(root:Get_UIModel(), model)
    check_eq(unused:Get_Child_Count(), 0, 'the parent is not used')
    nodes:Del(unused)
    local child = context:Add_UIModel(root, Get_UIModelManager():New('child'))
    local last = context:Add_UIModel(root, Get_UIModelManager():New('last'))
    check_eq(root:Get_Child_Count(), 2)
    check_eq(root:Get_EndChild(), last, 'appended as last child')
    check_eq(last:Get_Parent(), root)

    context:Set_SelectUI(child)
    check_eq(context:Get_SelectUI(), child)
    context:Del_UIModel(child)
    check_eq(root:Get_Child_Count(), 1, 'Del_UIModel detaches the node')
    check_eq(context:Get_SelectUI(), nil, 'and forgets it as the select node')
    check_eq(context:Get_RootUI(), root)

    -- Another context's root is neither taken over nor freed.
    local other = contexts:New()
    local otherRoot = ui.node('other root')
    other:Set_RootUI(otherRoot)
    check_eq(other:Get_RootUI(), otherRoot)
    context:Set_RootUI(otherRoot)
    check_eq(context:Get_RootUI(), root, 'Set_RootUI of another context root is refused')
    context:Del_UIModel(otherRoot)
    check_eq(other:Get_RootUI(), otherRoot, 'Del_UIModel of another context root is refused')
    check(otherRoot:Get_UIModel(), 'the node keeps its model')

    -- A node of the tree becomes the root: it leaves its parent first.
    context:Set_RootUI(last)
    check_eq(context:Get_RootUI(), last)
    check_eq(last:Get_Parent(), nil)
    context:Set_RootUI(last)
    check_eq(context:Get_RootUI(), last, 'the current root stays')
    context:Set_SelectUI(last)
    context:Del_UIModel(last)
    check_eq(context:Get_RootUI(), nil, 'Del_UIModel of the root is Del_RootUI')
    check_eq(context:Get_SelectUI(), nil)

    context:Set_RootUI(ui.node('scene root'))
    context:Get_RootUI():Add_Child(ui.node('scene child'))
    local scene = folder .. '/scene.kss'
    context:Get_RootUI():Save_File(scene)
    context:Del_RootUI()
    check_eq(context:Get_RootUI(), nil)
    local loaded = context:Load_RootUI(scene)
    check(loaded, 'Load_RootUI')
    check_eq(context:Get_RootUI(), loaded)
    check_eq(loaded:Get_Child_Count(), 1)
    check_eq(context:Load_RootUI(folder .. '/missing.kss'), nil)
    check_eq(context:Get_RootUI(), nil, 'a failed load leaves no root')

    check_error(function() context:Set_RootUI(nil) end, ui.OBJECT_ERROR)
    check_error(function() context:Add_UIModel(otherRoot, otherRoot) end, ui.OBJECT_ERROR)
    other:Del_RootUI()
    contexts:Del(other)
    contexts:Del(context)
end

-- ---- Events, project and scenes ----------------------------------------------------------------
do
    local context = contexts:New()
    check_eq(context:Get_Event(), nil)
    check_eq(context:Load_Event(eventFile), true)
    local events = context:Get_Event()
    check_eq(getmetatable(events).__typeof, 'KS_UIEvent')
    check_eq(context:Get_Script(), nil, 'no script loaded')
    context:Disable_Event(true)
    context:Init_Edit_Camera(false)

    check_eq(context:LoadProject(folder .. '/missing.kpj'), false)
    check_eq(context:Project(), nil)
    check_eq(context:Get_Current_SceneFile(), nil, 'no project')
    check_eq(context:Set_Current_Scene(0), nil)
    local project = ui.write_json(folder .. '/main.kpj', [[{
        "Project Name": "main", "Event File": "null", "Scene File": "scene/main.kss",
        "Sub Scene File": ["scene/a.kss", "scene/b.kss"]}]])
    check_eq(context:LoadProject(project), true)
    check(context:Project(), 'the project')
    check_eq(context:Get_Current_Scene(), -1)
    ui.each({
        {'first sub scene', context:Set_Current_Scene(0), 'scene/a.kss'},
        {'current index', context:Get_Current_Scene(), 0},
        {'its file', context:Get_Current_SceneFile(), 'scene/a.kss'},
        {'past the list', context:Set_Current_Scene(2), nil},
        {'index unchanged', context:Get_Current_Scene(), 0},
        {'below 0: the Scene File', context:Set_Current_Scene(-1), 'scene/main.kss'},
        {'back to -1', context:Get_Current_Scene(), -1},
    }, function(row) return row[2], row[3] end)
    contexts:Del(context)
end

-- ---- Reset_Touch: with true, pressed buttons (not check boxes) and used ids cleared -------------
do
    local context = contexts:New()
    local root = ui.node('touch root', 1)
    local pressed = ui.node('pressed', 2)
    local check_box = ui.node('check box', 3)
    root:Add_Child(pressed)
    root:Add_Child(check_box)
    context:Set_RootUI(root)
    local button = ui.unit(pressed, 4)
    local box = ui.unit(check_box, 4)
    box:Set_CheckBox(true)
    local used = ui.unit(pressed, 11)
    local function press()
        button:Set_Select(true)
        box:Set_Select(true)
        used:Set_USED_ID(7)
    end
    press()
    context:Reset_Touch(false)
    check_eq(button:Get_Select(), true, 'false keeps the tree')
    check_eq(used:Get_USED_ID(), 7)
    context:Reset_Touch(true)
    check_eq(button:Get_Select(), false, 'a pressed button is released')
    check_eq(box:Get_Select(), true, 'a check box keeps its state')
    check_eq(used:Get_USED_ID(), 0, 'the used id is 0')
    context:Del_RootUI()
    contexts:Del(context)
end

-- ---- Frames --------------------------------------------------------------------------------------
do
    local bare = contexts:New()
    check_eq(bare:Idle(), false, 'no screen')
    check_eq(bare:Render(16, 320, 240), false, 'no event table, no root')
    contexts:Del(bare)

    check(test_ui, 'script_run --gl hands over a context')
    check_eq(test_ui:Idle(), true, 'a timer frame')
    check_eq(test_ui:Render(16, 320, 240), false, 'Render needs an event table and a root')
    check(test_ui:Load_Event(eventFile))
    local root = ui.node('frame root', 1)
    local child = ui.node('frame child', 2)
    root:Add_Child(child)
    test_ui:Set_RootUI(root)
    check_eq(test_ui:Render(16, 320, 240), true, 'a host-driven frame')
    check_eq(test_ui:Idle(), true)
    root:Render()

    check_eq(test_ui:IsPause(), false)
    test_ui:Pause()
    check_eq(test_ui:IsPause(), true)
    check_eq(test_ui:Idle(), true, 'a paused frame only ticks')
    test_ui:Resume()
    check_eq(test_ui:IsPause(), false)
    check_eq(test_ui:Render(16, 320, 240), true, 'frames go on after Resume')

    -- The writable texture's upload states: 0 clear, 1 requested, 2 uploaded.
    local wt = ui.unit(child, 8)
    wt:Set_Size_X(8)
    wt:Set_Size_Y(8)
    wt:Init()
    check_eq(wt:IsUpdate(), false, 'Init clears')
    wt:End()
    check_eq(wt:IsUpdate(), false, 'End without a request does nothing')
    wt:Update()
    check_eq(wt:IsUpdate(), true, 'an upload requested')
    wt:End()
    check_eq(wt:IsUpdate(), false, 'End uploads')
    wt:Update()
    check_eq(wt:IsUpdate(), false, 'an uploaded texture asks no new upload')
    wt:ClearTexture()
    wt:Update()
    check_eq(wt:IsUpdate(), true, 'after ClearTexture an upload can be asked again')
    check_eq(test_ui:Render(16, 320, 240), true, 'a frame with the writable texture')
    wt:Del_Texture()
    test_ui:Del_RootUI()
end
