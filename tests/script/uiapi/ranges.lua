-- Loops set by numbers in files: a scene's load queues range events (types 5, 12 and 35) whose
-- End is the highest id, over a small tree, and type 5 gives its Choice nodes a Child Choice far
-- below 1 with a Child Choice End of 1; frames then update and draw them. The work follows the
-- nodes and children there are, so the file runs in well under its time limit.
local ui = require('script.ui')
local folder = ui.folder('ranges')
local LOW = -2147483647

local function node(name, fields, children)
    return ui.block(name, fields, children, 16)
end
local function id(n, call)
    return '"UI Event": {"Type": 11, "Count": 1, "Event ID": ' .. n .. ', "Call ID": ' .. (call or 0) ..
           ', "Call End ID": 0, "Call Type": ' .. (call and 1 or 0) .. '}, '
end
local colour = '"Color": {"Type": 0, "Count": 1, "ID": 0}, '
local timeline = '"Timeline": {"Type": 19, "Count": 1}, '
local choice = '"Choice": {"Type": 9, "Count": 1, "Child Choice": 0, "Child Choice End": 1}, '

local CHOOSERS = 16
local parts = {}
for i = 1, CHOOSERS do
    parts[#parts + 1] = node('pages' .. i, id(10 + i) .. choice .. colour .. timeline,
                             node('p' .. i .. 'a') .. ', ' .. node('p' .. i .. 'b'))
end
local scene = ui.write_json(folder .. '/scene.kss', '{' .. node('root', id(1, 600), table.concat(parts, ', ')) .. '}')
local events = ui.write_json(folder .. '/events.kse', [[{"UI Event": {
    "600": {"ID": 600, "Type": 14, "Start": 601, "End": 602, "Param": 603, "Param2": 0, "Text": ""},
    "601": {"ID": 601, "Type": 5, "Start": 1, "End": 2147483647, "Param": ]] .. LOW .. [[, "Param2": 0, "Text": ""},
    "602": {"ID": 602, "Type": 12, "Start": 1, "End": 2147483647, "Param": 5, "Param2": 0, "Text": ""},
    "603": {"ID": 603, "Type": 35, "Start": 1, "End": 2147483647, "Param": 2, "Param2": 0, "Text": ""}}}]])

check(test_ui:Load_Event(events))
local root = test_ui:Load_RootUI(scene)
check(root, 'the scene')
for frame = 1, 3 do
    check_eq(test_ui:Idle(), true, 'frame ' .. frame)
end

-- Every Choice node took the value (read back as an unsigned number) and every Color the ID.
for i = 1, CHOOSERS do
    local pages = root:FindByName('pages' .. i)
    check_eq(ui.unit(pages, 9):Get_Choice(), LOW + 2 ^ 32, 'the choice of pages' .. i)
    check_eq(ui.unit(pages, 0):Get_ID(), 5, 'the colour of pages' .. i)
    check_eq(pages:Find_Child_Pos(0):Get_UIModel():GetShow(), 1, 'the first page of pages' .. i .. ' chosen')
end
test_ui:Del_RootUI()
