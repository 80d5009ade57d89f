-- Repair: every file fetched again over a damaged install, the user data untouched, the folder
-- and the start-up choice of the first install kept, the new version registered.
local F = require('script.flow_fixture')

function main()
    HTTP_Set_CurlTimeOut(30000)
    local payload = {{'DorvaPatcher.exb', 'MZ the patcher'}, {'a.dat', 'alpha'}, {'sub/b.dat', 'bravo'}}
    local folder = F.folder('repair')
    local desktop, programs = F.folder('repair/Desktop'), F.folder('repair/Programs')
    local base = F.tree('repair', payload, {clientVersion = 7})

    -- The first install, start-up box cleared.
    F.fresh{url = base, default = folder .. '/', desktop = desktop, programs = programs}
    F.frame()
    check(F.agree(), 'Install offered')
    main_install:AutoRunUnCheck(F.root, F.root, 0, 0)
    check(F.install(), 'installed')
    F.frame()
    check_eq(F.state().exit, true, 'the first install ended')
    local dir = WinUtil_Slash_To_BackSlash(folder .. '/Quor Games')
    local launcher = dir .. '\\Launcher'
    local userData = F.read(launcher .. '\\dorva_data.dat')
    check(userData ~= nil and #userData > 0, 'the user data saved')

    -- Damage, and a new version on the server.
    F.write(launcher .. '\\a.dat', 'damaged')
    File_Delete(launcher .. '\\sub\\b.dat')
    F.write(launcher .. '\\DorvaPatcher.exe', 'old patcher')
    base = F.tree('repair', payload, {clientVersion = 8})

    -- The relocated uninstaller: page 4, then Repair.
    F.fresh{url = base, uninstall = 1, keep = true, desktop = desktop, programs = programs}
    F.frame()
    check_eq(F.page(), MAIN_PAGE_UNINSTALL, 'page 4')
    check_eq(main_install.m_AutoRun, 0, 'the start-up choice read back')
    local mark = F.mark()
    main_install:OnRestore(F.root, F.root, 0, 0)
    check_eq(F.state().posts[#F.state().posts], '1024,2,1', 'the window closes the launcher first')
    main_install:OnUser(2, 1)
    F.wait(function() return main_install.Save_Registry or F.page() ~= MAIN_PAGE_UNINSTALL and F.page() ~= MAIN_PAGE_INSTALL_PROGRESSS end)
    check_eq(F.page(), MAIN_PAGE_INSTALL_PROGRESSS, 'page 3')
    check_eq(F.node(2030).choice, 2, 'the repair text')
    check_eq(main_install.Save_Registry, true, 'registration asked for')
    check_eq(#F.requests(mark, '/file/repair/patch/'), 1 + #payload, 'the list and every file fetched again')

    check_eq(F.read(launcher .. '\\a.dat'), 'alpha', 'a damaged file replaced')
    check_eq(F.read(launcher .. '\\sub\\b.dat'), 'bravo', 'a missing file fetched')
    check_eq(F.read(launcher .. '\\DorvaPatcher.exe'), 'MZ the patcher', 'the patcher replaced')
    check_eq(F.read(launcher .. '\\dorva_data.dat'), userData, 'the user data byte for byte')

    F.frame()
    local entry = F.state().registry[F.UNINSTALL] or {}
    check_eq(entry.Version, 8, 'the new version')
    check_eq(entry.DisplayVersion, 'V8')
    check_eq(entry.Directory, dir, 'the folder kept')
    check_eq(entry.AutoRun, 0, 'the start-up choice kept')
    check_eq((F.state().registry[F.RUN] or {}).DORVA, nil, 'still no start-up value')
    check_eq(F.state().executed[1], launcher .. '\\DorvaPatcher.exe|', 'the launcher started')
    check_eq(F.state().exit, true, 'the program ends')

    -- A repair whose file cannot be stored (a folder holds its name): page 7, the install kept,
    -- and no temp file of the download left beside it.
    File_Delete(launcher .. '\\a.dat')
    File_MakeDir(launcher .. '\\a.dat')
    F.fresh{url = base, uninstall = 1, keep = true, desktop = desktop, programs = programs}
    F.frame()
    main_install:OnRestore(F.root, F.root, 0, 0)
    main_install:OnUser(2, 1)
    F.wait(function() return main_install.Save_Registry or F.page() == MAIN_PAGE_FILESAVE_ERROR end)
    check_eq(F.page(), MAIN_PAGE_FILESAVE_ERROR, 'store failure: page 7')
    check_eq(main_install.Save_Registry, false, 'store failure: nothing to register')
    check_eq(F.exists(launcher .. '\\a.dat_tmp'), false, 'store failure: no temp file left')
    check_eq(F.read(launcher .. '\\dorva_data.dat'), userData, 'store failure: the user data kept')
    check_eq(F.read(launcher .. '\\sub\\b.dat'), 'bravo', 'store failure: the install kept')
    check_eq(F.exists(launcher .. '\\patchlist.txt'), true, 'store failure: the new list kept')
    check_eq(F.read(launcher .. '\\DorvaPatcher.exb'), 'MZ the patcher', 'store failure: the delivered patcher kept')
end
