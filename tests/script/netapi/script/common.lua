-- Helpers of the netapi tests: a folder of the test's own under the scratch folder that CTest
-- passes as the first argument, whole-file reads and writes through Lua's io, and a watch on
-- the engine's calls into the script.
local common = {}

-- <scratch>/<name>, made with its parents.
function common.folder(name)
    local folder = assert(arg[1], 'the scratch folder is the first argument') .. '/' .. name
    assert(File_MakeDir(folder), 'cannot make ' .. folder)
    return folder
end

-- The file's bytes, or nil when it cannot be opened.
function common.read(path)
    local file = io.open(path, 'rb')
    if not file then return nil end
    local bytes = file:read('*a')
    file:close()
    return bytes
end

function common.write(path, bytes)
    local file = assert(io.open(path, 'wb'))
    file:write(bytes)
    file:close()
end

-- Engine calls into the script (completions, job callbacks) counted in and out: each must run
-- off the main thread, and two inside the script at once would show in `max`. A little work
-- inside widens the window an overlap would need.
function common.watch()
    local watch = {inside = 0, max = 0, calls = 0, mainThread = thread_id()}
    function watch.enter()
        watch.inside = watch.inside + 1
        if watch.inside > watch.max then watch.max = watch.inside end
        check(thread_id() ~= watch.mainThread, 'called off the main thread')
        local sum = 0
        for i = 1, 20000 do sum = sum + i end
    end
    function watch.leave()
        watch.inside = watch.inside - 1
        watch.calls = watch.calls + 1
    end
    return watch
end

return common
