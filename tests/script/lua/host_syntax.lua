-- A syntax error: nothing runs, script_run exits 3.
check(true)
local = 1
