main_install = {}
function main_install.OnTwice(self, root, node, s, e) end
