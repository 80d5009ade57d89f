-- Cancel during the downloads: the transfer in flight is cut short, the program ends within
-- seconds whatever the transfer time-out, and the unfinished install leaves nothing behind. Once
-- the files are in place Cancel changes nothing and the registration runs.
local F = require('script.flow_fixture')
local net = arg.net

local payload = {{'DorvaPatcher.exb', 'MZ the patcher'}, {'a.dat', 'alpha'}}

-- Installs from a tree whose requests wait at gate group; cancels while `held` waits.
local function cancel_while(label, group, released, held)
    local folder = F.folder('cancel ' .. label)
    local dir = folder .. '/Quor Games'
    local tree = 'cancel' .. group
    local base = F.tree(tree, payload, {patchAddr = net.trusted .. 'gatedfile/' .. group .. '/' .. tree .. '/patch/'})
    for _, name in ipairs(released) do F.release(group, tree .. '/patch/' .. name) end
    F.fresh{url = base, default = folder .. '/'}
    F.frame()
    check(F.agree(), label .. ': Install offered')
    main_install:OnInstall(F.root, F.root, 0, 0)
    check(F.wait(function() return F.gate_waiting(group, tree .. '/patch/' .. held) end), label .. ': ' .. held .. ' held')
    check_eq(main_install.Is_Download, true, label .. ': downloading')
    main_install:OnClose(F.root, F.root, 0, 0)
    check_eq(F.state().shown, false, label .. ': the window hidden at once')
    check(F.wait(function() return F.state().exit end, 5000), label .. ': the program ends within seconds')
    F.release(group)
    check_eq(F.exists(dir .. '/Launcher'), false, label .. ': the launcher folder removed')
    check_eq(F.exists(dir), false, label .. ': the install folder it made removed')
    check_eq(main_install.Save_Registry, false, label .. ': nothing to register')
    F.frame()
    check_eq(next(F.state().registry), nil, label .. ': nothing registered')
    check_eq(#F.state().executed, 0, label .. ': no launcher started')
    -- The next start is a fresh install again.
    F.fresh{url = base, default = folder .. '/', keep = true}
    F.frame()
    check_eq(F.page(), MAIN_PAGE_INSTALL_AGREE, label .. ': the next start shows page 1')
end

function main()
    HTTP_Set_CurlTimeOut(600000)
    cancel_while('the list', 'list', {}, 'patchlist.txt')
    cancel_while('a file', 'file', {'patchlist.txt'}, 'DorvaPatcher.exb')

    -- Downloading with no transfer in flight: the program ends at once.
    local folder = F.folder('cancel idle')
    F.fresh{url = net.trusted .. 'status/500/', default = folder .. '/'}
    F.frame()
    main_install.Is_Download = true
    main_install:OnClose(F.root, F.root, 0, 0)
    check_eq(F.state().exit, true, 'no transfer in flight: ends at once')

    -- Once the files are in place Cancel removes nothing and the registration runs.
    folder = F.folder('cancel late')
    local base = F.tree('cancellate', payload)
    F.fresh{url = base, default = folder .. '/'}
    F.frame()
    check(F.agree(), 'late: Install offered')
    check(F.install(), 'late: the downloads ended')
    check_eq(main_install.Save_Registry, true, 'late: registration asked for')
    main_install:OnClose(F.root, F.root, 0, 0)
    F.frame()
    check(File_IsFileExist(folder .. '/Quor Games/Launcher/DorvaPatcher.exe'), 'late: the files stay')
    check(F.state().registry[F.UNINSTALL] ~= nil, 'late: registered')
    check_eq(#F.state().executed, 1, 'late: the launcher started')
    check_eq(F.state().exit, true, 'late: the program ends')
end
