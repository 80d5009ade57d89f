-- Adds games to an installed launcher's user data, as the launcher lists the games it installed:
-- saved strings "I_NAME_<n>" (name) and "I_Dir_<n>" (folder), through the engine's own store.
--   script_run games.lua <user data file> <name> <folder> [<name> <folder> ...]
function main()
    local file = arg[1]
    local user = Get_UserData()
    user:Load(file)
    check(user:Get_String('Install Dir') ~= nil, 'the installed user data loaded')
    local n = 0
    for i = 2, #arg, 2 do
        user:Set_String(string.format('I_NAME_%02d', n), arg[i])
        user:Set_String(string.format('I_Dir_%02d', n), arg[i + 1])
        n = n + 1
    end
    check(user:Save(file), 'saved')
    user:Load(file)
    check_eq(user:Include_Count('I_NAME_'), n, 'every game listed')
end
