-- Figures for a scene tree's budget and depth, not a test: scenes whose small files ask for
-- gigabytes or for endless depth, built in the context of script_run's --gl, each case in a
-- process of its own. Prints the load's time, the first drain's, the frames run and the
-- release's, with what the tree holds; run under /usr/bin/time -v for the peak memory:
--   /usr/bin/time -v scripts/wine-run build/x86_64/tests/script/run/script_run.exe --gl \
--       tests/script/bench/tree_budget.lua <scratch folder> <case> [n]
-- Cases (n defaults to the figure in brackets):
--   frames [256]   a List Board of n items, each with a Texture block whose members "0 Name"
--                  and "59999 Name" make 60,000 frames
--   mesh [1024]    n items, each a mesh at the 16-bit index limit (21,846 vertices)
--   text [1]       n boards of 4,096 items, each with a 90 KB text
--   self [6000]    a scene whose load event loads the scene into itself: n frames
--   selfboard [10] the same scene holding a board of 4,096 items of 16 nodes: n frames
--   fill [12]      a load event that fills a list from n empty data files, the item a scene
--                  holding a board of 4,096 items of 16 nodes
--   deep [7000]    a script makes a chain of n nodes under the root: one frame
--   particles [4096] a List Board of n items, each an effect whose particle file asks for a
--                  billion particles at once (limit and rate 1e9): 3 frames
--   bones [4096]   n items, each a skeleton of 20,000 bones (a 60 KB file): 3 frames
--   timelines [4096] n items, each a skeleton whose animation applies 2,400 timelines of curved
--                  keys every frame (a 98 KB file): 3 frames
--   savemesh [120] n nodes, each a mesh of 10,922 vertices, saved by the load's type-10 event
--                  (into save.kss): 1 frame, then the file read back (not with a 4th
--                  argument "write", as for the two cases below)
--   savedeep [41]  a script makes n chains of 1,024 nodes under the root and saves the tree
--                  (Save_File into save.kss), then reads it back: 1 frame
--   savechain [1024] the same with one chain of n nodes
--   ranges [64]    n nodes with ids 1 to n (Choice, Color and Timeline units) whose load queues
--                  events of types 5, 12 and 35 from 1 to End (the 4th argument, default
--                  2,147,483,647): 1 frame
--   choice [4096]  a List Board of n items whose Choice unit picks children -2147483647 to 1
--                  of its two: 3 frames
local folder, case, n = arg[1], arg[2], tonumber(arg[3] or '')

local write, node, board, event, events =
    dofile((arg[0]:match('^(.*[/\\])') or '') .. 'bench_scenes.lua')(folder)

-- The tree's nodes, depth and frames.
local function census(root)
    local nodes, deepest, frames = 0, 0, 0
    local pending = {{root, 0}}
    while #pending > 0 do
        local top = table.remove(pending)
        local at, depth = top[1], top[2]
        nodes = nodes + 1
        if depth > deepest then deepest = depth end
        local tex = at:Get_UIModel() and at:Get_UIModel():Get_Unit(1)
        if tex then frames = frames + tex:GetCount() end
        for i = 0, at:Get_Child_Count() - 1 do
            pending[#pending + 1] = {at:Find_Child_Pos(i), depth + 1}
        end
    end
    return string.format('%d nodes, %d levels below the root, %d frames', nodes, deepest, frames)
end

local scene, frames, chain, chains, saved = nil, 1, nil, 1, nil
local item = folder .. '/item.kss'
local heavy = folder .. '/heavy.kss'
-- An item of 16 nodes.
local function item16()
    local leaves = {}
    for i = 1, 15 do leaves[i] = node('leaf' .. i) end
    write(item, '{' .. node('item', nil, table.concat(leaves, ', ')) .. '}')
end
if case == 'frames' then
    write(item, '{' .. node('item', '"Texture": {"Type": 1, "Count": 60000, "Option": 1, "Select": 0, ' ..
                                    '"0 Name": "", "59999 Name": ""}, ') .. '}')
    scene = write(folder .. '/scene.kss', '{' .. node('root', board(n or 256, item)) .. '}')
elseif case == 'mesh' then
    write(item, '{"item": {"Model Name": "item", "Mesh": {"Grid x": 1, "Grid y": 10922}}}')
    scene = write(folder .. '/scene.kss', '{' .. node('root', board(n or 1024, item)) .. '}')
elseif case == 'text' then
    write(item, '{' .. node('item', '"String": {"Type": 6, "Count": 0, "strText": "' .. string.rep('x', 90000) ..
                                    '"}, ') .. '}')
    local boards = {}
    for i = 1, n or 1 do boards[i] = node('b' .. i, board(4096, item)) end
    scene = write(folder .. '/scene.kss', '{' .. node('root', nil, table.concat(boards, ', ')) .. '}')
elseif case == 'self' or case == 'selfboard' then
    item16()
    scene = write(folder .. '/scene.kss', '{' .. node('self', event(7, 500) ..
                                                      (case == 'selfboard' and board(4096, item) or '')) .. '}')
    events({{500, 11, 7, scene}})
    frames = n or (case == 'self' and 6000 or 10)
elseif case == 'fill' then
    item16()
    write(heavy, '{' .. node('heavy', board(4096, item)) .. '}')
    for i = 0, (n or 12) - 1 do write(folder .. '/data_' .. i .. '.json', '{}') end
    scene = write(folder .. '/scene.kss', '{' .. node('root', event(1, 500), node('list', event(2) ..
        '"List Board": {"Type": 13, "Count": 0, "Item Name": "", "Line Count": 8}, ')) .. '}')
    events({{500, 30, 2, folder .. '/data,json,' .. heavy}})
elseif case == 'particles' then
    local fx = write(folder .. '/fx.json', '{"EmittingRate": 1e9, "ParticleLimit": 1e9, "ParticleLife": 1000, ' ..
                                           '"ParticleSizeWidth": 1, "ParticleSizeHeight": 1, "Loop": "true"}')
    write(item, '{' .. node('item', '"UIEffect": {"Type": 0, "File": "' .. fx .. '"}, ') .. '}')
    scene = write(folder .. '/scene.kss', '{' .. node('root', board(n or 4096, item)) .. '}')
    frames = 3
elseif case == 'bones' or case == 'timelines' then
    local atlas = write(folder .. '/a.atlas', 'page.png\nsize: 64,32\nbody\n  xy: 0, 0\n  size: 8, 4\n')
    local bones, keys = '{"name": "root"}', ''
    if case == 'bones' then
        bones = bones .. string.rep(',{}', 19999)
    else
        keys = string.rep('"rotate":[{"curve":[0,0,1,1]},{"time":9}],', 2399) .. '"rotate":[]'
    end
    local skeleton = write(folder .. '/skeleton.json', '{"bones": [' .. bones .. '], "slots": [{"name": "s", ' ..
        '"bone": "root"}], "animations": {"a": {"bones": {"root": {' .. keys .. '}}}}}')
    write(item, '{' .. node('item', '"2D Spine": {"Type": 16, "Spine File": "' .. skeleton .. '", "Atlas File": "' ..
                                    atlas .. '", "Animation ID": 0}, ') .. '}')
    scene = write(folder .. '/scene.kss', '{' .. node('root', board(n or 4096, item)) .. '}')
    frames = 3
elseif case == 'savemesh' then
    local meshes = {}
    for i = 1, n or 120 do
        meshes[i] = '"m' .. i .. '": {"Model Name": "m' .. i .. '", "Mesh": {"Grid x": 1, "Grid y": 5460}}'
    end
    scene = write(folder .. '/scene.kss', '{' .. node('root', event(1, 500), table.concat(meshes, ', ')) .. '}')
    events({{500, 10, 1, folder .. '/save.kss'}})
    saved = folder .. '/save.kss'
elseif case == 'savedeep' or case == 'savechain' then
    scene = write(folder .. '/scene.kss', '{' .. node('root') .. '}')
    chain, chains = case == 'savedeep' and 1024 or (n or 1024), case == 'savedeep' and (n or 41) or 1
    saved = folder .. '/save.kss'
elseif case == 'ranges' then
    local ends = arg[4] or '2147483647'
    local nodes = {}
    for i = 2, n or 64 do
        nodes[#nodes + 1] = node('n' .. i, event(i) .. '"Choice": {"Type": 9, "Count": 1, "Child Choice": 0, ' ..
            '"Child Choice End": 0}, "Color": {"Type": 0, "Count": 1, "ID": 0}, "Timeline": {"Type": 19, "Count": 1}, ')
    end
    scene = write(folder .. '/scene.kss', '{' .. node('root', event(1, 500), table.concat(nodes, ', ')) .. '}')
    write(folder .. '/events.kse', '{"UI Event": {' ..
        '"500": {"ID": 500, "Type": 14, "Start": 501, "End": 502, "Param": 503, "Param2": 0, "Text": ""}, ' ..
        '"501": {"ID": 501, "Type": 5, "Start": 1, "End": ' .. ends .. ', "Param": 1, "Param2": 0, "Text": ""}, ' ..
        '"502": {"ID": 502, "Type": 12, "Start": 1, "End": ' .. ends .. ', "Param": 1, "Param2": 0, "Text": ""}, ' ..
        '"503": {"ID": 503, "Type": 35, "Start": 1, "End": ' .. ends .. ', "Param": 0, "Param2": 0, "Text": ""}}}')
elseif case == 'choice' then
    write(item, '{' .. node('item', '"Choice": {"Type": 9, "Count": 1, "Child Choice": -2147483647, ' ..
                                    '"Child Choice End": 1}, ', node('a') .. ', ' .. node('b')) .. '}')
    scene = write(folder .. '/scene.kss', '{' .. node('root', board(n or 4096, item)) .. '}')
    frames = 3
elseif case == 'deep' then
    scene = write(folder .. '/scene.kss', '{' .. node('root') .. '}')
    chain = n or 7000
else
    error('no case ' .. tostring(case))
end

function main()
    if not io.open(folder .. '/events.kse', 'rb') then events({}) end
    check(test_ui:Load_Event(folder .. '/events.kse'))
    local start = os.clock()
    local root = test_ui:Load_RootUI(scene)
    local loaded = os.clock()
    check(root, 'the scene')
    if chain then
        local nodes, models = Get_UIModelDrawManager(), Get_UIModelManager()
        for c = 1, chains do
            local last = root
            for i = 1, chain do
                local node = nodes:New()
                node:Create(models:New('c' .. c .. 'n' .. i))
                last:Add_Child(node)
                if node:Get_Parent() then last = node else nodes:Del(node) end
            end
        end
        loaded = os.clock()
        if saved then
            root:Save_File(saved)
            print(string.format('%s: Save_File in %.2f s', case, os.clock() - loaded))
            loaded = os.clock()
        end
    end
    print(string.format('%s: load %.2f s: %s', case, loaded - start, census(root)))
    local first, longest, before = nil, 0, os.clock()
    for frame = 1, frames do
        test_ui:Idle()
        local now = os.clock()
        first = first or now - before
        if now - before > longest then longest = now - before end
        before = now
        if frame % 1000 == 0 then print(string.format('%s: %d frames in %.2f s', case, frame, now - loaded)) end
    end
    print(string.format('%s: first frame %.2f s, longest %.2f s, %d frames in %.2f s: %s', case, first, longest,
                        frames, os.clock() - loaded, census(test_ui:Get_RootUI())))
    local released = os.clock()
    test_ui:Del_RootUI()
    print(string.format('%s: release %.2f s', case, os.clock() - released))
    if saved and arg[4] ~= 'write' then
        local file = io.open(saved, 'rb')
        print(string.format('%s: %s holds %d bytes', case, saved, file and file:seek('end') or -1))
        if file then file:close() end
        local read = os.clock()
        local back = test_ui:Load_RootUI(saved)
        print(string.format('%s: read back in %.2f s: %s', case, os.clock() - read, back and census(back) or 'refused'))
    end
end
