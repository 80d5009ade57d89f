-- The script API of the HTTP client and the patch list as KS_Script::Init leaves it: the five
-- class tables and their 78 methods, the 28 globals, the settings globals, URL encoding, and
-- what the binding layer refuses. Run with the fixture server and the test CA (--test-ca).
local common = require('script.common')
local scratch = common.folder('census')

-- Methods by class, in registration order.
local classes = {
    KS_PatchList = {
        'Load_Current', 'Load_Next', 'Compare', 'Get_AddCount', 'Get_UpdateCount', 'Get_DelCount',
        'Get_Add_FileName', 'Get_Update_FileName', 'Get_Del_FileName', 'Get_Total_UpdateSize',
        'Get_Total_AddSize', 'Get_Next_FileSize', 'Get_Next_FileCRC', 'Get_Total_UpdateSize_MB',
        'Get_Total_AddSize_MB', 'Get_Next_FileSize_MB', 'Get_Current_FileSize', 'Get_Current_FileCRC',
        'Check_Current_CRC', 'Check_Current_CRC_Start', 'Check_Current_CRC_Next',
        'Check_Current_Size_Next', 'Check_Current_File', 'Get_Check_Current_CRC_FileName',
        'Get_CheckCount', 'Get_Check_FileName',
    },
    KSL_HttpCompleteEventHandler = {
        'Init', 'Set_CompleteCall', 'Set_ReceiveCall', 'Set_Use_Info', 'Get_Use_Type',
        'Get_Event_ID', 'Get_Data_1', 'Get_Data_2',
    },
    KS_HttpClientManager = {
        'Init', 'Release', 'Available', 'Send_Signal', 'Response_Signal', 'Get_ThreadCount',
        'Set_ThreadCount', 'Is_Response_Empty',
    },
    KS_HttpRequesterManager = {'New', 'Del'},
    KS_HttpRequester = {
        'Init', 'Create', 'SetCompleteEventHandler', 'GetCompleteEventHandler', 'RequestGET',
        'RequestPOST', 'Download', 'DownloadZipped', 'DownloadBinary', 'DisConnect',
        'GetHttpStatusCode', 'IsSuccess', 'Get_BPS', 'Get_Receive_Size', 'GetReceived', 'GetName',
        'GetDownloadFileName', 'GetJsonParserRef', 'Json_IsExist', 'Json_IsExistValue',
        'Json_GotoTop', 'Json_GotoParent', 'Json_GotoBranch', 'Json_GotoFirstBranch',
        'Json_GotoNextBranch', 'Json_GetCurrentBranchName', 'Json_GetNumber', 'Json_GetFloat',
        'Json_GetString', 'Json_GetInteger', 'Json_GetInteger64', 'Json_GetUnsignedInteger64',
        'AddRequestHeaderString', 'AddRequestHeader',
    },
}

local globals = {
    'Make_PatchList', 'Del_PatchList', 'Get_File_CRC', 'XDelta_DIFF_File', 'XDelta_MERGE_CallBack',
    'File_Copy_CallBack', 'File_Rename_CallBack', 'Check_Current_CRC_Next_CallBack',
    'Check_Current_Size_Next_CallBack',
    'New_EventHandler',
    'Get_HttpManager',
    'Get_HttpRequesterManager', 'HTTP_URLEncode',
    'HTTP_Set_SSL_PEM', 'HTTP_Get_SSL_PEM', 'HTTP_Init_Curl_Option', 'HTTP_Set_CurlTimeOut',
    'HTTP_Get_CurlTimeOut', 'HTTP_Set_CurlConnectTimeOut', 'HTTP_Get_CurlConnectTimeOut',
    'HTTP_Set_CurlProxy', 'HTTP_Get_CurlProxy', 'HTTP_Set_CurlEncoding', 'HTTP_Get_CurlEncoding',
    'HTTP_Set_DelayTime', 'HTTP_Get_DelayTime', 'HTTP_Set_UserAgent', 'HTTP_Get_UserAgent',
}

local manager = Get_HttpManager()
local pool = Get_HttpRequesterManager()
local idle = requesters_in_use()
local list = Make_PatchList()
local handler = New_EventHandler()
local requester = pool:New()
local objects = {
    KS_PatchList = list, KSL_HttpCompleteEventHandler = handler, KS_HttpClientManager = manager,
    KS_HttpRequesterManager = pool, KS_HttpRequester = requester,
}

-- Every class table holds exactly its methods, and no parent.
local methodCount = 0
for name, methods in pairs(classes) do
    local meta = getmetatable(objects[name])
    check_eq(type(meta), 'table', name)
    check_eq(meta.__typeof, name)
    check_eq(rawget(meta, '__parent'), nil, name .. ' has no parent class')
    local expected = {}
    for _, method in ipairs(methods) do
        expected[method] = true
        check_eq(type(rawget(meta, method)), 'function', name .. '.' .. method)
    end
    for key in pairs(meta) do
        if type(key) ~= 'string' or key:sub(1, 2) ~= '__' then
            check(expected[key], name .. ' has an unexpected entry ' .. tostring(key))
        end
    end
    methodCount = methodCount + #methods
end
check_eq(methodCount, 78)
for _, name in ipairs(globals) do
    check_eq(type(_G[name]), 'function', name)
end
check_eq(#globals, 28)

-- The settings globals: the defaults, then each value read back as its parameter type reads it.
HTTP_Init_Curl_Option()
check_eq(HTTP_Get_CurlTimeOut(), 30)
check_eq(HTTP_Get_CurlConnectTimeOut(), 15)
check_eq(HTTP_Get_CurlProxy(), '')
check_eq(HTTP_Get_CurlEncoding(), 'gzip')
check_eq(HTTP_Get_DelayTime(), 50)
check_eq(HTTP_Get_UserAgent(), '')
local settings = {
    -- setter, getter, value, read back
    {HTTP_Set_CurlTimeOut, HTTP_Get_CurlTimeOut, 2.5, 2},              -- int: nearest, halves to even
    {HTTP_Set_CurlTimeOut, HTTP_Get_CurlTimeOut, '7', 7},
    {HTTP_Set_CurlConnectTimeOut, HTTP_Get_CurlConnectTimeOut, 3.5, 4},
    {HTTP_Set_CurlProxy, HTTP_Get_CurlProxy, 'http://127.0.0.1:9', 'http://127.0.0.1:9'},
    {HTTP_Set_CurlProxy, HTTP_Get_CurlProxy, '', ''},
    {HTTP_Set_CurlEncoding, HTTP_Get_CurlEncoding, 'identity', 'identity'},
    {HTTP_Set_DelayTime, HTTP_Get_DelayTime, 7.9, 7},                  -- uint: toward zero
    {HTTP_Set_DelayTime, HTTP_Get_DelayTime, -1, 4294967295},
    {HTTP_Set_UserAgent, HTTP_Get_UserAgent, 12, '12'},                -- texts take numbers
}
for i, row in ipairs(settings) do
    row[1](row[3])
    check_eq(row[2](), row[4], 'settings row ' .. i)
end
check_error(function() HTTP_Set_CurlTimeOut('soon') end, "bad argument #1 to 'HTTP_Set_CurlTimeOut' (int)")
check_error(function() HTTP_Set_UserAgent() end, "bad argument #1 to 'HTTP_Set_UserAgent' (const_string)")
HTTP_Set_CurlTimeOut(30)
HTTP_Set_CurlConnectTimeOut(15)
HTTP_Set_CurlEncoding('gzip')
HTTP_Set_DelayTime(50)
HTTP_Set_UserAgent('')

-- HTTP_URLEncode: the unreserved bytes stay, every other byte is %XX (upper case).
local encodings = {
    {'a b/c.txt', 'a%20b%2Fc.txt'},
    {'~-_.', '~-_.'},
    {'', ''},
    {'AZaz09', 'AZaz09'},
    {'sub dir/file name.pck', 'sub%20dir%2Ffile%20name.pck'},
    {'\195\169?&=+%', '%C3%A9%3F%26%3D%2B%25'},
    {12.5, '12.5'},                                                    -- a number's text form
    {-3, '-3'},
}
for _, row in ipairs(encodings) do
    check_eq(HTTP_URLEncode(row[1]), row[2], 'HTTP_URLEncode ' .. tostring(row[1]))
end
check_error(function() HTTP_URLEncode() end, "bad argument #1 to 'HTTP_URLEncode' (const_string)")
check_error(function() HTTP_URLEncode({}) end, "bad argument #1 to 'HTTP_URLEncode' (const_string)")

-- Results by signature type.
check_eq(manager:Get_ThreadCount(), 6)
check_eq(manager:Available(), false, 'no worker before Init')
check_eq(manager:Is_Response_Empty(), true)
check_eq(requester:GetHttpStatusCode(), 0)
check_eq(requester:IsSuccess(), false)
check_eq(requester:Get_BPS(), 0)
local received = requester:Get_Receive_Size()
check_eq(getmetatable(received).__name, '__u64')
check_eq(tostring(received), '0')
check_eq(requester:GetName(), '')
check_eq(requester:GetCompleteEventHandler(), nil)
check_eq(requester:Json_GetString('x'), '', 'no JSON before Create')
check_eq(getmetatable(requester:Json_GetInteger64('x')).__name, '__s64')
check_eq(getmetatable(requester:Json_GetUnsignedInteger64('x')).__name, '__u64')
check_eq(list:Get_AddCount(), 0)
check_eq(list:Get_Add_FileName(0), nil)
check_eq(getmetatable(list:Get_Total_AddSize()).__name, '__s64', 'a 64-bit total is an __s64, not a number')
check_eq(type(handler:Get_Event_ID()), 'string')

-- A handler set on a requester belongs to it: the requester's handle of it has no methods, and
-- no second requester takes it (both would release it).
check(requester:Create())
requester:SetCompleteEventHandler(handler)
local handle = requester:GetCompleteEventHandler()
check_eq(type(handle), 'userdata')
check_eq(getmetatable(handle), nil, 'the handler handle has no class table')
check_error(function() return handle:Get_Use_Type() end, 'attempt to index')
local other = pool:New()
other:Create()
other:SetCompleteEventHandler(handler)
check_eq(other:GetCompleteEventHandler(), nil)
check_error(function() other:SetCompleteEventHandler(handle) end, 'no class at first argument')
-- Giving the requester back releases its handler; the script's value of it is refused then.
check_eq(requesters_in_use(), idle + 2)
pool:Del(requester)
check_eq(requesters_in_use(), idle + 1)
check_error(function() handler:Get_Use_Type() end, 'no class at first argument')
pool:Del(other)

-- Objects of the wrong class raise the binding error, and the function does not run.
local requester2 = pool:New()
local wrongClass = {
    function() pool:Del(list) end,
    function() pool:Del(handler) end,
    function() pool.New(manager) end,
    function() requester2:SetCompleteEventHandler(list) end,
    function() requester2.Create(list) end,
    function() manager.Init(pool) end,
    function() list.Compare(requester2) end,
    function() Del_PatchList(requester2) end,
    function() Del_PatchList(nil) end,
    function() Check_Current_CRC_Next_CallBack(requester2, nil, 'Jobs', 'Done') end,
    function() HTTP_Set_SSL_PEM(nil) end,
    function() HTTP_Set_SSL_PEM('text') end,
}
for i, call in ipairs(wrongClass) do
    check_error(call, "no class at first argument. (forgot ':' expression ?)", 'wrong class row ' .. i)
end
check_eq(requesters_in_use(), idle + 1, 'no Del ran')
pool:Del(requester2)

-- Del_PatchList takes a list once; a freed list is refused.
local freed = Make_PatchList()
Del_PatchList(freed)
check_error(function() Del_PatchList(freed) end, 'no class at first argument')
check_error(function() freed:Get_AddCount() end, 'no class at first argument')

-- Get_File_CRC: 0 for a missing or empty file (and for a file whose CRC-32 is 0).
local write = common.write
write(scratch .. '/check.txt', '123456789')
check_eq(Get_File_CRC(scratch .. '/check.txt'), 0xCBF43926)
write(scratch .. '/empty.txt', '')
check_eq(Get_File_CRC(scratch .. '/empty.txt'), 0)
check_eq(Get_File_CRC(scratch .. '/missing.txt'), 0)

Census = {}
function Census.Done(self, thread)
    self.calls = (self.calls or 0) + 1
end

function main()
    -- A job starter given a wrong-class script or list starts nothing.
    local source = scratch .. '/check.txt'
    check_error(function() File_Copy_CallBack(source, scratch .. '/not_copied.txt', list, 'Census', 'Done') end,
                'no class at first argument')
    check_error(function() File_Rename_CallBack(source, scratch .. '/not_moved.txt', pool, 'Census', 'Done') end,
                'no class at first argument')
    check_error(function() XDelta_MERGE_CallBack(source, source, requester2, 'Census', 'Done') end,
                'no class at first argument')
    check_error(function() Check_Current_Size_Next_CallBack(list, list, 'Census', 'Done') end,
                'no class at first argument')
    File_Copy_CallBack(source, scratch .. '/copied.txt', this_script, 'Census', 'Done')
    check(wait_until(function() return Census.calls == 1 end), 'the copy job called back')
    check_eq(Get_File_CRC(scratch .. '/copied.txt'), 0xCBF43926)
    check_eq(Get_File_CRC(scratch .. '/not_copied.txt'), 0)
    check_eq(Get_File_CRC(source), 0xCBF43926, 'not moved')
    check_eq(Census.calls, 1)

    -- HTTP_Set_SSL_PEM takes back what HTTP_Get_SSL_PEM gave (the test CA here); any other
    -- object is refused and the setting stays, so a request to the test server still succeeds.
    local pem = HTTP_Get_SSL_PEM()
    check_eq(type(pem), 'userdata')
    check_eq(getmetatable(pem), nil, 'the PEM list is a handle')
    HTTP_Set_SSL_PEM(pem)
    HTTP_Set_SSL_PEM(list)
    check_eq(type(HTTP_Get_SSL_PEM()), 'userdata')
    manager:Init()
    local r = pool:New()
    r:Create()
    local h = New_EventHandler()
    h:Set_CompleteCall(this_script, 'Census', 'Answer')
    r:SetCompleteEventHandler(h)
    function Census.Answer(self, requester)
        self.status = requester:GetHttpStatusCode()
        self.body = requester:GetReceived()
    end
    check(r:RequestGET(arg.net.trusted, 'json?text=' .. HTTP_URLEncode('{"pem":"kept"}')))
    check(wait_until(function() return Census.status ~= nil end), 'the request completed')
    check_eq(Census.status, 200, 'the test CA is still the PEM list')
    check_eq(Census.body, '{"pem":"kept"}')
    -- The handler was the requester's only; once done, it is gone with it.
    check(wait_until(function() return requesters_in_use() == idle end), 'the requester went back')
    check_error(function() h:Init() end, 'no class at first argument')
    Del_PatchList(list)
end
