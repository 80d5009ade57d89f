-- Figures, not a test (CTest never runs it): the time to load and to release a scene tree whose
-- every node carries the units that record nodes, and a scene that names itself in many
-- spellings. Run it by hand, one case a run, under /usr/bin/time -v for the peak memory:
--   script_run --gl release.lua <scratch folder> <case> [items]
-- case: none, kss, board, node or all (the KSS, List Board and Model Node units each node carries):
-- a List Board of `items` items (4096 by default), each a scene of 16 nodes, 65,537 nodes in all
-- (the tree's budget builds 48,769 of them);
-- alias: a scene whose KSS block names its own file in twelve spellings.
local folder, case, items = arg[1], arg[2], tonumber(arg[3] or 4096)
local blocks = {
    none = '',
    kss = '"KSS": {"Type": 10, "Count": 0}, ',
    board = '"List Board": {"Type": 13, "Count": 0}, ',
    node = '"Model Node": {"Type": 15, "Item Name": ""}, ',
}
blocks.all = blocks.kss .. blocks.board .. blocks.node
assert(folder and (blocks[case] or case == 'alias'), 'usage: release.lua <scratch folder> <case> [items]')
assert(File_MakeDir(folder), 'cannot make ' .. folder)

local function write(name, text)
    local file = assert(io.open(folder .. '/' .. name, 'wb'))
    file:write(text)
    file:close()
    return folder .. '/' .. name
end

-- "name": {...} with the blocks and, when given, the child blocks.
local function node(name, units, children)
    local text = '"' .. name .. '": {"Model Name": "' .. name .. '", "Show": 1, "Scale x": 1, "Scale y": 1, ' ..
                 '"Scale z": 1, ' .. units .. '"Mesh": {"Size x": 1, "Size y": 1, "Size z": 1}'
    if children and #children > 0 then
        text = text .. ', "Child List": {' .. table.concat(children, ', ') .. '}'
    end
    return text .. '}'
end

local function count(n)
    local total = 1
    for i = 0, n:Get_Child_Count() - 1 do
        total = total + count(n:Find_Child_Pos(i))
    end
    return total
end

local top
if case == 'alias' then
    File_MakeDir(folder .. '/sub')
    local spellings = {'/alias.kss', '/./alias.kss', '\\alias.kss', '/sub/../alias.kss', '/ALIAS.kss', '/alias',
                       '//alias.kss', '/alias.kss.', '/alias.kss ', '/./sub/../alias.kss', '\\.\\alias.kss',
                       '/sub/./../alias.kss'}
    local members = {'"Type": 10', '"Count": ' .. #spellings}
    for i, spelling in ipairs(spellings) do
        members[#members + 1] = '"' .. (i - 1) .. ' Child": "' .. folder .. spelling .. '"'
    end
    top = write('alias.kss', '{' .. node('alias', '"KSS": {' .. table.concat(members, ', ') .. '}, ') .. '}')
else
    local units = blocks[case]
    local children = {}
    for i = 1, 15 do
        children[i] = node('c' .. i, units)
    end
    local item = write('item.kss', '{' .. node('item', units, children) .. '}')
    local board = '"List Board": {"Type": 13, "Count": ' .. items .. ', "Item Name": "' .. item ..
                  '", "List Type": 0, "Item W": 1, "Item H": 1, "Line Count": 64}, '
    -- The root's own List Board builds the items; in the board case it is the root's unit too.
    top = write('tree.kss', '{' .. node('root', units:gsub('"List Board": {[^}]*}, ', '') .. board) .. '}')
end

local nodes = Get_UIModelDrawManager()
local root = nodes:New()
local start = os.clock()
root:Load_File(top)
local loaded = os.clock()
local total = count(root)
local counted = os.clock()
nodes:Del(root)
local released = os.clock()
print(string.format('%s: %d nodes, load %.2f s, release %.2f s', case, total, loaded - start, released - counted))
check(total > 0)
