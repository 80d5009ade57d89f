-- Failed installs: a version answer that fails shows page 5 with Install withheld; a failed
-- download shows page 5 (a file that cannot be put in place, page 7, is in update.lua). Nothing
-- is registered, no launcher starts, and the install leaves behind only what was there before it.
local F = require('script.flow_fixture')
local net = arg.net

local good = {{'DorvaPatcher.exb', 'MZ the patcher'}, {'a.dat', 'alpha'}}

-- The version request's failures: status, no patch address, a body cut short.
local function version_rows()
    return {
        {'error status', net.trusted .. 'status/500/'},
        {'no patchAddr', F.tree('nopatch', good, {answer = '{"clientVersion": 7}'})},
        {'empty patchAddr', F.tree('emptypatch', good, {answer = '{"patchAddr": "", "clientVersion": 7}'})},
        {'cut body', net.trusted .. 'cut/'},
        {'not JSON', F.tree('notjson', good, {answer = 'patchAddr'})},
    }
end

-- The downloads' failures: {name, files served, options of the tree, page}.
local download_rows = {
    {'missing file', good, {extra = 'missing.dat\t12345678\t5\n'}, 5},
    {'wrong byte', good, {damage = 'a.dat'}, 5},
    {'empty list', good, {list = ''}, 5},
    {'cut list', good, {patchAddr = net.trusted .. 'cut/'}, 5},
}

local function no_registration(name)
    check_eq(next(F.state().registry), nil, name .. ': nothing registered')
    check_eq(#F.state().executed, 0, name .. ': no launcher started')
    for _, show in ipairs(F.state().shows) do check(show.main, name .. ': a window shown off the main thread') end
end

function main()
    HTTP_Set_CurlTimeOut(30000)
    for _, row in ipairs(version_rows()) do
        local name, url = row[1], row[2]
        local folder = F.folder('version ' .. name)
        F.fresh{url = url, default = folder .. '/'}
        F.frame()
        check_eq(F.agree(), false, name .. ': Install withheld')
        check_eq(F.page(), MAIN_PAGE_ERROR, name .. ': page 5')
        check_eq(main_install.m_GetVersion, false, name)
        check_eq(F.node(2017).show, true, name .. ': the disabled button')
        -- The completion asked for the window; the main thread's frame shows it.
        F.state().shown = nil
        F.frame()
        check_eq(F.state().shown, true, name .. ': shown by the next frame')
        no_registration(name)
    end

    for i, row in ipairs(download_rows) do
        local name, files, options, page = row[1], row[2], row[3], row[4]
        local tree = 'download' .. i
        local base = F.tree(tree, files, options)
        if options.damage then
            -- The served file differs from the listed one in its last byte.
            local path = F.served .. '/' .. tree .. '/patch/' .. options.damage
            local bytes = F.read(path)
            F.write(path, bytes:sub(1, -2) .. 'X')
        end
        -- Two runs: into a folder that this install makes, and into one that holds a foreign
        -- file beside the launcher folder and one inside it.
        for _, existing in ipairs({false, true}) do
            local label = name .. (existing and ' (folder there)' or ' (new folder)')
            local folder = F.folder('download' .. i .. (existing and 'x' or 'n'))
            local dir = folder .. '/Quor Games'
            F.write(folder .. '/beside.txt', 'beside')
            if existing then
                F.write(dir .. '/foreign.txt', 'not ours')
                F.write(dir .. '/Launcher/stale.txt', 'an earlier launcher folder')
            end
            F.fresh{url = base, default = folder .. '/'}
            F.frame()
            check(F.agree(), label .. ': Install offered')
            check(F.install(), label .. ': the downloads ended')
            check_eq(F.page(), page, label .. ': page')
            check_eq(main_install.Is_Download, false, label)
            check_eq(main_install.Save_Registry, false, label)
            check_eq(F.exists(dir .. '/Launcher'), false, label .. ': the launcher folder removed')
            check_eq(F.exists(dir), existing, label .. ': the install folder')
            check_eq(F.read(folder .. '/beside.txt'), 'beside', label .. ': the file beside kept')
            if existing then
                check_eq(F.read(dir .. '/foreign.txt'), 'not ours', label .. ': the foreign file kept')
            end
            F.frame()
            no_registration(label)
        end
    end
end
