-- A fresh install through the installer's own scripts: licence, folder page, version request,
-- patch list and files, the launcher folder's files, registration, links and the launcher start.
local F = require('script.flow_fixture')

local payload = {
    {'a.dat', 'alpha bytes'},
    {'sub/b c.dat', 'bravo bytes in a sub-folder'},
    {'DorvaPatcher.exb', 'MZ the patcher'},
}

-- One install with the start-up box as given; old links lie in the link folders.
local function install(name, autorun)
    local folder = F.folder(name)
    local base = F.tree(name, payload, {clientVersion = 20240101})
    local desktop, programs = F.folder(name .. '/Desktop'), F.folder(name .. '/Programs')
    File_MakeDir(programs .. '/DORVA')
    for _, link in ipairs({desktop .. '/DORVA Launcher.lnk', programs .. '/DORVA/DORVA Launcher.lnk'}) do
        check(WinUtil_Create_Link(folder, 'old.exe', File_GetDirectory(link), link:match('[^/]*$'), 'old', ''))
    end
    -- Wine's InternetShortcut object saves no file: the old web link is written as one.
    F.write(programs .. '/DORVA/DORVA Launcher Home.url', '[InternetShortcut]\r\nURL=https://127.0.0.1/old\r\n')
    F.fresh{url = base, default = folder .. '/', desktop = desktop, programs = programs}

    F.frame()
    check_eq(F.page(), MAIN_PAGE_INSTALL_AGREE, name .. ': the licence page first')
    check_eq(F.state().shown, true)
    local mark = F.mark()
    check(F.agree(), name .. ': Install offered after the version answer')
    check_eq(F.page(), MAIN_PAGE_INSTALL_DIRSET)
    check_eq(F.node(2010).text, '300MB')
    check_eq(F.node(2012).text, folder .. '/Quor Games', name .. ': the folder text')
    check_eq(main_install.Download_Ver, 20240101)
    if not autorun then
        main_install:AutoRunUnCheck(F.root, F.root, 0, 0)
        check_eq(F.node(2018).color[4], 0.3)
    end
    check(F.install(), name .. ': the downloads ended')
    check_eq(F.page(), MAIN_PAGE_INSTALL_PROGRESSS, name .. ': no error page')
    check_eq(main_install.Save_Registry, true, name .. ': registration asked for')

    -- The server saw the version POST, then the list, then each file once, in order.
    local seen = F.requests(mark, '/file/' .. name .. '/')
    check_eq(table.concat(seen, '\n'), table.concat({
        'POST /file/' .. name .. '/api/launcher/version/getInfo',
        'GET /file/' .. name .. '/patch/patchlist.txt',
        'GET /file/' .. name .. '/patch/DorvaPatcher.exb',
        'GET /file/' .. name .. '/patch/a.dat',
        'GET /file/' .. name .. '/patch/sub%2Fb%20c.dat',
    }, '\n'), name .. ': requests')
    check_eq(table.concat(F.state().progress, ' '), '0/3 1/3 2/3', name .. ': progress pairs')

    local dir = folder .. '/Quor Games'
    local launcher = dir .. '/Launcher'
    check_eq(F.read(launcher .. '/a.dat'), 'alpha bytes')
    check_eq(F.read(launcher .. '/sub/b c.dat'), 'bravo bytes in a sub-folder')
    check_eq(F.read(launcher .. '/DorvaPatcher.exe'), 'MZ the patcher', name .. ': the patcher renamed')
    check_eq(F.exists(launcher .. '/DorvaPatcher.exb'), false)
    check_eq(F.exists(launcher .. '/patchlist.txt'), false)
    check_eq(F.read(launcher .. '/cpatchlist.txt'), F.read(F.served .. '/' .. name .. '/patch/patchlist.txt'))
    check(File_Size(launcher .. '/VAVADAdozarodUnInstaller.exe') > 0, name .. ': the uninstaller copied')
    local user = Get_UserData()
    user:Load(launcher .. '/dorva_data.dat')
    check_eq(user:Get_String('Install Dir'), dir)
    check_eq(user:Get_String('DownLoad Dir'), dir .. '\\Downloads')
    check_eq(user:Get_String('patchAddr'), arg.net.trusted .. 'file/' .. name .. '/patch/')
    check_eq(user:Get_Int('clientVersion'), 20240101)
    check_eq(user:Get_Int('DORVA_SERVER_TYPE'), SERVER_TYPE_LIVE)
    check_eq(user:Get_String('User Language'), 'en')

    -- The next frame registers, starts the launcher and ends the program.
    F.frame()
    local winDir = WinUtil_Slash_To_BackSlash(dir)
    local entry = F.state().registry[F.UNINSTALL]
    check(entry ~= nil, name .. ': the uninstall entry')
    entry = entry or {}
    local expected = {
        AutoRun = autorun and 1 or 0, Directory = winDir, DisplayIcon = winDir .. '\\Launcher\\DorvaPatcher.exe',
        DisplayName = 'DORVA Launcher', DisplayVersion = 'V20240101', EstimatedSize = 244000,
        Launcher = winDir .. '\\Launcher', Publisher = 'Quor Games Corporation',
        UninstallString = '"' .. winDir .. '\\Launcher\\VAVADAdozarodUnInstaller.exe"', Version = 20240101,
    }
    for key, value in pairs(expected) do check_eq(entry[key], value, name .. ': ' .. key) end
    local run = F.state().registry[F.RUN] or {}
    if autorun then
        check_eq(run.DORVA, '"' .. winDir .. '\\Launcher\\DorvaPatcher.exe" StartUp', name .. ': start-up value')
    else
        check_eq(run.DORVA, nil, name .. ': no start-up value')
    end
    check_eq(F.state().schemes.vavadadozarod, winDir .. '\\Launcher\\DorvaPatcher.exe')
    for _, link in ipairs({desktop .. '/DORVA.lnk', programs .. '/DORVA/DORVA.lnk'}) do
        check(File_IsFileExist(link), name .. ': ' .. link)
    end
    for _, old in ipairs({desktop .. '/DORVA Launcher.lnk', programs .. '/DORVA/DORVA Launcher.lnk',
                          programs .. '/DORVA/DORVA Launcher Home.url'}) do
        check_eq(File_IsFileExist(old), false, name .. ': old link gone: ' .. old)
    end
    -- The web link: the home page with the launcher's icon (key names carry no case).
    local web = F.read(programs .. '/DORVA/DORVA Home.url') or ''
    local keys = {}
    for key, value in web:gmatch('([^\r\n=]+)=([^\r\n]*)') do keys[key:upper()] = value end
    check_eq(web:sub(1, 18), '[InternetShortcut]', name .. ': web link')
    check_eq(keys.URL, HOME_URL, name .. ': web link URL')
    check_eq(keys.ICONFILE, winDir .. '\\Launcher\\DorvaPatcher.exe', name .. ': web link IconFile')
    check_eq(keys.ICONINDEX, '0', name .. ': web link IconIndex')
    check_eq(table.concat(F.state().executed, ';'), winDir .. '\\Launcher\\DorvaPatcher.exe|', name .. ': launcher started')
    check_eq(F.state().exit, true, name .. ': the program ends')
    for _, show in ipairs(F.state().shows) do check(show.main, name .. ': a window shown off the main thread') end
end

-- Reg_Set on 64-bit and 32-bit Windows: the keys below "SOFTWARE\WOW6432Node\" or "SOFTWARE\".
local function both_views()
    local folder = F.folder('views')
    local desktop, programs = F.folder('views/Desktop'), F.folder('views/Programs')
    local real = WinUtil_Is_Win64
    for _, row in ipairs({{true, 'SOFTWARE\\WOW6432Node\\'}, {false, 'SOFTWARE\\'}}) do
        F.fresh{desktop = desktop, programs = programs}
        WinUtil_Is_Win64 = function() return row[1] end
        registry_windows:Reg_Set(folder .. '/Quor Games', 9, 1)
        WinUtil_Is_Win64 = real
        local prefix = 'HKLM\\' .. row[2] .. 'Microsoft\\Windows\\CurrentVersion\\'
        check_eq(table.concat(F.state().keys, ';'), prefix .. 'Uninstall\\DORVA Launcher;' .. prefix .. 'Run',
                 'win64 ' .. tostring(row[1]))
        local entry = F.state().registry[prefix .. 'Uninstall\\DORVA Launcher'] or {}
        check_eq(entry.Directory, WinUtil_Slash_To_BackSlash(folder .. '/Quor Games'), 'win64 ' .. tostring(row[1]))
        check(F.state().registry[prefix .. 'Run'] ~= nil, 'win64 ' .. tostring(row[1]) .. ': start-up value')
    end
end

function main()
    HTTP_Set_CurlTimeOut(30000)
    install('ticked', true)
    install('cleared', false)
    both_views()
end
