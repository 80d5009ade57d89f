-- The unit base, the unit kinds, the unit list and the Lua parameter block as scripts use them.
-- Every setter of a kind from a table, read back by its getter; for the kinds whose blocks
-- stand (marked with their block's name), Save into a Make_Json document, Load on another model and Copy,
-- each compared getter by getter.
local ui = require('script.ui')

local models = Get_UIModelManager()

-- Kinds: number, the setter/getter pairs with a value to set and the value read back.
local kinds = {
    {'KS_UI_Unit_Button', 4, {
        {'Set_Base', 'Get_Base', 3, 3}, {'Set_Pressed', 'Get_Pressed', 4.9, 4}, {'Set_Over', 'Get_Over', 5, 5},
        {'Set_Select', 'Get_Select', true, true}, {'Set_IsOver', 'Get_IsOver', true, true},
        {'Set_UseColor', 'Get_UseColor', true, true}, {'Set_BaseColor', 'Get_BaseColor', 10, 10},
        {'Set_PressedColor', 'Get_PressedColor', 11, 11}, {'Set_OverColor', 'Get_OverColor', -1, 4294967295},
        {'Set_Event', 'Get_Event', 1001, 1001}, {'Set_Event_Off', 'Get_Event_Off', 1002, 1002},
        {'Set_CheckBox', 'Get_CheckBox', true, true}, {'Set_DoubleClick', 'Get_DoubleClick', true, true},
        {'Set_MultiCheck', 'Get_MultiCheck', true, true}}},
    {'KS_UI_Unit_Choice', 9, {
        {'Set_Choice', 'Get_Choice', 2, 2}, {'Set_EndChoice', 'Get_EndChoice', '3', 3}}},
    {'KS_UI_Unit_Color', 0, {}},
    {'KS_UI_Unit_Event', 11, {
        {'Set_ID', 'Get_ID', 77, 77}, {'Set_Call_ID', 'Get_Call_ID', 5, 5},
        {'Set_Call_End_ID', 'Get_Call_End_ID', 6, 6}, {'Set_Call_Type', 'Get_Call_Type', 9, 9},
        {'Set_USED_ID', 'Get_USED_ID', 1, 1}}},
    {'KS_UI_Unit_ListBoard', 13, {
        {'Set_ItemName', 'Get_ItemName', 'item.kss', 'item.kss'}, {'Set_ListType', 'Get_ListType', 1, 1},
        {'Set_Item_W', 'Get_Item_W', 65537, 1}, {'Set_Item_H', 'Get_Item_H', 40, 40},
        {'Set_LineCount', 'Get_LineCount', 3, 3}}},
    {'KS_UI_Unit_Mask', 2, {{'Set_Select', 'Get_Select', 2, 2}}},
    {'KS_UI_Unit_Move', 7, {
        {'Set_Condition', 'Get_Condition', 2.7, 2}, {'Set_Used', 'Get_Used', false, false},
        {'Set_Initial', 'Get_Initial', 1, 1}, {'Set_Pos_X', 'Get_Pos_X', 1.5, 1.5},
        {'Set_Pos_Y', 'Get_Pos_Y', -2.5, -2.5}, {'Set_Rect_Top', 'Get_Rect_Top', -10, -10},
        {'Set_Rect_Bottom', 'Get_Rect_Bottom', 10, 10}, {'Set_Rect_Left', 'Get_Rect_Left', -20, -20},
        {'Set_Rect_Right', 'Get_Rect_Right', 20, 20}}},
    {'KS_UI_Unit_Node', 15, {{'Set_NodeType', 'Get_NodeType', 2, 2}}},
    {'KS_UI_Unit_Select', 14, {
        {'Move_Control', 'Is_Move_Control', true, true}, {'Top_Control', 'Is_Top_Control', true, true},
        {'Scale_Control', 'Is_Scale_Control', true, true}}},
    {'KS_UI_Unit_String', 6, {
        {'Set_FontID', 'Get_FontID', 2, 2}, {'Set_textSize', 'Get_textSize', 18.5, 18.5},
        {'Set_horizontalAlign', 'Get_horizontalAlign', 32, 32}, {'Set_verticalAlign', 'Get_verticalAlign', 256, 256},
        {'Set_yStep', 'Get_yStep', 22, 22}, {'Set_extraSpacing', 'Get_extraSpacing', 1, 1},
        {'Set_isBold', 'Get_isBold', true, true}, {'Set_isOutliene', 'Get_isOutliene', true, true},
        {'Set_isBlur', 'Get_isBlur', true, true}, {'Set_isFittoText', 'Get_isFittoText', true, true},
        {'Set_isItalic', 'Get_isItalic', true, true}, {'Set_shrinkModel', 'Get_shrinkModel', 16384, 16384},
        {'Set_WinEdit', 'Get_WinEdit', true, true}, {'Set_MultiLine', 'Get_MultiLine', true, true},
        {'Set_isTextChanged', 'Get_isTextChanged', true, true},
        {'Set_Option', 'Get_Option', 4660, 4660, derived = true}},
        block = 'String'},
    {'KS_UI_Unit_Tex', 1, {{'Set_Select', 'Get_Select', 1, 1}, {'Set_Option', 'Get_Option', 1, 1}}},
    {'KS_UI_Unit_TouchPad', 12, {{'Set_Condition', 'Get_Condition', 2, 2}}},
    {'KS_UI_Unit_WT', 8, {{'Set_Size_X', 'Get_Size_X', 256, 256}}},
}

-- Getters compared; a derived value (String's Option, rebuilt from the style by Load and Copy)
-- is left out.
local function getters_equal(kind, a, b)
    for _, pair in ipairs(kind[3]) do
        if not pair.derived then
            check_eq(b[pair[2]](b), a[pair[2]](a), kind[1] .. '.' .. pair[2])
        end
    end
end

for _, kind in ipairs(kinds) do
    local name, number, pairs_ = kind[1], kind[2], kind[3]
    local model = models:New(name)
    local base = model:Add_Unit(number)
    check_eq(getmetatable(base).__typeof, 'KS_UI_Unit', name .. ' typed as the base')
    check_eq(base:GetType(), number, name .. ' type')
    local unit = as_kind(base)
    check_eq(getmetatable(unit).__typeof, name)
    for _, pair in ipairs(pairs_) do
        unit[pair[1]](unit, pair[3])
        check_eq(unit[pair[2]](unit), pair[4], name .. '.' .. pair[1] .. '(' .. tostring(pair[3]) .. ')')
    end
    if kind.block then
        -- Save into a document, Load onto another model's unit, compare.
        local json = Make_Json()
        check(json:Create())
        unit:Save(json)
        local other = as_kind(models:New('loaded'):Add_Unit(number))
        json:GotoTop()
        check(json:GotoBranch(kind.block), name .. ' block written')
        other:Load(json)
        getters_equal(kind, unit, other)
        Del_Json(json)
        -- Copy onto a fresh unit of the kind.
        local copy = as_kind(models:New('copy'):Add_Unit(number))
        unit:Copy(copy)
        getters_equal(kind, unit, copy)
    end
    -- Copy onto a unit of another class changes nothing there.
    local foreign = models:New('foreign'):Add_Unit(number == 11 and 4 or 11)
    local before = foreign:GetCount()
    unit:SetCount(9)
    unit:Copy(foreign)
    check_eq(foreign:GetCount(), before, name .. ' Copy onto another class does nothing')
    check_error(function() unit:Copy(model) end, ui.OBJECT_ERROR)
    check_error(function() unit:Copy(nil) end, ui.OBJECT_ERROR)
end

-- The base methods: Count as uint, AddCount by int, Type as uint.
do
    local unit = models:New('base'):Add_Unit(0)
    unit:SetCount(3)
    unit:AddCount(-1)
    check_eq(unit:GetCount(), 2)
    unit:SetCount(-1)
    check_eq(unit:GetCount(), 4294967295, 'Count reads as uint')
    unit:SetType(40)
    check_eq(unit:GetType(), 40, 'Type is a field: the unit stays a Color unit')
    check_eq(getmetatable(as_kind(unit)).__typeof, 'KS_UI_Unit_Color')
end

-- Colours travel as KSS_Vector4 handles only.
do
    local color = as_kind(models:New('color'):Add_Unit(0))
    color:Set_Color(0.5, 0.25, 1, 0.75)
    local x, y, z, w = vector4(color:Get())
    check_eq(x, 0.5); check_eq(y, 0.25); check_eq(z, 1); check_eq(w, 0.75)
    check_eq(getmetatable(color:Get()), nil, 'an opaque handle')
    local other = as_kind(models:New('color2'):Add_Unit(0))
    other:Set(color:Get())
    x, y, z, w = vector4(other:Get())
    check_eq(z, 1, 'Set from a handle')
    check_eq(other:Get_ID(), 0)
    check_error(function() other:Set(color) end, ui.OBJECT_ERROR)
    check_error(function() other:Set(1) end, ui.OBJECT_ERROR)
end

-- The 64-bit Node parameter is an opaque copy; Clear zeroes it, Remove_All keeps it.
do
    local a = as_kind(models:New('n1'):Add_Unit(15))
    local b = as_kind(models:New('n2'):Add_Unit(15))
    local param = a:Get_Param()
    check_eq(getmetatable(param), nil)
    check_eq(a:Get_ItemString(), '')
    b:Set_Param(param)
    b:Remove_All()
    b:Clear()
    check_error(function() b:Set_Param(5) end, ui.OBJECT_ERROR)
end

-- List Board index: keys are unsigned numbers; a node or nothing.
do
    local board = as_kind(models:New('board'):Add_Unit(13))
    local item = Get_UIModelDrawManager():New()
    check_eq(board:Set_Draw(7, item), true)
    check_eq(board:Get_Draw(7), item)
    check_eq(board:Get_Draw(7.9), item, 'the key is truncated')
    check_eq(board:Get_Draw(8), nil)
    check_eq(board:Set_Draw(7, board:Get_Draw(7)), true, 'replaces')
    check_error(function() board:Set_Draw(item, item) end, '(uint)')
    check_error(function() board:Set_Draw(1, board) end, ui.OBJECT_ERROR)
    board:Del_Draw(7)
    check_eq(board:Get_Draw(7), nil)
    board:Set_Draw(1, item)
    board:Clear_Draw()
    check_eq(board:Get_Draw(1), nil)
    Get_UIModelDrawManager():Del(item)
end

-- Select Control bits: set and clear one at a time.
do
    local select = as_kind(models:New('select'):Add_Unit(14))
    select:Move_Control(true)
    select:Scale_Control(true)
    check_eq(select:Get_Control(), 5)
    select:Move_Control(false)
    check_eq(select:Get_Control(), 4)
    check_eq(select:Is_Move_Control(), false)
end

-- WT: Update requests an upload only from state 0.
do
    local wt = as_kind(models:New('wt'):Add_Unit(8))
    check_eq(wt:IsUpdate(), false)
    wt:Update()
    check_eq(wt:IsUpdate(), true)
    wt:Set_Size_Y(64)
    wt:Del_Texture()
end

-- KSS unit: names by index, nil past the end.
do
    local kss = as_kind(models:New('kss'):Add_Unit(10))
    kss:ReSize()
    check_eq(kss:GetFilename(0), nil)
    check_eq(kss:Get_Draw(0), nil)
end

-- The unit list: kinds 0-20, Add_Unit once per kind, nil and nothing outside.
do
    local list = new_unit_list()
    check_eq(list:Get_Count(), 0)
    local unit = list:Add_Unit(6)
    check_eq(list:Add_Unit(6), unit, 'one unit per kind')
    check_eq(list:Get_Count(), 1)
    check_eq(list:Get_Unit(6), unit)
    check_eq(list:Get_Unit(5), nil)
    check_eq(list:Add_Unit(21), nil, 'a kind outside 0-20')
    check_eq(list:Get_Unit(-1), nil)
    list:Del_Unit(30)
    list:Add_Unit(20)
    check_eq(list:Get_Count(), 2)
    list:Del_Unit(6)
    check_eq(list:Get_Count(), 1)
    check_eq(list:Get_Unit(6), nil)
    list:Release()
    check_eq(list:Get_Count(), 0)
    list:Add_Unit(0)
    check_error(function() list:Add_Unit('x') end, 'no enum at the argument')
end

-- The parameter block: one 64-byte block seen three ways; indices outside read 0.
do
    local param = new_lua_param()
    param:Set_Int(0, 7)
    param:Set_Float(1, 1.5)
    check_eq(param:Get_Int(0), 7)
    check_eq(param:Get_Float(1), 1.5)
    check(param:Get_Float(0) > 0 and param:Get_Float(0) < 1e-40, 'slot 0 read as a float: the same bytes')
    param:Set_Int(16, 5)
    param:Set_Int(-1, 5)
    check_eq(param:Get_Int(16), 0, 'outside the block')
    check_eq(param:Get_Int(15), 0)
    check_eq(param:Get_Buffer(1), nil, 'a null buffer')
    -- A pointer forged through the int slots is no handle: only what Set_Buffer stored there comes back.
    param:Set_Int(2, 4096)
    check_eq(param:Get_Buffer(1), nil, 'a forged pointer')
    check_error(function() Model_Find_Child(param, 1) end, ui.OBJECT_ERROR)
    param:Clear()
    check_eq(param:Get_Int(6), 0)
    check_eq(param:Get_Buffer(7), nil)
    check_eq(param:Get_Buffer(8), nil, 'outside the wide slots')
end

-- A button's frame id and colour id of its state: pressed, else hovered (the Over frame only
-- when it is not 0), else base; no colour id without Use Color.
do
    local button = as_kind(models:New('state'):Add_Unit(4))
    button:Set_Base(1); button:Set_Pressed(2)
    button:Set_BaseColor(10); button:Set_PressedColor(11); button:Set_OverColor(12)
    -- pressed, hovered, Over, Use Color -> Is_Select, Get_Color
    ui.each({
        {'at rest', {false, false, 3, true}, {1, 10}},
        {'pressed wins over hover', {true, true, 3, true}, {2, 11}},
        {'hovered', {false, true, 3, true}, {3, 12}},
        {'hovered with Over 0', {false, true, 0, true}, {1, 12}},
        {'without Use Color', {true, false, 3, false}, {2, 0}},
    }, function(row)
        local state = row[2]
        button:Set_Select(state[1]); button:Set_IsOver(state[2])
        button:Set_Over(state[3]); button:Set_UseColor(state[4])
        return button:Is_Select() .. '/' .. button:Get_Color(), row[3][1] .. '/' .. row[3][2]
    end)
    button:Set_Select(true)
    button:Set_Pressed(-1)
    check_eq(button:Is_Select(), 4294967295, 'the frame id reads as uint')
end

-- A Color unit's ID takes the colour table's entry when there is one.
do
    local folder = ui.folder('units')
    Get_UIColor():Load(ui.write_json(folder .. '/color.json', [[{"UI Color": {
        "5": {"ID": 5, "R": 0, "G": 255, "B": 0, "A": 255}}}]]))
    local color = as_kind(models:New('colour id'):Add_Unit(0))
    color:Set_Color(0.5, 0.5, 0.5, 0.5)
    color:Set_ID(0)
    check_eq(select(1, vector4(color:Get())), 0.5, 'ID 0 keeps R, G, B, A')
    color:Set_ID(9)
    check_eq(color:Get_ID(), 9)
    check_eq(select(2, vector4(color:Get())), 0.5, 'an ID without entry keeps the colour')
    color:Set_ID(5)
    local r, g, b, a = vector4(color:Get())
    check_eq(r, 0); check_eq(g, 1); check_eq(b, 0); check_eq(a, 1)
    color:Set_ID(-1)
    check_eq(color:Get_ID(), 4294967295, 'ID reads as uint')
end

-- Picture units: frames from a block, then Del and Select by index. Tex moves its selection
-- back inside the list, Mask keeps it; an index past the signed range reaches nothing.
local PNG_1X1 = '\137\80\78\71\13\10\26\10\0\0\0\13\73\72\68\82\0\0\0\1\0\0\0\1\8\6\0\0\0\31\21\196' ..
    '\137\0\0\0\13\73\68\65\84\120\156\99\248\207\192\240\31\0\5\0\1\255\137\153\61\29\0\0\0\0\73' ..
    '\69\78\68\174\66\96\130'
local function picture(number, block, count)
    local folder = ui.folder('pictures')
    local entries = {}
    for i = 0, count - 1 do
        local file = ui.write(string.format('%s/f%d.png', folder, i), PNG_1X1)
        entries[#entries + 1] = string.format('"%d Name": "%s"', i, file)
    end
    local json = Make_Json()
    check(json:ParseString(string.format('{"%s": {"Type": %d, "Count": %d, "Select": 0, "MAD File": "", %s}}',
                                         block, number, count, table.concat(entries, ', '))))
    json:GotoTop()
    check(json:GotoBranch(block), block)
    local unit = as_kind(models:New(block):Add_Unit(number))
    unit:Load(json)
    Del_Json(json)
    return unit
end
for _, kind in ipairs({{'Texture', 1, 1}, {'Mask', 2, 2}}) do
    local block, number, afterDel = kind[1], kind[2], kind[3]
    local unit = picture(number, block, 3)
    check_eq(unit:GetCount(), 3, block .. ' frames loaded')
    unit:Select(2)
    check_eq(unit:Get_Select(), 2, block)
    for _, i in ipairs({3, 4294967295}) do
        unit:Select(i)
        check_eq(unit:Get_Select(), 2, block .. ' Select past the frames: ' .. i)
        unit:Del(i)
        check_eq(unit:GetCount(), 3, block .. ' Del past the frames: ' .. i)
    end
    unit:Del(0)
    check_eq(unit:GetCount(), 2, block .. ' Del')
    check_eq(unit:Get_Select(), afterDel, block .. ' selection after Del')
    unit:Update_Atlas()
    check_eq(unit:GetCount(), 2, block .. ' Update_Atlas keeps the frames')
    check_eq(unit:Set_Atlas('missing.mad'), true, block .. ' Set_Atlas')
    check_eq(unit:GetCount(), 0, block .. ' a new atlas drops the frames')
    check_eq(unit:Get_Atlas(), 'missing.mad')
end

-- Without a GL context (no --gl here) a render target is refused: Init and the target bracket
-- say false and make nothing.
do
    local rt = as_kind(models:New('no context'):Add_Unit(3))
    check_eq(rt:Init(64, 32), false, 'Init without a context')
    check_eq(rt:IsUpdate(), false, 'no target made')
    rt:Set_Interval(0)
    check_eq(rt:BeginTarget(), false, 'BeginTarget without a context')
    rt:EndTarget()
end
