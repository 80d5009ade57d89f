-- The download flow against a current list: additions first, then changes, one request at a
-- time with their progress pairs; the dropped files deleted; equal lists still register, and so
-- does a list without the patcher; a file or a delivered patcher that cannot be put in place
-- shows page 7. And the progress bar's frames.
local F = require('script.flow_fixture')

-- The launcher folder of an earlier install: its files and its current list.
local function earlier(launcher, files)
    local lines = {}
    for _, f in ipairs(files) do
        local path = F.write(launcher .. '/' .. f[1], f[2])
        lines[#lines + 1] = string.format('%s\t%08X\t%d\n', f[1], Get_File_CRC(path), #f[2])
    end
    F.write(launcher .. '/cpatchlist.txt', table.concat(lines))
end

-- Runs the file downloads (the list has arrived) into folder from tree; returns the requests.
local function download(folder, tree, base)
    F.fresh{url = base, default = folder .. '/'}
    F.frame()
    main_install.m_Dir = folder .. '/Quor Games'
    main_install.Download_Url = base .. 'patch/'
    main_install:Set_Page(MAIN_PAGE_INSTALL_PROGRESSS)
    F.write(main_install.m_Dir .. '/Launcher/patchlist.txt', F.read(F.served .. '/' .. tree .. '/patch/patchlist.txt'))
    local mark = F.mark()
    main_install:Complete_File()
    F.wait(function()
        return main_install.Save_Registry or F.page() ~= MAIN_PAGE_INSTALL_PROGRESSS
    end)
    return F.requests(mark, '/file/' .. tree .. '/')
end

function main()
    HTTP_Set_CurlTimeOut(30000)
    local patcher = {'DorvaPatcher.exb', 'MZ patcher'}
    local old = {patcher, {'keep.dat', 'same'}, {'chg1.dat', 'old one'}, {'chg2.dat', 'old two'}, {'gone.dat', 'dropped'}}
    local new = {patcher, {'keep.dat', 'same'}, {'chg1.dat', 'new one'}, {'chg2.dat', 'new two'},
                 {'add3.dat', 'three'}, {'add1.dat', 'one'}, {'sub/add2.dat', 'two'}}

    -- 3 additions and 2 changes.
    local folder = F.folder('update')
    local launcher = folder .. '/Quor Games/Launcher'
    earlier(launcher, old)
    local base = F.tree('update', new)
    local seen = download(folder, 'update', base)
    check_eq(main_install.Save_Registry, true, 'registration asked for')
    local p = '/file/update/patch/'
    check_eq(table.concat(seen, ' '), table.concat({'GET ' .. p .. 'add1.dat', 'GET ' .. p .. 'add3.dat',
        'GET ' .. p .. 'sub%2Fadd2.dat', 'GET ' .. p .. 'chg1.dat', 'GET ' .. p .. 'chg2.dat'}, ' '),
        'additions first, then changes, each once')
    check_eq(table.concat(F.state().progress, ' '), '0/5 1/5 2/5 3/5 4/5', 'progress pairs')
    for _, f in ipairs(new) do
        local name = f[1] == 'DorvaPatcher.exb' and 'DorvaPatcher.exe' or f[1]
        check_eq(F.read(launcher .. '/' .. name), f[2], name)
    end
    check_eq(F.exists(launcher .. '/gone.dat'), false, 'the dropped file deleted')

    -- Equal lists: no file request, and the registration still runs.
    folder = F.folder('equal')
    launcher = folder .. '/Quor Games/Launcher'
    earlier(launcher, new)
    base = F.tree('equal', new)
    seen = download(folder, 'equal', base)
    check_eq(#seen, 0, 'equal lists: no request')
    check_eq(main_install.Save_Registry, true, 'equal lists: registration asked for')

    -- A changed file whose place is taken by a folder cannot be stored: page 7.
    folder = F.folder('store')
    launcher = folder .. '/Quor Games/Launcher'
    earlier(launcher, old)
    File_Delete(launcher .. '/chg2.dat')
    File_MakeDir(launcher .. '/chg2.dat')
    base = F.tree('store', new)
    download(folder, 'store', base)
    check_eq(F.page(), MAIN_PAGE_FILESAVE_ERROR, 'a file that cannot be stored: page 7')
    check_eq(main_install.Save_Registry, false, 'store failure: nothing to register')

    -- A list that carries no patcher: the installed one stays, and the registration runs.
    folder = F.folder('no patcher')
    launcher = folder .. '/Quor Games/Launcher'
    earlier(launcher, old)
    check(File_Copy(launcher .. '/DorvaPatcher.exb', launcher .. '/DorvaPatcher.exe'), 'the installed patcher')
    File_Delete(launcher .. '/DorvaPatcher.exb')
    base = F.tree('nopatcher', {{'keep.dat', 'same'}, {'chg1.dat', 'new one'}})
    seen = download(folder, 'nopatcher', base)
    check_eq(table.concat(seen, ' '), 'GET /file/nopatcher/patch/chg1.dat', 'no patcher: the changed file only')
    check_eq(main_install.Save_Registry, true, 'no patcher: registration asked for')
    check_eq(F.read(launcher .. '/DorvaPatcher.exe'), 'MZ patcher', 'no patcher: the installed patcher kept')
    check_eq(F.read(launcher .. '/chg1.dat'), 'new one', 'no patcher: the changed file')

    -- A delivered patcher whose place is taken by a folder cannot be put in place: page 7.
    folder = F.folder('patcher blocked')
    launcher = folder .. '/Quor Games/Launcher'
    earlier(launcher, old)
    File_Delete(launcher .. '/DorvaPatcher.exb')
    File_MakeDir(launcher .. '/DorvaPatcher.exe')
    base = F.tree('patcherblocked', {{'DorvaPatcher.exb', 'MZ new patcher'}, {'keep.dat', 'same'}})
    download(folder, 'patcherblocked', base)
    check_eq(F.page(), MAIN_PAGE_FILESAVE_ERROR, 'a patcher that cannot be put in place: page 7')
    check_eq(main_install.Save_Registry, false, 'patcher blocked: nothing to register')

    -- The progress bar: the frame after each report shows the file in progress of all.
    F.fresh{default = folder .. '/'}
    F.frame()
    local rows = {{0, 5, '1/5', 20}, {1, 5, '2/5', 40}, {4, 5, '5/5', 100}, {5, 5, '5/5', 100}, {0, 3, '1/3', 33}}
    for _, row in ipairs(rows) do
        main_install:DownLoad_Dorva_Update(row[1], row[2])
        F.frame()
        check_eq(F.node(2013).bar, row[3], 'bar after ' .. row[1] .. '/' .. row[2])
        check_eq(F.node(2031).text, 'Launcher_Install_23 (' .. row[4] .. '%)', 'text after ' .. row[1] .. '/' .. row[2])
    end
    main_install.IsUninstall = 1
    main_install:DownLoad_Dorva_Update(1, 4)
    F.frame()
    check_eq(F.node(2032).text, 'Launcher_Install_38 (50%)', 'the repair text')
    check_eq(F.state().posts[#F.state().posts], '1024,0,0', 'each report wakes the window')
end
