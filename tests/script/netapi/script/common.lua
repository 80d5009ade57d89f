-- Helpers of the netapi tests: those of the core API tests (a folder of the test's own under
-- the scratch folder that CTest passes as the first argument, whole-file reads and writes), and
-- a watch on the engine's calls into the script. The path is that from this folder, where
-- the tests run.
local common = dofile('../coreapi/script/scratch.lua')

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
