-- The locale globals under the locale of the run (CTest sets it): the system and user parts
-- expected come as arguments 2 to 5 ("-" for empty text), and the converters follow the user
-- language's code page.
local expected = {}
for i = 2, 5 do expected[i - 1] = arg[i] == '-' and '' or arg[i] end

local names = {'WinUtil_Language', 'WinUtil_Country', 'WinUtil_UserLanguage', 'WinUtil_UserCountry'}
for i, name in ipairs(names) do
    check_eq(_G[name](), expected[i], name)
    -- A name without exactly two parts leaves the last result: empty still.
    check_eq(_G[name](), expected[i], name .. ' again')
end

-- One character in the code page of the user language, and in UTF-8.
local samples = {
    ko = {'\176\161', '\234\176\128'},
    ['zh-cht'] = {'\164\164', '\228\184\173'},
    ['zh-chs'] = {'\214\208', '\228\184\173'},
}
local sample = samples[WinUtil_UserLanguage()] or {'\233', '\195\169'}
check_eq(WinUtil_ConverterUTF8(sample[1]), sample[2], 'to UTF-8')
check_eq(WinUtil_ConverterANSI(sample[2]), sample[1], 'from UTF-8')
