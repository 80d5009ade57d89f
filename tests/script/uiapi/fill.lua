-- Event actions as a scene's scripts see their results: a scene whose load runs a list fill
-- (twice, so the second fill replaces the first's items), the fill's per-item and extent events
-- (each a value event), the board's items read back by key, a page chosen by value and a frame
-- added.
local ui = require('script.ui')
local folder = ui.folder('fill')

local function node(name, fields, children)
    return ui.block(name, fields, children, 40)
end
local function loads(id, first, second)
    return '"UI Event": {"Type": 11, "Count": 1, "Event ID": ' .. id .. ', "Call ID": ' .. first ..
           ', "Call End ID": ' .. (second or 0) .. ', "Call Type": 1}, '
end

for i = 0, 3 do ui.write(folder .. '/row_' .. i .. '.txt', 'row ' .. i) end
local choice = '"Choice": {"Type": 9, "Count": 1, "Child Choice": 0, "Child Choice End": 0}, '
local function id(n)
    return '"UI Event": {"Type": 11, "Count": 1, "Event ID": ' .. n .. ', "Call ID": 0, "Call End ID": 0, ' ..
           '"Call Type": 0}, '
end
ui.write_json(folder .. '/item.kss', '{' .. node('item', nil, node('label', id(9) .. choice)) .. '}')
local board = '"List Board": {"Type": 13, "Count": 0, "Item Name": "", "List Type": 0, "Item W": 50, ' ..
              '"Item H": 20, "Line Count": 2}, '
local picture = '"Texture": {"Type": 1, "Count": 0, "Option": 1, "Select": 0, "MAD File": ""}, '
local scene = ui.write_json(folder .. '/scene.kss', '{' .. node('root', nil,
    node('list', loads(2, 500, 500) .. board) .. ', ' ..
    node('pages', loads(3, 503) .. choice, node('p1') .. ', ' .. node('p2')) .. ', ' ..
    node('extent', id(5) .. choice) .. ', ' ..
    node('picture', loads(4, 504) .. picture)) .. '}')
local events = ui.write_json(folder .. '/events.kse', [[{"UI Event": {
    "500": {"ID": 500, "Type": 30, "Start": 2, "End": 501, "Param": 502, "Param2": 0,
            "Text": "]] .. folder .. '/row,txt,' .. folder .. [[/item.kss"},
    "501": {"ID": 501, "Type": 5, "Start": 9, "End": 0, "Param": 0, "Param2": 0, "Text": ""},
    "502": {"ID": 502, "Type": 5, "Start": 5, "End": 0, "Param": 0, "Param2": 0, "Text": ""},
    "503": {"ID": 503, "Type": 5, "Start": 3, "End": 0, "Param": 2, "Param2": 0, "Text": ""},
    "504": {"ID": 504, "Type": 24, "Start": 4, "End": 0, "Param": 0, "Param2": 0, "Text": "frame"}}}]])

check(test_ui, 'script_run --gl hands over a context')
check(test_ui:Load_Event(events))
local root = test_ui:Load_RootUI(scene)
check(root, 'the scene')
check_eq(test_ui:Idle(), true, 'a frame drains the load events')

local list = root:FindByName('list')
local unit = ui.unit(list, 13)
check_eq(unit:GetCount(), 4, 'four data files, four items')
check_eq(list:Get_Child_Count(), 4, 'the first fill gave its items back')
-- Each item's event found its label under it and gave it the item's number; the extent event
-- got 50 times 4 / 2 + 1 rows.
check_eq(ui.unit(root:FindByName('extent'), 9):Get_Choice(), 150, 'the width of three rows')
-- Two to a row, centred: keys row * 65536 + column.
ui.each({
    {'item 0', 0, 0, -25, 0},
    {'item 1', 1, 1, 25, 0},
    {'item 2', 65536, 2, -25, 20},
    {'item 3', 65537, 3, 25, 20},
}, function(row)
    local item = unit:Get_Draw(row[2])
    if not item then return 'no item', row[1] end
    local model = item:Get_UIModel()
    local label = item:Get_StartChild()
    return string.format('%s %g %g %d', tostring(ui.same(item:Get_Parent(), list)), model:GetPosition_X(),
                         model:GetPosition_Y(), ui.unit(label, 9):Get_Choice()),
           string.format('true %g %g %d', row[4], row[5], row[3])
end)
check_eq(unit:Get_Draw(2), nil, 'no third column')

check_eq(ui.unit(root:FindByName('pages'), 9):Get_Choice(), 2, 'type 5 chose page 2')
local frames = ui.unit(root:FindByName('picture'), 1)
check_eq(frames:GetCount(), 1, 'type 24 added a frame')
check_eq(frames:Get_Select(), 0)
test_ui:Del_RootUI()
