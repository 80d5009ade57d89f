-- Script threads on real jobs: a delta merge, checks without a list and a copy started from
-- Make_Thread, and job callbacks running while HTTP completions come in. Run with the fixture
-- server and the test CA (--test-ca).
local common = require('script.common')
local read, write = common.read, common.write
local dir = common.folder('threads')
local net = arg.net

-- Every callback and completion is watched: never two in the script at once.
local watch = common.watch()
local enter, leave = watch.enter, watch.leave

Jobs = {results = {}, count = 0}
function Jobs.Done(self, thread)
    enter()
    self.results[thread:Get_SubData1()] = thread:Get_SubResult()
    self.count = self.count + 1
    leave()
end
-- A copy whose callback starts over with Set_SubData: the earlier result is gone.
function Jobs.Again(self, thread)
    enter()
    self.before = thread:Get_SubResult()
    thread:Set_SubData(5, 'again', '')
    self.after = thread:Get_SubResult()
    leave()
end

Http = {statuses = {}}
function Http.Done(self, requester)
    enter()
    self.statuses[#self.statuses + 1] = requester:GetHttpStatusCode()
    leave()
end

local function job(kind, data1, data2, callback)
    local thread = Make_Thread()
    thread:Set_ProcessCall(this_script, 'Jobs', callback or 'Done')
    thread:Set_SubData(kind, data1, data2)
    thread:Start_Process(true)
end

function main()
    -- Kind 1: a patch made by XDelta_DIFF_File, applied in place by a thread of the script.
    local before = string.rep('installed block ', 3000)
    local after = before:sub(1, 20000) .. 'patched in' .. before:sub(20001) .. 'tail'
    write(dir .. '/file.bin', before)
    write(dir .. '/next.bin', after)
    check(XDelta_DIFF_File(dir .. '/file.bin', dir .. '/next.bin', dir .. '/file.patch'))
    job(1, dir .. '/file.bin', dir .. '/file.patch')
    -- Kinds 4 and 5 without a list: nothing to check.
    job(4, 'crc', '')
    job(5, 'size', '')
    -- Kind 1 with a patch that does not fit: the file stays.
    write(dir .. '/other.bin', 'something else entirely')
    job(1, dir .. '/other.bin', dir .. '/file.patch')
    check(wait_until(function()
        return Jobs.results[dir .. '/file.bin'] and Jobs.results.crc and Jobs.results.size and
               Jobs.results[dir .. '/other.bin']
    end), 'the four jobs called back')
    check_eq(Jobs.results[dir .. '/file.bin'], 1)
    check(read(dir .. '/file.bin') == after, 'the merge gave the target bytes')
    check_eq(Jobs.results.crc, 0)
    check_eq(Jobs.results.size, 0)
    check_eq(Jobs.results[dir .. '/other.bin'], 0)
    check_eq(read(dir .. '/other.bin'), 'something else entirely')

    -- Set_SubData clears the result of the job before it.
    write(dir .. '/source.txt', 'copied')
    job(3, dir .. '/source.txt', dir .. '/copy.txt', 'Again')
    check(wait_until(function() return Jobs.after ~= nil end), 'the copy called back')
    check_eq(Jobs.before, 1)
    check_eq(Jobs.after, 0)
    check_eq(read(dir .. '/copy.txt'), 'copied')

    -- Job callbacks and HTTP completions at once: never two in the script together.
    Get_HttpManager():Init()
    local pool = Get_HttpRequesterManager()
    watch.max = 0
    Jobs.count = 0
    for i = 1, 12 do
        local requester = pool:New()
        requester:Create()
        local handler = New_EventHandler()
        handler:Set_CompleteCall(this_script, 'Http', 'Done')
        requester:SetCompleteEventHandler(handler)
        check(requester:RequestGET(net.trusted, 'drip?bytes=4&every=' .. (i % 4) .. '&chunk=1'))
        job(3, dir .. '/source.txt', dir .. '/copy' .. i .. '.txt')
        File_Copy_CallBack(dir .. '/source.txt', dir .. '/started' .. i .. '.txt', this_script, 'Jobs', 'Done')
    end
    check(wait_until(function() return #Http.statuses == 12 and Jobs.count == 24 end, 20000),
          'every job and request came back')
    for i, status in ipairs(Http.statuses) do check_eq(status, 200, 'request ' .. i) end
    for i = 1, 12 do
        check_eq(read(dir .. '/copy' .. i .. '.txt'), 'copied')
        check_eq(read(dir .. '/started' .. i .. '.txt'), 'copied')
    end
    check_eq(watch.max, 1, 'callbacks and completions never overlapped')
end
