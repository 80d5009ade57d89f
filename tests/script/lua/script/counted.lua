counted_runs = (counted_runs or 0) + 1
return {name = "counted"}
