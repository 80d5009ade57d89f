-- The HTTP client as the installer's scripts drive it: requests, downloads, completion and
-- receive functions, the requester pool. Run with the fixture server and the test CA
-- (--test-ca); every request goes to the trusted https listener.
local net = arg.net
local common = require('script.common')
local scratch = common.folder('http')
local manager = Get_HttpManager()
local pool = Get_HttpRequesterManager()
local idle = requesters_in_use()

local read, write = common.read, common.write

-- Paths beginning with prefix that the server has seen since the mark (other tests may be
-- talking to it at the same time).
local function logMark()
    return tonumber(net.control('/_log'):match('"count": (%d+)'))
end
local function pathsSince(mark, prefix)
    local paths = {}
    for path in net.control('/_log?since=' .. mark):gmatch('"path": "([^"]*)"') do
        if path:sub(1, #prefix) == prefix then paths[#paths + 1] = path end
    end
    table.sort(paths)
    return paths
end

-- Every completion function here is watched; it ends as the installer's do.
local watch = common.watch()
local enter = watch.enter
local function leave()
    watch.leave()
    Get_HttpManager():Send_Signal()
end

-- A requester with a handler calling table.function; returns both.
local function newRequest(table, function_, useType, eventId)
    local requester = pool:New()
    check(requester:Create())
    local handler = New_EventHandler()
    handler:Init()
    handler:Set_CompleteCall(this_script, table, function_)
    if useType then handler:Set_Use_Info(useType, eventId or '', 'data one', 'data two') end
    requester:SetCompleteEventHandler(handler)
    return requester, handler
end

-- The version request: a JSON POST whose echo is read back with the Json_* methods.
Version = {}
function Version.Post_Return(self, requester)
    enter()
    check(rawequal(self, Version), 'the table comes first')
    self.status = requester:GetHttpStatusCode()
    self.success = requester:IsSuccess()
    requester:Json_GotoTop()
    self.method = requester:Json_GetString('method')
    self.path = requester:Json_GetString('path')
    self.body = requester:Json_GetString('body')
    self.length = requester:Json_GetInteger('bodyLength')
    self.inHeaders = requester:Json_GotoBranch('headers')
    self.branch = requester:Json_GetCurrentBranchName()
    self.contentType = requester:Json_GetString('content-type')
    self.agent = requester:Json_GetString('user-agent')
    self.custom = requester:Json_GetString('x-kelvra')
    requester:Json_GotoParent()
    self.afterParent = requester:Json_GetString('method')
    self.received = requester:GetReceived()
    self.json = requester:GetJsonParserRef()
    self.jsonRoot = self.json:GetRoot()
    self.jsonMethod = self.json:Get_char('method', self.jsonRoot)
    check_error(function() Del_Json(self.json) end, 'no class at first argument', 'the requester owns its document')
    leave()
end

-- JSON values of every kind the readers know.
Values = {}
function Values.Return(self, requester)
    enter()
    local r = requester
    r:Json_GotoTop()
    self.name = r:Json_GetString('name')
    self.count = r:Json_GetInteger('count')
    self.numberText = r:Json_GetString('count')
    self.big = r:Json_GetInteger64('big')
    self.ubig = r:Json_GetUnsignedInteger64('ubig')
    self.negative = r:Json_GetInteger64('negative')
    self.ratio = r:Json_GetNumber('ratio')
    self.ratioFloat = r:Json_GetFloat('ratio')
    self.nullText = r:Json_GetString('nothing')
    self.nullInteger = r:Json_GetInteger('nothing')
    self.nullInteger64 = r:Json_GetInteger64('nothing')
    self.nullNumber = r:Json_GetNumber('nothing')
    self.missingText = r:Json_GetString('absent')
    self.missingInteger = r:Json_GetInteger('absent')
    self.exists = r:Json_IsExist('name')
    self.existsValue = r:Json_IsExistValue('name')
    self.absentExists = r:Json_IsExist('absent')
    self.noBranch = r:Json_GotoBranch('absent')
    self.branches = {}
    if r:Json_GotoBranch('nested') and r:Json_GotoFirstBranch() then
        repeat
            self.branches[#self.branches + 1] = r:Json_GetCurrentBranchName() .. '=' .. r:Json_GetString('deep')
        until not r:Json_GotoNextBranch()
    end
    r:Json_GotoTop()
    self.topAgain = r:Json_GetString('name')
    leave()
end

-- Downloads: outcome, sizes and file names.
Download = {}
function Download.Complete_Download(self, requester, handler)
    enter()
    local entry = {
        status = requester:GetHttpStatusCode(),
        success = requester:IsSuccess(),
        size = tostring(requester:Get_Receive_Size()),
        file = requester:GetDownloadFileName(),
    }
    self[handler:Get_Event_ID()] = entry
    leave()
end

-- Argument counts by Use_Type, and the handler's texts.
Args = {}
function Args.Complete(...)
    enter()
    local self, requester, handler = ...
    local entry = {count = select('#', ...), handler = handler}
    if handler then
        entry.useType = handler:Get_Use_Type()
        entry.texts = handler:Get_Event_ID() .. '|' .. handler:Get_Data_1() .. '|' .. handler:Get_Data_2()
    end
    self[#self + 1] = entry
    leave()
end

-- Chunks as the receive function gets them (Use_Type 0: no handler argument).
Recv = {chunks = {}, counts = {}}
function Recv.Chunk(...)
    local self, requester, data, length = ...
    Recv.counts[select('#', ...)] = true
    check(thread_id() ~= watch.mainThread, 'receive calls run off the main thread')
    check_eq(type(data), 'string')
    if #data ~= length then check_eq(#data, length, 'a chunk arrives whole') end
    Recv.chunks[#Recv.chunks + 1] = data
end
function Recv.Done(self, requester, handler)
    enter()
    self.status = requester:GetHttpStatusCode()
    self.size = tostring(requester:Get_Receive_Size())
    leave()
end

-- Gated requests hold every worker.
Gate = {statuses = {}}
function Gate.Done(self, requester)
    enter()
    self.statuses[#self.statuses + 1] = requester:GetHttpStatusCode()
    leave()
end

local function waitCompletions(n, what)
    check(wait_until(function() return watch.calls >= n end, 20000), what)
end

local function waitingAtGate(group)
    local list = net.control('/_gates?group=' .. group):match('"waiting": %[(.-)%]') or ''
    local count = 0
    for _ in list:gmatch('"[^"]*"') do count = count + 1 end
    return count, list
end

function main()
    -- Settings made before Init survive it, and requests use them.
    HTTP_Set_CurlTimeOut(20)
    HTTP_Set_UserAgent('kelvra-netapi')
    -- A user agent or encoding holding CR, LF or NUL is refused; the setting stays.
    HTTP_Set_UserAgent('x\r\nX-Other: y')
    HTTP_Set_UserAgent('x\0y')
    HTTP_Set_CurlEncoding('gzip\nX-Other: y')
    HTTP_Set_CurlEncoding('gzip\0y')
    check_eq(HTTP_Get_UserAgent(), 'kelvra-netapi')
    check_eq(HTTP_Get_CurlEncoding(), 'gzip')
    check(HTTP_Get_SSL_PEM() ~= nil, 'the test CA is set')
    check_eq(manager:Available(), false)
    local early = pool:New()
    early:Create()
    check_eq(early:RequestGET(net.trusted, 'echo/early'), false, 'no request before Init')
    pool:Del(early)
    manager:Init()
    manager:Init()
    check_eq(HTTP_Get_CurlTimeOut(), 20)
    check_eq(HTTP_Get_UserAgent(), 'kelvra-netapi')
    check(HTTP_Get_SSL_PEM() ~= nil)
    check(wait_until(function() return manager:Available() end), 'the workers are up')
    check_eq(requesters_in_use(), idle)

    -- The version request, in the installer's pattern.
    local document = Make_Json()
    check(document:Create())
    document:Set_char('svcCd', 'KELVRA', document:GetCurrentBranch())
    document:Set_char('os', 'Windows 10', document:GetCurrentBranch())
    local body = document:GetJSONString()
    Del_Json(document)
    local r = newRequest('Version', 'Post_Return')
    -- A header holding CR, LF or NUL is refused, and nothing of it is sent.
    check_eq(r:AddRequestHeader('X-Kelvra', 'x\r\nHost: other'), false)
    check_eq(r:AddRequestHeader('X-Kelvra', 'x\0y'), false)
    check_eq(r:AddRequestHeaderString('X-Kelvra: x\nX-Other: y'), false)
    check_eq(r:AddRequestHeader('Content-Type', 'application/json'), true)
    check_eq(r:AddRequestHeaderString('X-Kelvra: header line'), true)
    check(r:RequestPOST(net.trusted, 'echo/api/launcher/version/getInfo', body))
    waitCompletions(1, 'the version request completed')
    check_eq(Version.status, 200)
    check_eq(Version.success, true)
    check_eq(Version.method, 'POST')
    check_eq(Version.path, '/echo/api/launcher/version/getInfo')
    check_eq(Version.body, body)
    check_eq(Version.length, #body)
    check_eq(Version.inHeaders, true)
    check_eq(Version.branch, 'headers')
    check_eq(Version.contentType, 'application/json')
    check_eq(Version.agent, 'kelvra-netapi', 'the user agent set before Init')
    check_eq(Version.custom, 'header line')
    check_eq(Version.afterParent, 'POST')
    check(Version.received:find('"method": "POST"', 1, true), 'GetReceived is the body')
    check_eq(getmetatable(Version.json).__typeof, 'KS_Json')
    check_eq(Version.jsonMethod, 'POST')
    check(wait_until(function() return requesters_in_use() == idle end), 'the requester went back')
    -- Its document went with it, and the next requester's is not reached through the old handles.
    do
        local following = pool:New()
        check(following:Create())
        local present = following:GetJsonParserRef()
        check(present:ParseString('{"method":"present"}'))
        check_error(function() return Version.json:ParseString('{"method":"stale"}') end,
                    'no class at first argument', 'the document kept past its completion')
        check_error(function() return present:Get_char('method', Version.jsonRoot) end,
                    'no class at first argument', 'its root kept past its completion')
        check_eq(present:Get_char('method', present:GetRoot()), 'present')
        pool:Del(following)
    end

    -- JSON values: texts, integers, 64-bit values, branches and "null".
    local text = '{"name":"kelvra","count":42,"big":9007199254740993,"ubig":12345678901234567,' ..
                 '"negative":-5000000000,"ratio":0.5,"nothing":null,' ..
                 '"nested":{"first":{"deep":"yes"},"second":{"deep":"no"}}}'
    r = newRequest('Values', 'Return')
    check(r:RequestPOST(net.trusted, 'json?text=' .. HTTP_URLEncode(text), ''))
    waitCompletions(2, 'the JSON request completed')
    check_eq(Values.name, 'kelvra')
    check_eq(Values.count, 42)
    check_eq(Values.numberText, '42')
    check_eq(getmetatable(Values.big).__name, '__s64')
    check_eq(tostring(Values.big), '9007199254740993')
    check_eq(getmetatable(Values.ubig).__name, '__u64')
    check_eq(tostring(Values.ubig), '12345678901234567')
    check_eq(tostring(Values.negative), '-5000000000')
    check_eq(Values.ratio, 0.5)
    check_eq(Values.ratioFloat, 0.5)
    check_eq(Values.nullText, '')
    check_eq(Values.nullInteger, 0)
    check_eq(tostring(Values.nullInteger64), '0')
    check_eq(Values.nullNumber, 0)
    check_eq(Values.missingText, '')
    check_eq(Values.missingInteger, 0)
    check_eq(Values.exists, true)
    check_eq(Values.existsValue, true)
    check_eq(Values.absentExists, false)
    check_eq(Values.noBranch, false)
    check_eq(table.concat(Values.branches, ','), 'first=yes,second=no')
    check_eq(Values.topAgain, 'kelvra')

    -- A download of a name with a sub-folder and a space: one encoded path segment.
    local name = 'sub dir/a b.txt'
    local encoded = HTTP_URLEncode(name)
    check_eq(encoded, 'sub%20dir%2Fa%20b.txt')
    local mark = logMark()
    local local_ = scratch .. '/' .. name
    check(File_MakeDir(scratch .. '/sub dir'))
    r = newRequest('Download', 'Complete_Download', 1, 'named')
    check(r:DownloadBinary(local_, net.trusted .. 'gen/5000', encoded))
    -- A 404: the temporary file goes, the old file stays.
    local old = scratch .. '/old.txt'
    write(old, 'the old contents')
    r = newRequest('Download', 'Complete_Download', 1, 'missing')
    check(r:DownloadBinary(old, net.trusted .. 'status', '404'))
    waitCompletions(4, 'both downloads completed')
    check_eq(Download.named.status, 200)
    check_eq(Download.named.success, true)
    check_eq(Download.named.size, '5000')
    check_eq(Download.named.file, local_)
    check_eq(#(read(local_) or ''), 5000)
    check_eq(read(local_ .. '_tmp'), nil)
    check_eq(table.concat(pathsSince(mark, '/gen/5000/'), ' '), '/gen/5000/sub%20dir%2Fa%20b.txt',
             'the server got the encoded name')
    check_eq(Download.missing.status, 404)
    check_eq(Download.missing.success, true, 'the transfer itself succeeded')
    check_eq(read(old), 'the old contents')
    check_eq(read(old .. '_tmp'), nil)

    -- A refused request queues nothing: the script gives the requester back with Del, and a
    -- second Del is refused, so the pool never holds it twice (two New then give two requesters).
    r = pool:New()
    r:Create()
    check_eq(requesters_in_use(), idle + 1)
    check_eq(r:RequestGET('ab', ''), false, 'a URL shorter than 6 characters')
    check_eq(r:DownloadBinary('', net.trusted, 'gen/10'), false, 'a download without a file name')
    check_eq(r:RequestGET(net.trusted .. 'echo\0/other', ''), false, 'a zero byte in the URL')
    check_eq(r:RequestPOST(net.trusted, 'echo\r\nX-Other: y', ''), false, 'CR LF in the api')
    check_eq(r:DownloadBinary(scratch .. '/nul', net.trusted, 'gen/10\0x'), false, 'a zero byte in the api')
    pool:Del(r)
    check_eq(requesters_in_use(), idle)
    check_error(function() pool:Del(r) end, "no class at first argument")
    local a, b = pool:New(), pool:New()
    check(a ~= nil and b ~= nil)
    check_eq(requesters_in_use(), idle + 2)
    pool:Del(a)
    pool:Del(b)
    check_eq(requesters_in_use(), idle)

    -- A wrong-class object as the requester sends nothing.
    mark = logMark()
    r = pool:New()
    r:Create()
    check_error(function() r.RequestGET(pool, net.trusted, 'echo/netapi/wrong-class') end, 'no class at first argument')
    check_error(function() r.DownloadBinary(Make_PatchList(), scratch .. '/x', net.trusted, 'gen/1') end,
                'no class at first argument')
    pool:Del(r)

    -- Use_Type 0: (table, requester); Use_Type 1: (table, requester, handler).
    r = newRequest('Args', 'Complete')
    check(r:RequestGET(net.trusted, 'echo/netapi/args0'))
    r = newRequest('Args', 'Complete', 1, 'event 7')
    check(r:RequestGET(net.trusted, 'echo/netapi/args1'))
    waitCompletions(6, 'both argument requests completed')
    table.sort(Args, function(x, y) return x.count < y.count end)
    check_eq(Args[1].count, 2)
    check_eq(Args[1].handler, nil)
    check_eq(Args[2].count, 3)
    check_eq(Args[2].useType, 1)
    check_eq(Args[2].texts, 'event 7|data one|data two')
    check_eq(table.concat(pathsSince(mark, '/echo/netapi/'), ' '), '/echo/netapi/args0 /echo/netapi/args1', 'nothing else was sent')

    -- Every chunk reaches the receive function whole, zero bytes included, and the chunks
    -- make the file.
    r = pool:New()
    r:Create()
    local handler = New_EventHandler()
    handler:Set_CompleteCall(this_script, 'Recv', 'Done')
    handler:Set_ReceiveCall('Recv', 'Chunk')
    r:SetCompleteEventHandler(handler)
    local generated = scratch .. '/generated.bin'
    check(r:DownloadBinary(generated, net.trusted, 'gen/70000?seed=7'))
    waitCompletions(7, 'the download with receive calls completed')
    check_eq(Recv.status, 200)
    check_eq(Recv.size, '70000')
    local whole = table.concat(Recv.chunks)
    check_eq(#whole, 70000)
    check(whole:find('\0', 1, true), 'the data holds zero bytes')
    check(whole == read(generated), 'the chunks are the file')
    check(Recv.counts[4] and not Recv.counts[5], 'Use_Type 0: table, requester, chunk, length')

    -- A handler without Set_CompleteCall calls nothing; a missing table is reported. Either
    -- way the requester goes back to its pool.
    r = pool:New()
    r:Create()
    r:SetCompleteEventHandler(New_EventHandler())
    check(r:RequestGET(net.trusted, 'echo/no-call'))
    r = newRequest('NoSuchTable', 'Complete')
    check(r:RequestGET(net.trusted, 'echo/no-table'))
    r = pool:New()
    r:Create()
    check(r:RequestGET(net.trusted, 'echo/no-handler'))
    check(wait_until(function() return requesters_in_use() == idle end), 'every requester went back')
    check(manager:Is_Response_Empty())

    -- Del refuses requesters that are performing or queued: six gated requests hold the six
    -- workers, a seventh waits in the queue.
    local done = watch.calls
    local held = {}
    for i = 1, 6 do
        held[i] = newRequest('Gate', 'Done')
        check(held[i]:RequestGET(net.trusted, 'gate/netapi_hold/' .. i))
    end
    check(wait_until(function() return waitingAtGate('netapi_hold') == 6 end, 20000), 'six requests wait at the gate')
    check_eq(manager:Available(), false, 'every worker is busy')
    local queued = newRequest('Gate', 'Done')
    check(queued:RequestGET(net.trusted, 'gate/netapi_hold/7'))
    check_eq(manager:Is_Response_Empty(), true)
    pool:Del(queued)
    pool:Del(held[1])
    check_eq(requesters_in_use(), idle + 7, 'Del gave back none of them')
    check_eq(queued:RequestGET(net.trusted, 'echo/again'), false, 'a queued requester takes no request')
    net.control('/_release?group=netapi_hold')
    -- The seventh reaches the gate only now.
    -- By name: a released waiter that has not woken yet still counts as waiting.
    check(wait_until(function() return select(2, waitingAtGate('netapi_hold')) == '"7"' end, 20000),
          'the queued request ran')
    net.control('/_release?group=netapi_hold')
    waitCompletions(done + 7, 'the gated requests completed')
    check_eq(#Gate.statuses, 7)
    for i, status in ipairs(Gate.statuses) do check_eq(status, 200, 'gated request ' .. i) end
    check(wait_until(function() return requesters_in_use() == idle end), 'the gated requesters went back')
    check_eq(watch.max, 1, 'completions never ran two at once')
end
