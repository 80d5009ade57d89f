-- The folder page: the free-space rule, the folder dialog's choice, the focus re-measure, Back to
-- the licence; and the version request as the server receives it.
local F = require('script.flow_fixture')

function main()
    local folder = F.folder('folder')
    local base = F.tree('folder', {{'DorvaPatcher.exb', 'MZ'}})
    F.fresh{url = base, default = folder .. '/'}
    local free = 300
    WinUtil_DiskFreeSpace_MB = function(path) return free end
    F.frame()
    local mark = F.mark()
    check(F.agree(), 'exactly 300 free: Install offered')

    -- The body of the version request, as the engine writes it.
    local seen = F.requests(mark, '/file/folder/')
    check_eq(seen[1], 'POST /file/folder/api/launcher/version/getInfo')

    -- Free space measured again when the window gets the focus back.
    local rows = {
        {299, false, true, {0.95, 0.13, 0.27, 1.0}},
        {300, true, false, {1, 1, 1, 1}},
        {0, false, true, {0.95, 0.13, 0.27, 1.0}},
        {100000, true, false, {1, 1, 1, 1}},
    }
    for _, row in ipairs(rows) do
        free = row[1]
        main_install:OnFocus(0, 0)
        local label = free .. ' MB'
        check_eq(F.node(2016).show, row[2], label .. ': Install')
        check_eq(F.node(2017).show, not row[2], label .. ': the disabled button')
        check_eq(F.node(2040).show, row[3], label .. ': the warning strip')
        check_eq(F.node(2011).text, free .. 'MB', label .. ': the free-space text')
        check_eq(table.concat(F.node(2012).color, ','), table.concat(row[4], ','), label .. ': the folder colour')
    end

    -- The folder dialog: a drive root or a folder gets "Quor Games"; a cancelled dialog changes nothing.
    local answer
    main_install.m_WinUtil = {
        GetHwnd = function() return nil end,
        GetDirectoryDialog = function(self, window, title, start) return answer end,
    }
    for _, row in ipairs({{'D:\\', 'D:/Quor Games'}, {'D:\\Games', 'D:/Games/Quor Games'}, {nil, 'D:/Games/Quor Games'},
                          {'', 'D:/Games/Quor Games'}}) do
        answer = row[1]
        main_install:SelectDir(F.root, F.root, 0, 0)
        check_eq(main_install.m_Dir, row[2], 'dialog ' .. tostring(row[1]))
        check_eq(F.node(2012).text, row[2], 'dialog ' .. tostring(row[1]) .. ': the folder text')
    end

    -- Back shows the licence control again, the same one.
    main_install:OnPrePage(F.root, F.root, 0, 0)
    check_eq(F.page(), MAIN_PAGE_INSTALL_AGREE, 'Back: page 1')
    check_eq(#F.state().edits, 1, 'Back: the licence control is not rebuilt')
    check_eq(F.state().edits[1].shown, true, 'Back: the licence shown')
    main_install:OnPrePage(F.root, F.root, 0, 0)
    check_eq(F.page(), MAIN_PAGE_INSTALL_AGREE, 'Back on page 1 stays')

    -- Not enough room: Install does nothing.
    free = 10
    main_install.m_GetVersion = false
    main_install:OnAgree(F.root, F.root, 0, 0)
    check(F.wait(function() return main_install.m_GetVersion end), 'no room: the version answer')
    main_install:OnInstall(F.root, F.root, 0, 0)
    check_eq(F.page(), MAIN_PAGE_INSTALL_DIRSET, 'no room: no install')
end
