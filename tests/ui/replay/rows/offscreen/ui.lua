main_install = {}
function main_install.OnTarget(self, root, node, s, e) end
function main_install.OnPort(self, root, node, s, e) end
function main_install.OnPast(self, root, node, s, e) end
