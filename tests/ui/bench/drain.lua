-- Figures, not a test (CTest never runs it): event tables whose triggers multiply, drained one
-- frame at a time in script_run's --gl context. Prints each frame's time; the log lines it
-- leaves on the output count the triggers each frame carried out. One case a run, under
-- /usr/bin/time -v for the peak memory:
--   script_run --gl drain.lua <scratch folder> walk|fanout <n> [seconds]
-- walk: a chain of n nodes whose root's load queues a walk through its children (type 17) that
--   names itself as End, Param and Param2: 3^(n-1) triggers.
-- fanout: events 1..n each queue the next one 4 times (type 14): 4^n triggers.
-- Summed by
--   awk '/KS_UIEvent Process:/ {n++} /queue full/ {drops++}
--        /bench: frame / {if (n) {frames++; carried += n}; if (!first) first = $0; n = 0}
--        END {print first; print frames " frames carried " carried " triggers, drop lines " drops+0}'
local folder, kind, n, limit = arg[1], arg[2], tonumber(arg[3] or ''), tonumber(arg[4] or 20)
assert(folder and (kind == 'walk' or kind == 'fanout') and n, 'usage: drain.lua <scratch folder> walk|fanout <n>')
assert(File_MakeDir(folder), 'cannot make ' .. folder)

local function write(name, text)
    local path = folder .. '/' .. name
    local file = assert(io.open(path, 'wb'))
    file:write(text)
    file:close()
    return path, #text
end
local mesh = '"Mesh": {"Size x": 10, "Size y": 10, "Size z": 1, "Grid x": 1, "Grid y": 1}'
local function node(i, id, call, child)
    return '"n' .. i .. '": {"Model Name": "n' .. i .. '", "Show": 1, "UI Event": {"Type": 11, "Count": 1, ' ..
           '"Event ID": ' .. id .. ', "Call ID": ' .. call .. ', "Call End ID": 0, "Call Type": ' ..
           (call ~= 0 and 1 or 0) .. '}, ' .. mesh .. (child and ', "Child List": {' .. child .. '}' or '') .. '}'
end
local function event(id, type, s, e, p, p2)
    return string.format('"%d": {"ID": %d, "Type": %d, "Start": %d, "End": %d, "Param": %d, "Param2": %d, ' ..
                         '"Text": ""}', id, id, type, s, e, p, p2)
end

local scene, events, sceneSize, eventSize
if kind == 'walk' then
    local text = nil
    for i = n - 1, 0, -1 do
        text = node(i, 40, i == 0 and 5 or 0, text)
    end
    scene, sceneSize = write('walk.kss', '{' .. text .. '}')
    events, eventSize = write('walk.kse', '{"UI Event": {' .. event(5, 17, 40, 5, 5, 5) .. '}}')
else
    scene, sceneSize = write('fanout.kss', '{' .. node(0, 40, 1) .. '}')
    local list = {}
    for id = 1, n do
        list[#list + 1] = event(id, 14, id + 1, id + 1, id + 1, id + 1)
    end
    list[#list + 1] = event(n + 1, 21, 0, 0, 0, 0)
    events, eventSize = write('fanout.kse', '{"UI Event": {' .. table.concat(list, ', ') .. '}}')
end
print(string.format('bench: %s %d: scene %d bytes, events %d bytes', kind, n, sceneSize, eventSize))

function main()
    check(test_ui:Load_Event(events), 'events')
    check(test_ui:Load_RootUI(scene), 'scene')
    local start, frames = os.clock(), 0
    while os.clock() - start < limit do
        local t = os.clock()
        test_ui:Idle()
        frames = frames + 1
        print(string.format('bench: frame %d: %.1f ms', frames, (os.clock() - t) * 1000))
    end
    local t = os.clock()
    test_ui:Del_RootUI()
    print(string.format('bench: release %.1f ms', (os.clock() - t) * 1000))
end
