-- No check runs: script_run exits 4.
local x = 1
