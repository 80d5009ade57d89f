-- KS_FileReader as scripts use it: loading, positions, the buffer handle, and values after
-- Del_FileReader.
local scratch = require('script.scratch')
local folder = scratch.folder('filereader')
local OBJECT_ERROR = "no class at first argument. (forgot ':' expression ?)"
local path = scratch.write(folder .. '/ten.bin', '0123456789')

local reader = Make_FileReader()
check_eq(reader:GetBuffer(), nil, 'nothing loaded')
check_eq(reader:GetSize(), 0)
check_eq(reader:IsEnd(), true)
check_eq(reader:Create(folder .. '/missing.bin'), false)
check(reader:Create(path))
check_eq(reader:GetFilename(), path)
check_eq(reader:GetSize(), 10)

-- Seek within the file moves; to exactly the size it succeeds and the reader is at its end;
-- beyond it the position becomes the size and the result is false.
scratch.each({
    {'start', 0, true, 0, 10, false},
    {'middle', 4, true, 4, 6, false},
    {'exactly the size', 10, true, 10, 0, true},
    {'past the end', 11, false, 10, 0, true},
    {'far past', 4294967295, false, 10, 0, true},
    {'negative reads as a large uint', -1, false, 10, 0, true},
}, function(row)
    reader:Init()
    local ok = reader:Seek(row[2])
    return table.concat({tostring(ok), reader:GetPos(), reader:GetLeftSize(), tostring(reader:IsEnd()),
                         tostring(reader:IsEOF())}, ' '),
           table.concat({tostring(row[3]), row[4], row[5], tostring(row[6]), tostring(row[6])}, ' ')
end)
reader:Seek(7)
reader:Init()
check_eq(reader:GetPos(), 0, 'Init goes back to the start')

-- The buffer is a handle without methods.
local buffer = reader:GetBuffer()
check_eq(type(buffer), 'userdata')
check_eq(getmetatable(buffer), nil)
check_error(function() return buffer.size end, 'attempt to index')

-- Create keeps the position; an MKZ container is inflated.
reader:Seek(3)
local writer = Make_FileWriter()
writer:Create(folder .. '/packed.mkz')
writer:Write_Char(string.rep('abc', 500))
check(writer:Set_Zip())
Del_FileWriter(writer)
check(reader:Create(folder .. '/packed.mkz'))
check_eq(reader:GetSize(), 1500)
check_eq(reader:GetPos(), 3)

-- A released reader is refused, also when the pool hands its object out again.
Del_FileReader(reader)
local again = Make_FileReader()
check(again:Create(path))
scratch.each({
    {'method after Del', function() reader:GetSize() end},
    {'Del twice', function() Del_FileReader(reader) end},
    {'Del nil', function() Del_FileReader(nil) end},
    {'Del a writer', function() Del_FileReader(Make_FileWriter()) end},
    {'Del a buffer handle', function() Del_FileReader(again:GetBuffer()) end},
    {'dot call', function() again.GetSize() end},
}, function(row)
    local ok, message = pcall(row[2])
    return not ok and message:find(OBJECT_ERROR, 1, true) ~= nil, true
end)
check_eq(again:GetSize(), 10)
scratch.each({
    {'Create nil', function() again:Create(nil) end, "bad argument #1 to 'Create' (const_string)"},
    {'Seek text', function() again:Seek('far') end, "bad argument #1 to 'Seek' (uint)"},
}, function(row)
    local ok, message = pcall(row[2])
    return not ok and message:find(row[3], 1, true) ~= nil, true
end)
Del_FileReader(again)
