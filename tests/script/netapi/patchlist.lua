-- The patch list as the download script drives it: loading, comparing, the counts, names and
-- totals by their script types, the checks, and delta patches made by XDelta_DIFF_File.
local common = require('script.common')
local read, write = common.read, common.write
local dir = common.folder('patch')
local installed = common.folder('patch/list')

-- The installed launcher: a.txt as listed, b.txt changed since, c.txt gone.
write(installed .. '/a.txt', 'alpha')
write(installed .. '/b.txt', 'bravo')
local crcA = Get_File_CRC(installed .. '/a.txt')
local crcB = Get_File_CRC(installed .. '/b.txt')
check(crcA ~= 0 and crcB ~= 0 and crcA ~= crcB)
write(installed .. '/b.txt', 'BRAVO, changed')
write(installed .. '/cpatchlist.txt', string.format(
    'a.txt\t%08X\t5\nb.txt\t%08x\t5\r\nc.txt\t0badc0de\t7\n', crcA, crcB))
-- The next version: a.txt unchanged, b.txt updated, c.txt dropped, d.bin and e.bin added.
write(dir .. '/patchlist.txt', string.format(
    'e.bin\t12345678\t1500000\nd.bin\tDEADBEEF\t3000000000\na.txt\t%08X\t5\nb.txt\t00C0FFEE\t2500000\n', crcA))

local list = Make_PatchList()
check_eq(list:Compare(), false, 'no next list yet')
check_eq(list:Load_Current(installed, 'no_such_list.txt'), false)
check_eq(list:Load_Next(dir, 'patchlist.txt'), true)
check_eq(list:Load_Next(dir, 'no_such_list.txt'), false, 'a failed load keeps the next list')
check_eq(list:Load_Current(installed, 'cpatchlist.txt'), true)
check_eq(list:Compare(), true)

check_eq(list:Get_AddCount(), 2)
check_eq(list:Get_UpdateCount(), 1)
check_eq(list:Get_DelCount(), 1)
local names = {
    -- getter, index, name (nil outside the list)
    {'Get_Add_FileName', 0, 'd.bin'},
    {'Get_Add_FileName', 1, 'e.bin'},
    {'Get_Add_FileName', 2, nil},
    {'Get_Add_FileName', -1, nil},
    {'Get_Add_FileName', 0.5, 'd.bin'},   -- int: nearest, halves to even
    {'Get_Add_FileName', '1', 'e.bin'},
    {'Get_Update_FileName', 0, 'b.txt'},
    {'Get_Update_FileName', 1, nil},
    {'Get_Del_FileName', 0, 'c.txt'},
    {'Get_Del_FileName', 1, nil},
}
for _, row in ipairs(names) do
    check_eq(list[row[1]](list, row[2]), row[3], row[1] .. '(' .. tostring(row[2]) .. ')')
end
check_error(function() list:Get_Add_FileName() end, "bad argument #1 to 'Get_Add_FileName' (int)")

-- Totals are __s64 values, beyond the 32-bit range too; megabytes are floats.
local added = list:Get_Total_AddSize()
check_eq(getmetatable(added).__name, '__s64')
check_eq(tostring(added), '3001500000')
check_eq(tostring(list:Get_Total_UpdateSize()), '2500000')
check_eq(list:Get_Total_AddSize_MB(), 3001, 'whole megabytes')
check_eq(list:Get_Total_UpdateSize_MB(), 2)
check_eq(list:Get_Next_FileSize_MB('e.bin'), 1.5)
check_eq(list:Get_Next_FileSize_MB('b.txt'), 2.5)
local values = {
    -- getter, name, value (0 when not listed)
    {'Get_Next_FileSize', 'd.bin', 3000000000},
    {'Get_Next_FileSize', 'c.txt', 0},
    {'Get_Next_FileCRC', 'd.bin', 0xDEADBEEF},
    {'Get_Next_FileCRC', 'b.txt', 0xC0FFEE},
    {'Get_Current_FileSize', 'c.txt', 7},
    {'Get_Current_FileSize', 'e.bin', 0},
    {'Get_Current_FileCRC', 'a.txt', crcA},
    {'Get_Current_FileCRC', 'c.txt', 0x0BADC0DE},
    {'Get_Current_FileCRC', 'absent', 0},
}
for _, row in ipairs(values) do
    check_eq(list[row[1]](list, row[2]), row[3], row[1] .. '(' .. row[2] .. ')')
end

-- Checks of the installed files against the current list.
list:Check_Current_CRC()
check_eq(list:Get_CheckCount(), 2)
check_eq(list:Get_Check_FileName(0), 'b.txt')
check_eq(list:Get_Check_FileName(1), 'c.txt')
check_eq(list:Get_Check_FileName(2), nil)
check_eq(list:Check_Current_File('a.'), true)
check_eq(list:Check_Current_File('c.'), false)
check_eq(list:Check_Current_File(''), false, 'c.txt is missing')

-- Stepwise, by CRC and by size: one entry per step, the count at the end.
local steps = {
    {'Check_Current_CRC_Next', 'b.txt,c.txt'},
    {'Check_Current_Size_Next', 'b.txt,c.txt'},   -- b.txt has grown, c.txt is missing
}
for _, row in ipairs(steps) do
    check_eq(list:Check_Current_CRC_Start(), true)
    local visited = {}
    while true do
        local name = list:Get_Check_Current_CRC_FileName()
        local stepped = list[row[1]](list)
        if not stepped then break end
        visited[#visited + 1] = name
    end
    check_eq(list:Get_Check_Current_CRC_FileName(), nil, row[1] .. ' ended')
    check_eq(table.concat(visited, ','), 'a.txt,b.txt,c.txt', row[1] .. ' visited')
    check_eq(list:Get_CheckCount(), 2, row[1])
    check_eq(list:Get_Check_FileName(0) .. ',' .. list:Get_Check_FileName(1), row[2], row[1])
end

-- A fresh install: no current list, every next entry is an addition.
check_eq(list:Load_Current(dir, 'no_such_list.txt'), false)
check_eq(list:Compare(), true)
check_eq(list:Get_AddCount(), 4)
check_eq(list:Get_DelCount(), 0)
check_eq(list:Check_Current_CRC_Start(), false, 'an empty current list')
Del_PatchList(list)

-- XDelta_DIFF_File makes a patch, with its folder; false for a missing source or target, an
-- empty patch name, or a patch file that exists already.
write(dir .. '/source.bin', string.rep('kelvra source block ', 400))
write(dir .. '/target.bin', string.rep('kelvra source block ', 200) .. 'inserted' .. string.rep('kelvra target block ', 200))
local patch = dir .. '/made/deeper/source.patch'
check_eq(XDelta_DIFF_File(dir .. '/source.bin', dir .. '/target.bin', patch), true)
check(#(read(patch) or '') > 0, 'the patch was written')
check(#read(patch) < #read(dir .. '/target.bin'), 'a delta, not a copy')
check_eq(XDelta_DIFF_File(dir .. '/source.bin', dir .. '/target.bin', patch), false, 'an existing patch stays')
check_eq(XDelta_DIFF_File(dir .. '/source.bin', dir .. '/missing.bin', dir .. '/made2/p'), false)
check_eq(XDelta_DIFF_File(dir .. '/missing.bin', dir .. '/target.bin', dir .. '/made2/p'), false)
check_eq(XDelta_DIFF_File(dir .. '/source.bin', dir .. '/target.bin', ''), false)
-- The folder is made even when there was nothing to encode.
write(dir .. '/made2/here.txt', 'x')
check_eq(read(dir .. '/made2/here.txt'), 'x')
check_error(function() XDelta_DIFF_File(dir .. '/source.bin', dir .. '/target.bin') end,
            "bad argument #3 to 'XDelta_DIFF_File' (string)")

-- The file jobs, each on a thread of its own, calling back with (table, thread).
Jobs = {results = {}, chain = ''}
function Jobs.Done(self, thread)
    self.results[thread:Get_SubData1()] = thread:Get_SubResult()
end
-- One CRC step per job while the last one did a step.
function Jobs.Step(self, thread)
    local result = thread:Get_SubResult()
    self.chain = self.chain .. result
    if result == 1 then
        Check_Current_CRC_Next_CallBack(self.list, this_script, 'Jobs', 'Step')
    else
        self.chainEnded = true
    end
end
function Jobs.Dropped(self, thread)
    self.dropped = thread:Get_SubResult()
end

function main()
    -- A chain of kind-4 jobs over the three installed entries, ending with SubResult 0.
    local list = Make_PatchList()
    check(list:Load_Current(installed, 'cpatchlist.txt'))
    check(list:Check_Current_CRC_Start())
    Jobs.list = list
    Check_Current_CRC_Next_CallBack(list, this_script, 'Jobs', 'Step')
    check(wait_until(function() return Jobs.chainEnded end), 'the chain ended')
    check_eq(Jobs.chain, '1110')
    check_eq(list:Get_CheckCount(), 2)
    check_eq(list:Get_Check_FileName(1), 'c.txt')

    -- Del_PatchList while a check job works on the list: the job keeps it until it ends.
    check(list:Check_Current_CRC_Start())
    Check_Current_Size_Next_CallBack(list, this_script, 'Jobs', 'Dropped')
    Del_PatchList(list)
    check_error(function() list:Get_CheckCount() end, 'no class at first argument')
    check(wait_until(function() return Jobs.dropped ~= nil end), 'the size step called back')
    check_eq(Jobs.dropped, 1)

    -- Kind 2: a rename onto an existing file fails and changes neither; kind 3: a copy
    -- replaces.
    write(dir .. '/from.txt', 'from')
    write(dir .. '/onto.txt', 'onto')
    File_Rename_CallBack(dir .. '/from.txt', dir .. '/onto.txt', this_script, 'Jobs', 'Done')
    check(wait_until(function() return Jobs.results[dir .. '/from.txt'] ~= nil end), 'the rename called back')
    check_eq(Jobs.results[dir .. '/from.txt'], 0)
    check_eq(read(dir .. '/from.txt'), 'from')
    check_eq(read(dir .. '/onto.txt'), 'onto')
    Jobs.results = {}
    File_Copy_CallBack(dir .. '/from.txt', dir .. '/onto.txt', this_script, 'Jobs', 'Done')
    check(wait_until(function() return Jobs.results[dir .. '/from.txt'] ~= nil end), 'the copy called back')
    check_eq(Jobs.results[dir .. '/from.txt'], 1)
    check_eq(read(dir .. '/onto.txt'), 'from')

    -- Kind 1: the patch made above turns a copy of the source into the target, in place; with
    -- a file named file + "x" in the way it fails and the file stays.
    local work = dir .. '/work.bin'
    local blocked = dir .. '/blocked.bin'
    write(work, read(dir .. '/source.bin'))
    write(blocked, read(dir .. '/source.bin'))
    write(blocked .. 'x', 'in the way')
    XDelta_MERGE_CallBack(work, patch, this_script, 'Jobs', 'Done')
    XDelta_MERGE_CallBack(blocked, patch, this_script, 'Jobs', 'Done')
    check(wait_until(function() return Jobs.results[work] ~= nil and Jobs.results[blocked] ~= nil end),
          'both merges called back')
    check_eq(Jobs.results[work], 1)
    check(read(work) == read(dir .. '/target.bin'), 'the merged file is the target')
    check_eq(Jobs.results[blocked], 0)
    check(read(blocked) == read(dir .. '/source.bin'), 'a failed merge leaves the file')
    check_eq(read(blocked .. 'x'), 'in the way')
end
