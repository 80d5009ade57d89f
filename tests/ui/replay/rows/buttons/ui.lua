main_install = {}
function main_install.OnAgree(self, root, node, s, e) end
function main_install.OnOver(self, root, node, s, e) end
function main_install.OnGesture(self, root, node, block) end
