-- An error escapes the file after a passing check: script_run exits 3.
check(true)
error("escaped")
check(true)
