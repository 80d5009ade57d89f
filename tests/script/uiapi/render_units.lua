-- The RenderTarget and Viewport kinds as scripts use them, on the GL context of script_run's
-- --gl option: a target made, kept and replaced, the interval test, the target bracket, the
-- blocks through a document and Copy; a viewport set and restored in pairs.
local ui = require('script.ui')
local models = Get_UIModelManager()

-- The interval test over n calls: 'x' where it says yes.
local function tests(unit, n)
    local seen = {}
    for _ = 1, n do
        seen[#seen + 1] = unit:IsUpdate() and 'x' or '.'
    end
    return table.concat(seen)
end

-- The unit's block saved into a document and loaded onto a new unit of its kind (the counter
-- of a render target first set, to see Load start it again).
local function through_block(unit, kind, block)
    local json = Make_Json()
    check(json:Create())
    unit:Save(json)
    json:GotoTop()
    check(json:GotoBranch(block), block .. ' block written')
    local loaded = as_kind(models:New('loaded ' .. block):Add_Unit(kind))
    if kind == 3 then
        loaded:Set_Interval_Count(1)
    end
    loaded:Load(json)
    Del_Json(json)
    return loaded
end

do
    local rt = ui.unit(ui.node('target'), 3)
    check_eq(getmetatable(rt).__typeof, 'KS_UI_Unit_RenderTarget')
    check_eq(rt:IsUpdate(), false, 'no target before Init')
    check_eq(rt:BeginTarget(), false)
    rt:EndTarget()
    check_eq(rt:Init(64, 32), true)
    check_eq(rt:Init(64, 32), true, 'the same size keeps the target')
    check_eq(rt:Init(32, 32), true, 'another size makes a new one')

    for _, row in ipairs({{0, 'xxxx'}, {1, '.x.x.x'}, {2, '..x..x..x'}, {65537, '.x.x'}}) do
        rt:Set_Interval(row[1])
        rt:Set_Interval_Count(0)
        check_eq(tests(rt, #row[2]), row[2], 'interval ' .. row[1])
    end
    check_eq(rt:Get_Interval(), 1, 'the interval keeps its low 16 bits')
    rt:Set_Interval(3)
    rt:Set_Interval_Count(3)
    check_eq(rt:Get_Interval_Count(), 3)
    check_eq(rt:IsUpdate(), true, 'a counter at the interval renders')
    check_eq(rt:Get_Interval_Count(), 0)

    rt:Set_Interval(1)
    check_eq(rt:BeginTarget(), false, 'the bracket skips as the test does')
    check_eq(rt:BeginTarget(), true)
    rt:EndTarget()

    -- The block through a document, onto another model's unit, and Copy.
    local loaded = through_block(rt, 3, 'RenderTarget')
    check_eq(loaded:Get_Interval(), 1)
    check_eq(loaded:Get_Interval_Count(), 0, 'Load starts the counter again')
    check_eq(loaded:IsUpdate(), false, 'a target of its own, tested')
    local copy = as_kind(models:New('copy'):Add_Unit(3))
    rt:Set_Interval_Count(1)
    rt:Copy(copy)
    check_eq(copy:Get_Interval(), 1)
    check_eq(copy:Get_Interval_Count(), 1)
    check_eq(copy:IsUpdate(), true, 'the copy has a target')
    copy:Del_Texture()
    check_eq(copy:IsUpdate(), false, 'given back')
    check_eq(rt:IsUpdate(), true, 'the source keeps its own')
    check_eq(rt:IsUpdate(), false)
end

do
    local viewport = ui.unit(ui.node('port'), 17)
    check_eq(getmetatable(viewport).__typeof, 'KS_UI_Unit_Viewport')
    viewport:Restore()
    for depth = 1, 13 do
        viewport:Set(depth, depth, 100, 80, 100, 80)
    end
    for _ = 1, 13 do
        viewport:Restore()
    end
    viewport:Restore()
    viewport:SetCount(4)
    check_eq(through_block(viewport, 17, 'Viewport Unit'):GetCount(), 4)
    local copy = as_kind(models:New('copied port'):Add_Unit(17))
    viewport:Copy(copy)
    check_eq(copy:GetCount(), 4)
end
