return "marked"
