-- KSL_Thread from scripts: the repeating kind 0 with and without its own event, the file jobs
-- of kinds 2 (move) and 3 (copy), and values of threads that have ended. Jobs call back into
-- this script on their own threads; main waits for them with a time-out.
local scratch = require('script.scratch')
local folder = scratch.folder('thread')
for _, name in ipairs({'moved.txt', 'copy.txt', 'quiet.txt'}) do File_Delete(folder .. '/' .. name) end
local OBJECT_ERROR = "no class at first argument. (forgot ':' expression ?)"

-- A thread value is refused once its thread has ended (it deleted itself).
local function Ended(thread) return not pcall(thread.Get_SubResult, thread) end

-- Before Start_Process nothing runs: the fields are as Make_Thread and the setters left them.
local idle = Make_Thread()
check_eq(idle:Get_SubResult(), 0)
check_eq(idle:Get_SubData1(), '')
check_eq(idle:Get_SubData2(), '')
idle:Set_SubData(3, 'from', 'to')
check_eq(idle:Get_SubData1(), 'from')
check_eq(idle:Get_SubData2(), 'to')
scratch.each({
    {'script as text', function() idle:Set_ProcessCall('main', 'Job', 'tick') end, OBJECT_ERROR},
    {'script as nil', function() idle:Set_ProcessCall(nil, 'Job', 'tick') end, OBJECT_ERROR},
    {'script as a thread', function() idle:Set_ProcessCall(idle, 'Job', 'tick') end, OBJECT_ERROR},
    {'nil text', function() idle:Set_SubData(2, nil, 'x') end, "bad argument #2 to 'Set_SubData' (const_string)"},
    {'kind as text', function() idle:Set_SubData('copy', 'a', 'b') end, "bad argument #1 to 'Set_SubData' (int)"},
    {'Sleep without ms', function() idle:Sleep() end, "bad argument #1 to 'Sleep' (uint)"},
    {'dot call', function() idle.Signal() end, OBJECT_ERROR},
}, function(row)
    local ok, message = pcall(row[2])
    return not ok and message:find(row[3], 1, true) ~= nil, true
end)
-- Never started: freed when this context closes.

Job = {ticks = 0, exitAt = 0, sleepFor = 0, results = {}}
function Job.tick(self, thread)
    self.ticks = self.ticks + 1
    if self.ticks == 1 and self.sleepFor > 0 then thread:Sleep(self.sleepFor) end
    if self.ticks == self.exitAt then thread:Exit() end
end
function Job.done(self, thread)
    self.results[#self.results + 1] =
        table.concat({thread:Get_SubResult(), thread:Get_SubData1(), thread:Get_SubData2()}, '|')
end

local function Repeating(settings, ownEvent)
    Job.ticks, Job.exitAt, Job.sleepFor = 0, settings.exitAt or 0, settings.sleepFor or 0
    local thread = Make_Thread()
    thread:Set_ProcessCall(this_script, 'Job', settings.functionName or 'tick')
    thread:Set_SubData(0, '', '')
    thread:Start_Process(ownEvent)
    return thread
end

function main()
    -- Kind 0 with its own event and no time limit: one call at start, one per Signal, and
    -- Exit ends it. A second Start_Process starts nothing.
    local thread = Repeating({exitAt = 3}, true)
    check(wait_until(function() return Job.ticks == 1 end), 'first call')
    thread:Start_Process(true)
    thread:Signal()
    check(wait_until(function() return Job.ticks == 2 end), 'second call')
    thread:Signal()
    check(wait_until(function() return Ended(thread) end), 'Exit ended it')
    check_eq(Job.ticks, 3, 'no call from a second start')
    check_error(function() thread:Signal() end, OBJECT_ERROR, 'an ended thread is refused')
    check_error(function() thread:Get_SubData1() end, OBJECT_ERROR)

    -- Sleep gives the wait a time limit: the thread goes on by itself until it exits.
    thread = Repeating({sleepFor = 5, exitAt = 4}, true)
    check(wait_until(function() return Ended(thread) end), 'ran to its Exit')
    check_eq(Job.ticks, 4)
    -- Exit from here, while it waits on its event.
    thread = Repeating({}, true)
    check(wait_until(function() return Job.ticks == 1 end))
    thread:Exit()
    check(wait_until(function() return Ended(thread) end), 'Exit from the script')
    check_eq(Job.ticks, 1)
    -- Without a function name it ends at once, calling nothing.
    thread = Repeating({functionName = ''}, true)
    check(wait_until(function() return Ended(thread) end), 'no function: no loop')
    check_eq(Job.ticks, 0)

    -- File jobs run once, then call their function with the thread, then end.
    local source = scratch.write(folder .. '/source.txt', 'new content')
    local occupied = scratch.write(folder .. '/occupied.txt', 'old')
    local jobs = {
        {'move', 2, source, folder .. '/moved.txt', '1|' .. source .. '|' .. folder .. '/moved.txt'},
        {'move onto a file', 2, occupied, folder .. '/moved.txt', '0|' .. occupied .. '|' .. folder .. '/moved.txt'},
        {'copy over a file', 3, folder .. '/moved.txt', occupied, '1|' .. folder .. '/moved.txt|' .. occupied},
        {'copy a missing file', 3, folder .. '/missing.txt', folder .. '/copy.txt',
         '0|' .. folder .. '/missing.txt|' .. folder .. '/copy.txt'},
    }
    for i, job in ipairs(jobs) do
        thread = Make_Thread()
        thread:Set_ProcessCall(this_script, 'Job', 'done')
        thread:Set_SubData(job[2], job[3], job[4])
        thread:Start_Process(false)
        check(wait_until(function() return Job.results[i] ~= nil and Ended(thread) end), job[1])
        check_eq(Job.results[i], job[5], job[1])
    end
    check_eq(File_IsFileExist(source), false)
    check_eq(scratch.read(occupied), 'new content')
    check_eq(File_IsFileExist(folder .. '/copy.txt'), false)

    -- A job without an owning script runs and ends without a call.
    thread = Make_Thread()
    thread:Set_SubData(3, occupied, folder .. '/quiet.txt')
    thread:Start_Process(true)
    check(wait_until(function() return Ended(thread) end), 'ended without a script')
    check_eq(scratch.read(folder .. '/quiet.txt'), 'new content')
    check_eq(#Job.results, #jobs)
end
