-- Helpers of the UI API tests: the core API tests' scratch folders and table runs, JSON files
-- written through the script API's own writer, and nodes built through the API.
local ui = dofile('../coreapi/script/scratch.lua')
ui.OBJECT_ERROR = "no class at first argument. (forgot ':' expression ?)"

-- Every push of an engine object is a new userdata: two values stand for the same object when
-- their class and the object behind them are the same. check_eq compares them that way; as a
-- failure is reported at this file's line, its message names the calling line.
local plain_check_eq = check_eq
function check_eq(actual, expected, message)
    local caller = debug.getinfo(2, 'Sl')
    local where = caller.source:match('[^/\\]*$') .. ':' .. caller.currentline
    message = message and where .. ': ' .. message or where
    if type(actual) == 'userdata' and type(expected) == 'userdata' then
        local same = getmetatable(actual) == getmetatable(expected) and handle_id(actual) == handle_id(expected)
        return check(same, message .. ': expected the object ' .. tostring(handle_id(expected)) ..
                     ', got ' .. tostring(handle_id(actual)))
    end
    return plain_check_eq(actual, expected, message)
end

-- Whether two values stand for the same engine object (nil for none).
function ui.same(a, b)
    return handle_id(a) == handle_id(b)
end

-- Writes the JSON text to path with Make_Json's writer; returns path.
function ui.write_json(path, text)
    local json = Make_Json()
    assert(json:ParseString(text), 'bad fixture text for ' .. path)
    assert(json:SaveFileName(path), 'cannot write ' .. path)
    Del_Json(json)
    return path
end

-- A document read from path (the caller frees it with Del_Json), or nil.
function ui.read_json(path)
    local json = Make_Json()
    if not json:LoadFileName(path) then
        Del_Json(json)
        return nil
    end
    return json
end

-- A node block of a scene file: "Show" 1, more members (each followed by ', '), a 1 x 1 mesh of
-- width by 16 and, when given, the children's blocks.
function ui.block(name, fields, children, width)
    local text = '"' .. name .. '": {"Model Name": "' .. name .. '", "Show": 1, ' .. (fields or '') ..
                 '"Mesh": {"Size x": ' .. width .. ', "Size y": 16, "Size z": 1, "Grid x": 1, "Grid y": 1}'
    if children then text = text .. ', "Child List": {' .. children .. '}' end
    return text .. '}'
end

-- The unit of that kind of the node's model, made when missing, typed as its kind.
function ui.unit(node, kind)
    return as_kind(node:Get_UIModel():Add_Unit(kind))
end

-- A node on a new model named `name`; with an id, its UI Event unit carries that Event ID.
function ui.node(name, id)
    local model = Get_UIModelManager():New(name)
    local node = Get_UIModelDrawManager():New()
    assert(node:Create(model), 'node ' .. name)
    if id then
        ui.unit(node, 11):Set_ID(id)
    end
    return node
end

return ui
