-- The script host as a script sees it: host globals, the module loader, the
-- wrapper object and error reports. Run by script_run (ctest -R script_host)
-- with the arguments "first" and "second word". This file starts with a UTF-8
-- byte-order mark, which the host skips.

-- arg
check_eq(arg[0], 'host.lua')
check_eq(arg[1], 'first')
check_eq(arg[2], 'second word')
check_eq(#arg, 2)

-- The chunk name of the main file is its full path, with backslashes.
local source = debug.getinfo(1, 'S').source
check(source:find('\\host.lua', 1, true) ~= nil and source:find(':\\', 1, true) == 2, source)
local message = check_error(function() local t = nil; return t.x end)
check_eq(message:sub(1, #source + 1), source .. '(', 'runtime errors start with the chunk name')

-- getluastacksize: the number of its arguments.
check_eq(getluastacksize(), 0)
check_eq(getluastacksize(1, nil, 3), 3)
check_eq(getluastacksize(nil), 1)

-- getglobal: a raw read of the globals at its last argument.
hidden = 'raw'
setmetatable(_G, {__index = function(t, k) return 'from __index' end})
check_eq(absent, 'from __index')
check_eq(getglobal('absent'), nil)
check_eq(getglobal('hidden'), 'raw')
check_eq(getglobal('absent', 'hidden'), 'raw')
setmetatable(_G, nil)
check_error(function() getglobal() end, "bad argument #1 to 'getglobal' (value expected)")

-- print is Print; texts must come from tostring.
check(print == Print)
check_eq(print(1, nil, true), nil)
check_error(function() print(setmetatable({}, {__tostring = function() return {} end})) end,
            'not string in the lua stack')
check_error(function() Print('a', setmetatable({}, {__tostring = function() return true end})) end,
            'not string in the lua stack')

-- create_debugcoroutine: [handler, f] on a new coroutine for coroutine.resume_debug.
local co = create_debugcoroutine(function(a, b)
    local c = coroutine.yield(a + b)
    return c * 2
end)
check_eq(type(co), 'thread')
local ok, value = coroutine.resume_debug(co, 1, 2)
check_eq(ok, true)
check_eq(value, 3)
check_eq(coroutine.status(co), 'suspended')
local failing = create_debugcoroutine(function() error('inside the coroutine') end)
ok, value = coroutine.resume_debug(failing)
check_eq(ok, false)
check_eq(value, nil, 'the handler reported the error and left no value')
check_eq(coroutine.status(failing), 'dead')
ok, value = coroutine.resume(create_debugcoroutine(function() error('plain resume', 0) end))
check_eq(ok, false, 'coroutine.resume ignores the handler')
local plain = coroutine.create(function() error('no handler', 0) end)
ok, value = coroutine.resume_debug(plain)
check_eq(ok, false)
check(tostring(value):find('no handler', 1, true) ~= nil, 'a coroutine.create coroutine resumes as with resume')
check_error(function() create_debugcoroutine(print) end, 'Lua function expected')
check_error(function() create_debugcoroutine(42) end, 'Lua function expected')
check_error(function() create_debugcoroutine() end, 'Lua function expected')

-- require through the pack front: a path and a dotted name are two names of one file.
check_eq(require('script/counted.lua').name, 'counted')
check_eq(counted_runs, 1)
check_eq(require('script.counted').name, 'counted')
check_eq(counted_runs, 2, 'package.loaded is keyed by the name given')
require('script.counted')
check_eq(counted_runs, 2)
check_eq(require('script.counted.lua.anything').name, 'counted', 'cut at the first .lua')
check_eq(counted_runs, 3)
check_eq(require('script.marked'), 'marked', 'a module with a byte-order mark')
message = check_error(function() require('no.such.module') end,
                      'LUA_PackFileLoader(): Failed to open file : no/such/module.lua')
check(message and not message:find('no file', 1, true), 'the standard file loaders are not tried')
check_error(function() require('script.broken') end,
            "LUA_PackFileLoader(): Failed to load module script.broken from file script/broken.lua :\n\t" ..
            "script/broken.lua(2) : '<name>' expected near '='")
package.preload['made.here'] = function(name) return 'preloaded ' .. name end
check_eq(require('made.here'), 'preloaded made.here', 'the preload loader comes first')
check_eq(#package.loaders, 5)

-- luaTinker: the wrapper; its class table lives in the registry only.
check_eq(type(luaTinker), 'userdata')
check_eq(getmetatable(luaTinker).__typeof, 'CLuaTinkerWrapper')
check_eq(CLuaTinkerWrapper, nil)
check_error(function() luaTinker.ReserveCallFunction(10, 'never') end,
            "no class at first argument. (forgot ':' expression ?)")
function never() check(false, 'a reserved call ran') end
T = {never = never}
luaTinker:ReserveCallFunction(0, 'never')
luaTinker:ReserveCallMemberFunction(0, 'T', 'never')
check_error(function() luaTinker:ReserveCallFunction('soon', 'never') end, "bad argument #1 to 'ReserveCallFunction' (uint)")
luaTinker:RemoveAllReservingCall()

-- The language of the host: continue, and an error value that is no text.
local odd = {}
for i = 1, 5 do
    if i % 2 == 0 then continue end
    odd[#odd + 1] = i
end
check_eq(table.concat(odd, ','), '1,3,5')
check_error(function() error({}) end, 'attempt to concatenate a table value')

-- wait_until belongs to main, which holds the script lock.
check_error(function() wait_until(function() return true end) end, 'only inside main')

function main()
    check_eq(type(this_script), 'userdata')
    local tries = 0
    check_eq(wait_until(function() tries = tries + 1; return tries == 3 end, 10000), true)
    check_eq(tries, 3)
    check_eq(wait_until(function() return false end, 20), false)
end
