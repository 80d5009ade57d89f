-- KS_FileWriter as scripts use it: the bytes on disk after Del_FileWriter, backups, MKZ
-- containers, positions, and direct files written from a reader's buffer. CTest also checks
-- the line Del_FileWriter logs when a close fails.
local scratch = require('script.scratch')
local folder = scratch.folder('filewriter')
local OBJECT_ERROR = "no class at first argument. (forgot ':' expression ?)"

-- What a writer leaves on disk once Del_FileWriter gave it back.
local function Written(name, fill)
    local path = folder .. '/' .. name
    File_Delete(path)
    local writer = Make_FileWriter()
    fill(writer, path)
    Del_FileWriter(writer)
    return scratch.read(path)
end

scratch.each({
    {'text', function(w, p) w:Create(p); w:Write_Char('abc'); w:Write_Char('def') end, 'abcdef'},
    {'int little-endian', function(w, p) w:Create(p); w:Write_Int(0x01020304) end, '\4\3\2\1'},
    {'negative int', function(w, p) w:Create(p); w:Write_Int(-2) end, '\254\255\255\255'},
    {'float', function(w, p) w:Create(p); w:Write_float(1.5) end, '\0\0\192\63'},
    {'text mode', function(w, p) w:Create(p); w:SetTextMode(true); w:Write_Char('a\nb') end, 'a\r\nb'},
    {'binary mode', function(w, p) w:Create(p); w:Write_Char('a\nb') end, 'a\nb'},
    {'nothing written', function(w, p) w:Create(p) end, nil},
    {'never created', function(w, p) w:Write_Char('lost') end, nil},
    {'Init forgets nothing written', function(w, p) w:Create(p); w:Write_Char('kept'); w:Init() end, 'kept'},
    -- Positions: back overwrites and ends the file there; forward fills with zeros;
    -- a negative one is refused.
    {'SetPos back', function(w, p) w:Create(p); w:Write_Char('abcd'); w:SetPos(2); w:Write_Char('X') end, 'abX'},
    {'SetPos forward', function(w, p) w:Create(p); w:Write_Char('ab'); w:SetPos(4); w:Write_Char('c') end, 'ab\0\0c'},
    {'SetPos back then forward', function(w, p)
        w:Create(p); w:Write_Char('abcdef'); w:SetPos(1); w:SetPos(8) end, 'abcdef\0\0'},
    {'SetPos negative', function(w, p) w:Create(p); w:Write_Char('ab'); w:SetPos(-1) end, 'ab'},
    {'SetPos before Create', function(w, p) w:SetPos(3); w:Create(p); w:Write_Char('z') end, 'z'},
    -- Growing past the first 1,024 bytes.
    {'grows', function(w, p) w:Create(p); w:Write_Char(string.rep('x', 5000)) end, string.rep('x', 5000)},
}, function(row) return Written(row[1]:gsub(' ', '_') .. '.out', row[2]), row[3] end)

do
    local writer = Make_FileWriter()
    check_eq(writer:GetPos(), 0)
    writer:Create(folder .. '/pos.out')
    writer:Write_Char('abcd')
    check_eq(writer:GetPos(), 4)
    writer:SetPos(-1)
    check_eq(writer:GetPos(), 4)
    writer:SetPos(2)
    check_eq(writer:GetPos(), 2)
    check_eq(writer:SetPos(3), nil, 'no result')
    Del_FileWriter(writer)
end

-- Set_Zip: an MKZ container when it is shorter, which a reader inflates.
local text = string.rep('Quor Games ', 300)
local zipped = Written('zipped.out', function(w, p)
    w:Create(p)
    w:Write_Char(text)
    check_eq(w:Set_Zip(), true)
    check(w:GetPos() < #text, 'the container is shorter')
end)
check_eq(zipped:sub(1, 4), 'MKZ\0')
check_eq(Written('tiny.out', function(w, p) w:Create(p); w:Write_Char('xyz'); check_eq(w:Set_Zip(), false) end),
         'xyz', 'no container that would be longer')
local writer = Make_FileWriter()
check_eq(writer:Set_Zip(), false, 'no buffer')
writer:Create(folder .. '/empty.out')
check_eq(writer:Set_Zip(), false, 'nothing written')
Del_FileWriter(writer)

-- The reader gives back the text; a direct file written from its buffer holds the same bytes.
local reader = Make_FileReader()
check(reader:Create(folder .. '/zipped.out'))
check_eq(reader:GetSize(), #text)
local direct = Make_FileWriter()
local copy = folder .. '/direct.out'
check_eq(direct:DirectFileWrite(reader:GetBuffer(), 1), false, 'no direct file yet')
check_eq(direct:DirectFileOpen(copy), true)
check_eq(direct:DirectFileOpen(copy), false, 'one direct file at a time')
local buffer = reader:GetBuffer()
scratch.each({
    {'whole buffer', buffer, #text, true},
    {'part', buffer, 11, true},
    {'one past the end', buffer, #text + 1, false},
    {'zero bytes', buffer, 0, false},
    {'negative count', buffer, -1, false},
}, function(row) return direct:DirectFileWrite(row[2], row[3]), row[4] end)
check_error(function() direct:DirectFileWrite('bytes', 5) end, OBJECT_ERROR, 'a text is no buffer')
check_error(function() direct:DirectFileWrite(nil, 5) end, OBJECT_ERROR)
check_error(function() direct:DirectFileWrite(reader, 5) end, OBJECT_ERROR, 'a reader is no buffer')
-- The handle goes stale when its reader loads another file or goes back to its pool.
local small = scratch.write(folder .. '/small.in', 'tiny')
check(reader:Create(small))
check_eq(direct:DirectFileWrite(buffer, 4), false, 'the reader holds another buffer now')
local fresh = reader:GetBuffer()
check_eq(direct:DirectFileWrite(fresh, 5), false, 'more than that buffer holds')
check_eq(direct:DirectFileWrite(fresh, 4), true)
Del_FileReader(reader)
check_eq(direct:DirectFileWrite(fresh, 4), false, 'the reader has gone')
check_eq(direct:DirectFileClose(), true)
check_eq(direct:DirectFileClose(), false)
Del_FileWriter(direct)
check_eq(scratch.read(copy), text .. text:sub(1, 11) .. 'tiny')
check_eq(Make_FileWriter():DirectFileOpen(folder .. '/no_such_folder/x.out'), false)

-- Auto-backup: the old file is copied to "<path>.YYYY_MMDD_HHMMSS.backup" first.
local backups = scratch.folder('filewriter_backup')
local target = scratch.write(backups .. '/settings.txt', 'old')
writer = Make_FileWriter()
writer:Create(target)
writer:SetAutobackup(true)
writer:Write_Char('new')
Del_FileWriter(writer)
local name = File_FindFirst_Ext(backups, 'backup')
check(name and name:match('^settings%.txt%.%d%d%d%d_%d%d%d%d_%d%d%d%d%d%d%.backup$'), tostring(name))
check_eq(name and name:sub(14, 17), os.date('%Y'))
check_eq(name and scratch.read(backups .. '/' .. name), 'old')
check_eq(scratch.read(target), 'new')

-- A close that fails is logged (CTest matches the line) and nothing is left.
check_eq(Written('no_such_folder.out', function(w, p)
    w:Create(folder .. '/no_such_folder/no_such_folder.out')
    w:Write_Char('lost')
end), nil)

-- Values after Del_FileWriter, and Del_FileWriter of anything a Make_FileWriter did not make.
local gone = Make_FileWriter()
Del_FileWriter(gone)
local other = Make_FileReader()
scratch.each({
    {'method after Del', function() gone:GetPos() end},
    {'Del twice', function() Del_FileWriter(gone) end},
    {'Del nil', function() Del_FileWriter(nil) end},
    {'Del a reader', function() Del_FileWriter(other) end},
    {'Del a number', function() Del_FileWriter(1) end},
}, function(row)
    local ok, message = pcall(row[2])
    return not ok and message:find(OBJECT_ERROR, 1, true) ~= nil, true
end)
check_eq(other:GetSize(), 0, 'the reader is still there')
Del_FileReader(other)
scratch.each({
    {'Create nil', function() Make_FileWriter():Create(nil) end, "bad argument #1 to 'Create' (const_string)"},
    {'SetPos text', function() Make_FileWriter():SetPos('x') end, "bad argument #1 to 'SetPos' (int)"},
    {'Write_Int none', function() Make_FileWriter():Write_Int() end, "bad argument #1 to 'Write_Int' (int)"},
}, function(row)
    local ok, message = pcall(row[2])
    return not ok and message:find(row[3], 1, true) ~= nil, true
end)
