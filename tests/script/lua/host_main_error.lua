-- An error escapes main: script_run exits 3.
check(true)
function main() check(true) error("out of main") end
