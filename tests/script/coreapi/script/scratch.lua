-- Files for the core API tests: a folder of the test's own under the scratch folder that
-- CTest passes as the first argument, and whole-file reads and writes through Lua's io.
local scratch = {}

-- <scratch>/<name>, made (with its parents) and empty at the start of the run.
function scratch.folder(name)
    assert(arg[1], 'the scratch folder is the first argument')
    local folder = arg[1] .. '/' .. name
    assert(File_MakeDir(folder), 'cannot make ' .. folder)
    return folder
end

-- The file's bytes, or nil when it cannot be opened.
function scratch.read(path)
    local file = io.open(path, 'rb')
    if not file then return nil end
    local bytes = file:read('*a')
    file:close()
    return bytes
end

function scratch.write(path, bytes)
    local file = assert(io.open(path, 'wb'))
    file:write(bytes)
    file:close()
    return path
end

-- Runs each row of cases through f(row), which returns actual and expected; the row's name
-- (its first field) labels a failure.
function scratch.each(cases, f)
    for _, row in ipairs(cases) do
        local actual, expected = f(row)
        check_eq(actual, expected, tostring(row[1]))
    end
end

return scratch
