-- The downloads: the new patch list, then every file that it adds and then every file that it
-- changes, one request at a time.

Download = {
    DL_Script = nil,          -- the script context that completions call back into
    DL_URL = "",              -- patch base address, set by Init and Init_File
    DL_Ver = 20072201,        -- version, set by Init (0 by Init_File)
    DL_Dir = "",              -- local folder of the downloads (the launcher folder)
    HttpManager = nil,        -- Get_HttpManager (), started on first use
    DOWNLOAD_Step = 0,        -- 0 idle, 1 added files, 2 changed files, 3 done, 10 the patch list,
                              -- 20 failed (network or server), 21 failed (a file could not be stored)
    File_Name = "",           -- the single file of Init_File
    PatchList = nil,          -- Make_PatchList ()
    Current_Files = "cpatchlist.txt",
    New_Files = "patchlist.txt",
    Add_Size = 0,
    Del_Size = 0,
    Update_Size = 0,
    Add_Count = 0,
    Del_Count = 0,
    Update_Count = 0,
    isExit = false,           -- the window was closed during the downloads
    Requester = nil,          -- the request in flight, for Set_Exit to cut short
}

-- Frees the patch list, if any.
function Download:Free_PatchList()
    if self.PatchList ~= nil then
        Del_PatchList(self.PatchList)
        self.PatchList = nil
    end
end

-- The fields both starts share; false while a download runs.
function Download:Start(step, script, url, version, dir)
    if self.DOWNLOAD_Step ~= 0 then
        return false
    end
    self.DOWNLOAD_Step = step
    self.DL_URL = url
    self.DL_Ver = version
    self.DL_Script = script
    self.DL_Dir = dir
    if self.HttpManager == nil then
        self.HttpManager = Get_HttpManager()
        self.HttpManager:Init()
    end
    self.Add_Size, self.Del_Size, self.Update_Size = 0, 0, 0
    self.Add_Count, self.Del_Count, self.Update_Count = 0, 0, 0
    return true
end

-- Downloads the single file name of url into dir (the patch list).
function Download:Init_File(script, url, dir, name)
    if not self:Start(10, script, url, 0, dir) then
        return
    end
    self:Free_PatchList()
    self.File_Name = name
    self:Download_Request(name)
end

-- Compares the downloaded list with the current one and fetches what it adds, then what it
-- changes.
function Download:Init(script, url, version, dir)
    if not self:Start(1, script, url, version, dir) then
        return
    end
    self.File_Name = ""
    if self.PatchList == nil then
        File_Log(" Download PatchList Make ")
        self.PatchList = Make_PatchList()
    end
    -- Without a current list (a fresh install or a repair) every listed file counts as added.
    self.PatchList:Load_Current(self.DL_Dir, self.Current_Files)
    if not self.PatchList:Load_Next(self.DL_Dir, self.New_Files) or not self.PatchList:Compare() then
        File_Log(" Download PatchList Error ")
        self.DOWNLOAD_Step = 20
        self:Close()
        return
    end
    self.Add_Size = self.PatchList:Get_AddCount()
    self.Del_Size = self.PatchList:Get_DelCount()
    self.Update_Size = self.PatchList:Get_UpdateCount()
    if self.Add_Size > 0 then
        self:Update()
        self:Download_Request(self.PatchList:Get_Add_FileName(0))
    else
        self:Next_Update()
    end
end

-- Step 2: the first changed file, or the end when nothing changed.
function Download:Next_Update()
    self.DOWNLOAD_Step = 2
    if self.Update_Size > 0 then
        self:Update()
        self:Download_Request(self.PatchList:Get_Update_FileName(0))
    else
        self.DOWNLOAD_Step = 3
        self:Close()
    end
end

-- The user closed the window: the transfer in flight is cut short and its completion ends the
-- program. False when no transfer is in flight.
function Download:Set_Exit()
    self.isExit = true
    if self.Requester == nil then
        return false
    end
    self.Requester:DisConnect()
    return true
end

-- Ends a run: a failure goes to its page; the file downloads delete what the new list dropped
-- and hand over to the registration; the patch list continues with the files.
function Download:Close()
    local step = self.DOWNLOAD_Step
    if step == 20 or step == 21 then
        self:Free_PatchList()
        self.DOWNLOAD_Step = 0
        if step == 20 then
            File_Log(" Download Error 20")
            main_install:Complete_File_Error()
        else
            File_Log(" Download Error 21 ")
            main_install:Install_Error()
        end
        return
    end
    if self.PatchList ~= nil then
        if step == 3 then
            for i = 0, self.Del_Size - 1 do
                File_Delete(self.DL_Dir .. "/" .. self.PatchList:Get_Del_FileName(i))
                self.Del_Count = i + 1
            end
        end
        self:Free_PatchList()
        File_Log(" Download PatchList Del ")
        self.DOWNLOAD_Step = 0
        if main_install:Update_Patchlist() then
            main_install:Play_Dorva()
        else
            main_install:Install_Error()
        end
        return
    end
    File_Log(" Download Close ")
    if step == 10 then
        self.DOWNLOAD_Step = 0
        main_install:Complete_File()
    end
end

-- Requests name from the patch address into the download folder. A request the HTTP client
-- refuses fails the run at once (false): no completion would ever come for it.
function Download:Download_Request(name)
    local manager = Get_HttpRequesterManager()
    local file = self.DL_Dir .. "/" .. name
    local requester = manager:New()
    requester:Create()
    File_MakeDir(File_GetDirectory(file))
    local handler = New_EventHandler()
    handler:Init()
    handler:Set_CompleteCall(self.DL_Script, "Download", "Complete_Download")
    requester:SetCompleteEventHandler(handler)
    File_Log(name)
    self.Requester = requester
    if not requester:DownloadBinary(file, self.DL_URL, HTTP_URLEncode(name)) then
        self.Requester = nil
        manager:Del(requester)
        File_Log(" Download Request Refused ")
        self.DOWNLOAD_Step = 20
        self:Close()
        return false
    end
    return true
end

-- The next file of the running step, reported once its request is queued.
function Download:Request_Next(name)
    if self:Download_Request(name) then
        self:Update()
    end
end

-- Completion of every download, on the HTTP response thread: starts the next file or ends the
-- run.
function Download:Complete_Download(requester)
    self.Requester = nil
    if self.isExit then
        main_install:Exit()
        return
    end
    if requester:GetHttpStatusCode() == 200 and requester:IsSuccess() then
        File_Log(" Complete_Download 1 ")
        local step = self.DOWNLOAD_Step
        if step == 10 then
            self:Close()
        elseif step == 1 then
            self.Add_Count = self.Add_Count + 1
            if self.Add_Count < self.Add_Size then
                self:Request_Next(self.PatchList:Get_Add_FileName(self.Add_Count))
            else
                self:Next_Update()
            end
        elseif step == 2 then
            self.Update_Count = self.Update_Count + 1
            if self.Update_Count < self.Update_Size then
                self:Request_Next(self.PatchList:Get_Update_FileName(self.Update_Count))
            else
                self.DOWNLOAD_Step = 3
                self:Close()
            end
        else
            self.DOWNLOAD_Step = 3
            self:Close()
        end
    else
        File_Log(" Complete_Download 2 ")
        -- Status 0 with success: the file arrived but could not be put in place.
        if requester:GetHttpStatusCode() == 0 and requester:IsSuccess() then
            self.DOWNLOAD_Step = 21
        else
            self.DOWNLOAD_Step = 20
        end
        self:Close()
    end
    request_post:Send_Signal()
end

-- Reports the progress: files done and files in all.
function Download:Update()
    main_install:DownLoad_Dorva_Update(self.Add_Count + self.Update_Count, self.Add_Size + self.Update_Size)
end
