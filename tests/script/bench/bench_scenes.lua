-- The scene and event file pieces the bench files write into their scratch folder:
--   local write, node, board, event, events = dofile(<this file>)(folder)
return function(folder)
    local function write(path, text)
        local file = assert(io.open(path, 'wb'))
        file:write(text)
        file:close()
        return path
    end
    local mesh = '"Mesh": {"Size x": 20, "Size y": 20, "Size z": 1, "Grid x": 1, "Grid y": 1}'
    local function node(name, fields, children)
        return '"' .. name .. '": {"Model Name": "' .. name .. '", "Show": 1, ' .. (fields or '') .. mesh ..
               (children and (', "Child List": {' .. children .. '}') or '') .. '}'
    end
    local function board(count, item)
        return '"List Board": {"Type": 13, "Count": ' .. count .. ', "Item Name": "' .. item .. '", "Line Count": 64}, '
    end
    local function event(id, call)
        return '"UI Event": {"Type": 11, "Count": 1, "Event ID": ' .. id .. ', "Call ID": ' .. (call or 0) ..
               ', "Call End ID": 0, "Call Type": ' .. (call and 1 or 0) .. '}, '
    end
    -- Rows {id, type, start, text [, param]}: the event file of the folder.
    local function events(rows)
        local list = {}
        for _, row in ipairs(rows) do
            list[#list + 1] = '"' .. row[1] .. '": {"ID": ' .. row[1] .. ', "Type": ' .. row[2] .. ', "Start": ' ..
                              row[3] .. ', "End": 0, "Param": ' .. (row[5] or 0) .. ', "Param2": 0, "Text": "' ..
                              row[4] .. '"}'
        end
        return write(folder .. '/events.kse', '{"UI Event": {' .. table.concat(list, ', ') .. '}}')
    end
    return write, node, board, event, events
end
