-- Helpers of the shell API tests: the core API tests' scratch folders and table runs, and
-- Windows commands run through cmd with their output kept.
local shell = dofile('../coreapi/script/scratch.lua')

-- Runs a command line through cmd: its output (standard and error) and whether it exited 0.
function shell.run(command)
    local out = arg[1] .. '/command_' .. process_id() .. '.txt'
    local status = os.execute(command .. ' > "' .. out .. '" 2>&1')
    local text = shell.read(out) or ''
    os.remove(out)
    return text, status == 0
end

-- Whether `text` holds `part` (a plain search).
function shell.has(text, part)
    return text:find(part, 1, true) ~= nil
end

-- Calls f() and passes when it raises an error holding `text`; for rows of a table run.
function shell.raises(f, text)
    local ok, message = pcall(f)
    return not ok and shell.has(tostring(message), text)
end

return shell
