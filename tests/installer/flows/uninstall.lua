-- Uninstall removes what was installed and nothing else: the launcher folder, the downloads, the
-- links (old names too), each listed game that is safe to remove, the start-up value, the
-- scheme, then the Start-menu folders and the install folder when they are left empty.
local F = require('script.flow_fixture')

function main()
    -- Real system folders for the crafted entries, read before the link folders are redirected.
    local programs_real = WinUtil_ProgramsDirectory()
    local profile = programs_real:match('^(.-\\[^\\]+\\[^\\]+)\\') or ''
    local system_root = os.getenv('SystemRoot') or 'C:\\windows'
    local program_files = os.getenv('ProgramFiles') or 'C:\\Program Files'

    for _, row in ipairs({{'with foreign files', true}, {'alone', false}}) do
        local label, foreign = row[1], row[2]
        local folder = F.folder('uninstall ' .. label)
        local dir = WinUtil_Slash_To_BackSlash(folder .. '/Quor Games')
        local desktop, programs = F.folder('uninstall ' .. label .. '/Desktop'), F.folder('uninstall ' .. label .. '/Programs')
        F.write(dir .. '\\Launcher\\DorvaPatcher.exe', 'MZ')
        F.write(dir .. '\\Launcher\\sub\\a.dat', 'a')
        F.write(dir .. '\\Downloads\\part.bin', 'downloading')
        local game1 = F.write(folder .. '/Games/One/game.exe', 'one')
        local game2 = F.write(dir .. '\\Two\\game.exe', 'two')
        local skipped = F.write(folder .. '/Games/Skipped/keep.txt', 'kept')
        F.write(folder .. '/beside.txt', 'beside')
        for _, link in ipairs({desktop .. '/DORVA.lnk', desktop .. '/DORVA Launcher.lnk', desktop .. '/One.url',
                               programs .. '/One.url', programs .. '/DORVA/DORVA.lnk', programs .. '/DORVA/DORVA Home.url',
                               programs .. '/DORVA Launcher/DORVA Launcher.lnk'}) do
            F.write(link, 'link')
        end
        if foreign then
            F.write(dir .. '\\foreign.txt', 'not ours')
            F.write(programs .. '/DORVA/foreign.lnk', 'not ours')
            F.write(desktop .. '/Other.lnk', 'not ours')
        end

        -- The games the launcher installed, as its user data lists them, with crafted entries.
        local games = {
            {'One', WinUtil_Slash_To_BackSlash(File_GetDirectory(game1))},
            {'Two', WinUtil_Slash_To_BackSlash(File_GetDirectory(game2))},
            {'a\\b', WinUtil_Slash_To_BackSlash(File_GetDirectory(skipped))},
            {'a/b', WinUtil_Slash_To_BackSlash(File_GetDirectory(skipped))},
            {'C:x', WinUtil_Slash_To_BackSlash(File_GetDirectory(skipped))},
            {'..', WinUtil_Slash_To_BackSlash(File_GetDirectory(skipped))},
            {'', WinUtil_Slash_To_BackSlash(File_GetDirectory(skipped))},
            {'Relative', 'Games\\Skipped'},
            {'Root', 'C:\\'},
            {'Windows', system_root},
            {'ProgramFiles', program_files},
            {'Profile', profile},
            {'Install', dir},
            {'Holder', WinUtil_Slash_To_BackSlash(folder)},
        }
        local user = Get_UserData()
        for i, game in ipairs(games) do
            local key = string.format('%02d', i)
            user:Set_String('I_NAME_' .. key, game[1])
            user:Set_String('I_Dir_' .. key, game[2])
        end

        F.fresh{uninstall = 1, desktop = desktop, programs = programs}
        local keys = F.state().registry
        keys[F.UNINSTALL] = {Directory = dir, Launcher = dir .. '\\Launcher', AutoRun = 1, Version = 7}
        keys[F.RUN] = {DORVA = '"' .. dir .. '\\Launcher\\DorvaPatcher.exe" StartUp', Other = 'kept'}
        local gameKey = 'HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DORVA '
        keys[gameKey .. 'One'] = {DisplayName = 'One'}
        keys[gameKey .. 'Two'] = {DisplayName = 'Two'}
        keys[gameKey .. 'Relative'] = {DisplayName = 'Relative'}
        keys[gameKey .. 'Install'] = {DisplayName = 'Install'}
        F.state().schemes.vavadadozarod = dir .. '\\Launcher\\DorvaPatcher.exe'

        F.frame()
        check_eq(F.page(), MAIN_PAGE_UNINSTALL, label .. ': page 4')
        check_eq(main_install.m_Dir, dir, label .. ': the folder of the uninstall entry')
        main_install:OnUnInstall(F.root, F.root, 0, 0)
        check_eq(F.state().posts[#F.state().posts], '1024,1,1', label .. ': the window closes the launcher first')
        main_install:OnUser(1, 1)

        check_eq(F.state().exit, true, label .. ': the program ends')
        check_eq(keys[F.UNINSTALL], nil, label .. ': the uninstall entry')
        check_eq(keys[F.RUN] and keys[F.RUN].DORVA, nil, label .. ': the start-up value')
        check_eq(keys[F.RUN] and keys[F.RUN].Other, 'kept', label .. ': other start-up values')
        check_eq(keys[gameKey .. 'One'], nil, label .. ': game One\'s entry')
        check_eq(keys[gameKey .. 'Two'], nil, label .. ': game Two\'s entry')
        check(keys[gameKey .. 'Relative'] ~= nil, label .. ': a skipped game\'s entry stays')
        check(keys[gameKey .. 'Install'] ~= nil, label .. ': a skipped game\'s entry stays')
        check_eq(F.state().schemes.vavadadozarod, nil, label .. ': the scheme')
        local gone = {dir .. '\\Launcher', dir .. '\\Downloads', File_GetDirectory(game1), File_GetDirectory(game2),
                      desktop .. '/DORVA.lnk', desktop .. '/DORVA Launcher.lnk', desktop .. '/One.url',
                      programs .. '/One.url', programs .. '/DORVA Launcher', programs .. '/DORVA/DORVA.lnk',
                      programs .. '/DORVA/DORVA Home.url'}
        for _, path in ipairs(gone) do check_eq(F.exists(path), false, label .. ': removed ' .. path) end
        local kept = {skipped, folder .. '/beside.txt', system_root .. '\\system32', program_files, profile}
        for _, path in ipairs(kept) do check(F.exists(path), label .. ': kept ' .. path) end
        if foreign then
            for _, path in ipairs({dir .. '\\foreign.txt', programs .. '/DORVA/foreign.lnk', desktop .. '/Other.lnk'}) do
                check(F.exists(path), label .. ': kept ' .. path)
            end
        else
            check_eq(F.exists(dir), false, label .. ': the empty install folder removed')
            check_eq(F.exists(programs .. '/DORVA'), false, label .. ': the empty Start-menu folder removed')
        end
    end
end
