-- A script job thread switches a page (Model_Choice) and shows and hides a node
-- (Model_Set_Show) in a loop, as completion handlers do from the response thread, while the main
-- thread runs frames of the context that holds the tree. Every wait has a time-out.
local ui = require('script.ui')
local folder = ui.folder('stress')

local root = ui.node('root', 1)
local pages = ui.node('pages', 10)
local button = ui.node('button', 11)
root:Add_Child(pages)
pages:Add_Child(button)
for i = 1, 3 do pages:Add_Child(ui.node('page' .. i, 100 + i)) end
local choice = ui.unit(pages, 9)
check(test_ui:Load_Event(ui.write_json(folder .. '/events.kse', '{"UI Event": {}}')))
test_ui:Set_RootUI(root)

local ROUNDS, CALLS = 40, 50
Switcher = {rounds = 0, misses = 0}
function Switcher.tick(self, thread)
    for i = 1, CALLS do
        if not Model_Choice(root, 10, i % 3 + 1) then self.misses = self.misses + 1 end
        Model_Set_Show(root, 11, i % 2 == 0)
    end
    self.rounds = self.rounds + 1
    if self.rounds == ROUNDS then thread:Exit() else thread:Sleep(1) end
end

function main()
    local thread = Make_Thread()
    thread:Set_ProcessCall(this_script, 'Switcher', 'tick')
    thread:Set_SubData(0, '', '')
    thread:Start_Process(true)
    local frames = 0
    local done = wait_until(function()
        frames = frames + run_ui_frames(this_script, test_ui, 20)
        return Switcher.rounds == ROUNDS
    end, 60000)
    check(done, 'the thread ran its rounds within the time-out: ' .. Switcher.rounds)
    -- The thread is gone before the run ends, so process exit never meets it mid-call.
    check(wait_until(function() return not pcall(thread.Get_SubResult, thread) end, 10000), 'the thread ended')
    check(frames > 0, 'frames ran meanwhile')
    check_eq(Switcher.misses, 0, 'every Model_Choice found its node')
    check_eq(choice:Get_Choice(), CALLS % 3 + 1, 'the last choice stays')
    check_eq(button:Get_UIModel():GetShow(), 1, 'the last call showed the button')
    print(string.format('stress: %d rounds of %d calls each, %d frames', Switcher.rounds, 2 * CALLS, frames))
end
