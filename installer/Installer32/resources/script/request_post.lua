-- The version request: one HTTPS POST of a JSON body, answered through a completion handler.

request_post = {
    HttpManager = nil,  -- Get_HttpManager (), started on first use
}

function request_post:Init()
    if self.HttpManager == nil then
        self.HttpManager = Get_HttpManager()
        self.HttpManager:Init()
    end
end

-- Wakes a worker of the HTTP client.
function request_post:Send_Signal()
    File_Log(" https_send Send_Signal ")
    self:Init()
    self.HttpManager:Send_Signal()
end

-- POSTs body to url joined with api; the completion calls class.func (class, requester) in the
-- given script. False when the request could not be queued (no completion will come).
function request_post:Send(script, url, api, body, class, func)
    self:Init()
    local manager = Get_HttpRequesterManager()
    local requester = manager:New()
    requester:Create()
    requester:AddRequestHeader("Content-Type", "application/json")
    local handler = New_EventHandler()
    handler:Init()
    handler:Set_CompleteCall(script, class, func)
    requester:SetCompleteEventHandler(handler)
    if not requester:RequestPOST(url, api, body) then
        manager:Del(requester)
        return false
    end
    return true
end
