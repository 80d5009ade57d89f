-- A check fails: script_run reports it and exits 2.
check(true)
check_eq(1 + 1, 3, "arithmetic")
check(false)
