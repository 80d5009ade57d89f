-- Figures for the process's budget, not a test: what no tree holds (templates, file textures,
-- the decoder's buffers) and compositing from loaded files, built in the context of
-- script_run's --gl, each case in a process of its own. Prints the load's time, every frame's,
-- the longest, and what stays after the release; run under /usr/bin/time -v for the peak memory:
--   /usr/bin/time -v scripts/wine-run build/x86_64/tests/script/run/script_run.exe --gl \
--       tests/script/bench/process_budget.lua <scratch folder> <case> [n]
-- The 8 KB PNG of 8192 x 8192 (1-bit palette) is made in the scratch folder first with:
--   python3 -c 'import struct,zlib,sys
--   c=lambda t,d:struct.pack(">I",len(d))+t+d+struct.pack(">I",zlib.crc32(t+d))
--   sys.stdout.buffer.write(b"\x89PNG\r\n\x1a\n"+c(b"IHDR",struct.pack(">IIBBBBB",8192,8192,1,3,0,0,0))+
--   c(b"PLTE",bytes(3)+b"\xff"*3)+c(b"IDAT",zlib.compress(bytes(1025*8192),9))+c(b"IEND",b""))' >big.png
-- Cases (n defaults to the figure in brackets):
--   templates [16] a scene whose load event loads the scene into itself, holding n Model Nodes
--                  that name one template, a board of 4,096 items of 16 nodes, in n spellings:
--                  n + 2 frames, then the names templates are still registered under after the
--                  release
--   png [16]       n nodes whose Texture frame names big.png in n spellings: 3 frames
--   jpeg [16]      the same with a 148-byte JPEG of 8192 x 8192 (grey, its scan cut short)
--   composite [100] a WT node compositing a board of n items, each showing big.png: 2 frames
local folder, case, n = arg[1], arg[2], tonumber(arg[3] or '')

local write, node, board, event, events =
    dofile((arg[0]:match('^(.*[/\\])') or '') .. 'bench_scenes.lua')(folder)
local function texture(file)
    return '"Texture": {"Type": 1, "Count": 1, "Option": 0, "Select": 0, "0 Name": "' .. file .. '"}, '
end
-- The file in the i-th spelling: "./" i times before its name.
local function spelling(file, i)
    return folder .. '/' .. string.rep('./', i) .. file
end

local scene, frames, spellings = nil, 3, {}
if case == 'templates' then
    local leaves = {}
    for i = 1, 15 do leaves[i] = node('leaf' .. i) end
    write(folder .. '/item.kss', '{' .. node('item', nil, table.concat(leaves, ', ')) .. '}')
    write(folder .. '/heavy.kss', '{' .. node('heavy', board(4096, folder .. '/item.kss')) .. '}')
    local users = {}
    for i = 1, n or 16 do
        spellings[i] = spelling('heavy.kss', i - 1)
        users[i] = node('user' .. i, '"Model Node": {"Type": 15, "Item Name": "' .. spellings[i] .. '"}, ')
    end
    scene = write(folder .. '/scene.kss', '{' .. node('self', event(7, 500), table.concat(users, ', ')) .. '}')
    events({{500, 11, 7, scene}})
    frames = #spellings + 2
elseif case == 'png' or case == 'jpeg' then
    local image = 'big.png'
    if case == 'jpeg' then
        image = 'big.jpg'
        local hex = 'ffd8ffdb004300' .. string.rep('01', 64) .. 'ffc0000b082000200001011100ffc400140001' ..
                    string.rep('00', 16) .. 'ffc400141001' .. string.rep('00', 16) ..
                    'ffda0008010100003f00' .. string.rep('00', 8) .. 'ffd9'
        write(folder .. '/' .. image, (hex:gsub('..', function(h) return string.char(tonumber(h, 16)) end)))
    end
    local nodes = {}
    for i = 1, n or 16 do nodes[i] = node('n' .. i, texture(spelling(image, i - 1))) end
    scene = write(folder .. '/scene.kss', '{' .. node('root', nil, table.concat(nodes, ', ')) .. '}')
    events({})
elseif case == 'composite' then
    write(folder .. '/item.kss', '{' .. node('item', texture(folder .. '/big.png')) .. '}')
    scene = write(folder .. '/scene.kss', '{' .. node('wt', event(7, 500) .. '"WT": {"Type": 8, "WT x": 64, "WT y": 64}, ' ..
                                                      board(n or 100, folder .. '/item.kss')) .. '}')
    -- Type 5 with Param 1 asks the WT node to composite its subtree.
    events({{500, 5, 7, '', 1}})
    frames = 2
else
    error('no case ' .. tostring(case))
end

-- The spellings under which a template is registered.
local function templates()
    local count = 0
    for _, name in ipairs(spellings) do
        if Get_UIModelDrawManager():Register_Find(name) then count = count + 1 end
    end
    return count
end

function main()
    check(test_ui:Load_Event(folder .. '/events.kse'))
    local start = os.clock()
    local root = test_ui:Load_RootUI(scene)
    local loaded = os.clock()
    check(root, 'the scene')
    print(string.format('%s: load %.2f s', case, loaded - start))
    local longest, before = 0, os.clock()
    for frame = 1, frames do
        test_ui:Idle()
        local now = os.clock()
        print(string.format('%s: frame %d %.2f s', case, frame, now - before))
        if now - before > longest then longest = now - before end
        before = now
    end
    print(string.format('%s: longest frame %.2f s, templates under %d names', case, longest, templates()))
    test_ui:Del_RootUI()
    print(string.format('%s: after the release, templates under %d names', case, templates()))
end
