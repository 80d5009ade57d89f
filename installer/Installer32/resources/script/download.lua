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
}
