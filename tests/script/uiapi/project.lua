-- The project, the colour table, the event tables and the meshes as scripts use them, on files
-- the test writes with the script API's JSON writer.
local ui = require('script.ui')
local folder = ui.folder('project')

-- ---- KS_Project and KS_ProjectManager ---------------------------------------------------------
local path = ui.write_json(folder .. '/main.kpj', [[{
    "Project Name": "main", "View Size W": 660, "View Size H": "null",
    "Event File": "null", "Scene File": "scene/main.kss",
    "Sub Scene File": ["scene/a.kss", "scene/b.kss"],
    "Windows Class Name": "TEST_CLASS", "Windows Name": "Test Window"}]])

local projects = Get_ProjectManager()
check_eq(Get_ProjectManager(), projects, 'one manager')
local project = projects:Load(path)
check_eq(getmetatable(project).__typeof, 'KS_Project')
check_eq(projects:Load(path), project, 'one project per file')
check_eq(projects:Load(folder .. '/missing.kpj'), nil)

ui.each({
    {'WorkDir', project:WorkDir(), folder},
    {'Get_Name', project:Get_Name(), 'main.kpj'},
    {'GetViewSize_W', project:GetViewSize_W(), 660},
    {'GetViewSize_H of "null"', project:GetViewSize_H(), 0},
    {'GetEvent_Filename of "null"', project:GetEvent_Filename(), ''},
    {'GetScene_Filename', project:GetScene_Filename(), 'scene/main.kss'},
    {'GetSubScene_Count', project:GetSubScene_Count(), 2},
    {'GetSubScene_Filename 1', project:GetSubScene_Filename(1), 'scene/b.kss'},
    {'GetSubScene_Filename -1', project:GetSubScene_Filename(-1), 'scene/main.kss'},
    {'GetSubScene_Filename past', project:GetSubScene_Filename(2), nil},
    {'Set_Current_Scene 0', project:Set_Current_Scene(0), 'scene/a.kss'},
    {'Set_Current_Scene -5', project:Set_Current_Scene(-5), 'scene/main.kss'},
    {'Set_Current_Scene past', project:Set_Current_Scene(9), nil},
    {'Get_Win_Class', project:Get_Win_Class(), 'TEST_CLASS'},
    {'Get_Win_Name', project:Get_Win_Name(), 'Test Window'},
}, function(row) return row[2], row[3] end)

-- Setters, a listed sub scene found again, a new one appended; then Save and a fresh Load.
check_eq(project:SetViewSize(800, 600), true)
project:SetEvent_Filename('event/main.kse')
project:SetScene_Filename('scene/other.kss')
check_eq(project:SetSubScene_Filename('scene/b.kss'), 1, 'a listed name keeps its index')
check_eq(project:SetSubScene_Filename('scene/c.kss'), 2, 'a new name is appended')
check_eq(project:GetSubScene_Count(), 3)
project:Set_Win_Class('OTHER_CLASS')
project:Set_Win_Name('Other')
project:Set_Name('renamed')
local saved = folder .. '/saved.kpj'
check_eq(project:Save(saved), true)
local json = ui.read_json(saved)
check_eq(json:Get_char('Project Name', json:GetRoot()), 'renamed')
Del_Json(json)
local copy = projects:Load(saved)
check(copy ~= project)
ui.each({
    {'saved view W', copy:GetViewSize_W(), 800},
    {'saved view H', copy:GetViewSize_H(), 600},
    {'saved event file', copy:GetEvent_Filename(), 'event/main.kse'},
    {'saved scene file', copy:GetScene_Filename(), 'scene/other.kss'},
    {'saved sub scene', copy:GetSubScene_Filename(2), 'scene/c.kss'},
    {'saved class', copy:Get_Win_Class(), 'OTHER_CLASS'},
    {'saved title', copy:Get_Win_Name(), 'Other'},
}, function(row) return row[2], row[3] end)

-- Release drops the document: texts are nil, numbers 0, and SetSubScene_Filename is -1.
copy:Release()
check_eq(copy:GetScene_Filename(), nil)
check_eq(copy:GetViewSize_W(), 0)
check_eq(copy:WorkDir(), '')
check_eq(copy:SetSubScene_Filename('x.kss'), -1)
copy:SetEvent_Filename('made.kse')
check_eq(copy:GetEvent_Filename(), 'made.kse', 'a setter makes the document')
check(not copy:Load(folder .. '/missing'), 'a missing file')
check_error(function() project:Load() end, "(const_string)")
projects:Del(copy)
projects:Del(project)
projects:Del(project)
check_error(function() projects:Del(nil) end, ui.OBJECT_ERROR)
check_error(function() projects:Del(Get_UIColor()) end, ui.OBJECT_ERROR)
check_error(function() projects:Del(project) end, ui.OBJECT_ERROR, 'a project given back is gone')

-- ---- KS_UIColor ------------------------------------------------------------------------------
local colors = Get_UIColor()
check_eq(Get_UIColor(), colors)
colors:Load(ui.write_json(folder .. '/color.json', [[{"UI Color": {
    "1": {"ID": 1, "R": 255, "G": 0, "B": 51, "A": 255},
    "7": {"ID": 7, "R": 0, "G": 102, "B": 255, "A": 0}}}]]))
local r, g, b, a = vector4(colors:Get_Data(1))
check_eq(r, 1)
check_eq(g, 0)
check(math.abs(b - 0.2) < 1e-6, 'B 51 / 255')
check_eq(a, 1)
check_eq(getmetatable(colors:Get_Data(7)), nil, 'a colour is an opaque handle')
check_eq(colors:Get_Data(2), nil, 'an unknown id')
local out = folder .. '/color_out.json'
colors:Save(out)
json = ui.read_json(out)
local list = json:Get_Branch('UI Color', json:GetRoot())
check(list, 'Save writes "UI Color"')
local seven = json:Get_Branch('7', list)
check_eq(json:Get_int('G', seven), 102, 'components x 255')
check_eq(json:Get_int('A', seven), 0)
Del_Json(json)

-- ---- KS_UIEvent and KS_UIEventManager ---------------------------------------------------------
local eventFile = ui.write_json(folder .. '/events.kse', [[{"UI Event": {
    "100": {"ID": 100, "Type": 34, "Start": 0, "End": 0, "Param": 0, "Param2": 0, "Text": "t:OnTitle"}}}]])
local main = Get_Main_UIEvent()
check_eq(getmetatable(main).__typeof, 'KS_UIEvent')
check_eq(Get_UIEvent(), main, 'without a sub table the main table is current')
local tables = Get_UIEventManager()
local private = tables:Load(eventFile)
check(private ~= tables:Load(eventFile), 'Load makes a new table every time')
local shared = tables:LoadRef(eventFile)
check_eq(tables:LoadRef(eventFile), shared, 'LoadRef shares by file')
check_eq(Get_SubEvent_UIEvent(private), nil, 'the setter returns nothing')
check_eq(Get_UIEvent(), private, 'the sub table is current')
check_eq(Get_Main_UIEvent(), main)
Del_UIEvent()
check(Get_UIEvent() ~= private, 'Del_UIEvent clears the sub table')
local fresh = Get_Main_UIEvent()
check_eq(Get_UIEvent(), fresh, 'and a new main table is made')
-- Save and Load round trip on a table of the pool.
local savedEvents = folder .. '/saved.kse'
private:Save(savedEvents)
json = ui.read_json(savedEvents)
local event = json:Get_Branch('100', json:Get_Branch('UI Event', json:GetRoot()))
check_eq(json:Get_char('Text', event), 't:OnTitle')
Del_Json(json)
fresh:Load(savedEvents)
fresh:Create_Mutex()
fresh:Release()
tables:Del(private)
tables:Del(shared)
tables:Del(shared)
check_error(function() tables:Del(project) end, ui.OBJECT_ERROR)
check_error(function() Get_SubEvent_UIEvent(nil) end, ui.OBJECT_ERROR)

-- ---- KS_UIMesh, KS_UIMeshDraw and their pools -------------------------------------------------
local meshes = Get_UIMeshManager()
local mesh = meshes:New()
check_eq(mesh:Create(0, 2), false, 'a zero dimension')
check_eq(mesh:Create(2, 3), true)
mesh:Init_Mesh()
ui.each({
    {'GetGridX', mesh:GetGridX(), 2},
    {'GetGridY', mesh:GetGridY(), 3},
    {'GetVCount', mesh:GetVCount(), 12},
    {'GetICount', mesh:GetICount(), 36},
    {'IsRect9', mesh:IsRect9(), false},
    {'Get_Rect_U out of range', mesh:Get_Rect_U(-1, 0), 0},
    {'Get_Rect_V out of range', mesh:Get_Rect_V(0, 4), 0},
}, function(row) return row[2], row[3] end)
mesh:Set_Rect_U(1, 1, 0.25)
mesh:Set_Rect_V(1, 1, 0.75)
mesh:Set_Rect_U(5, 5, 0.5)
check_eq(mesh:Get_Rect_U(1, 1), 0.25)
check_eq(mesh:Get_Rect_V(1, 1), 0.75)
local clone = mesh:Clone()
check(clone ~= mesh)
check_eq(clone:GetGridX(), 2)
check_eq(clone:Get_Rect_U(1, 1), 0.25, 'the clone has the vertices')
clone:SetRect9(true)
check_eq(clone:IsRect9(), true)
check_eq(clone:GetGridX(), 3, 'nine-slice is 3 x 3')
clone:SetRect9(false)
check_eq(clone:GetGridY(), 1)
clone:Release()
check_eq(clone:GetVCount(), 0)

local draws = Get_UIMeshDrawManager()
local draw = draws:New()
check_eq(draw:GetMesh(), nil)
draw:Create(mesh)
check_eq(draw:GetMesh(), mesh)
draw:Release()
check_eq(draw:GetMesh(), nil)
draw:Init()
draws:Del(draw)
check_error(function() mesh:Create('x', 1) end, '(ushort)')
meshes:Del(clone)
check_error(function() draws:Del(mesh) end, ui.OBJECT_ERROR)
meshes:Del(mesh)
