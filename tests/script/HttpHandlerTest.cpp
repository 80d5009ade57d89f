// The script completion handler on its own, called as the HTTP client's threads call it: the
// script function by Use_Type, received chunks byte for byte, and the requester's way back to
// its pool whether or not a script was called.
#include "HostTestUtil.h"
#include "net/KS_HttpRequester.h"
#include "net/KS_HttpRequesterManager.h"
#include "script/KSL_HttpCompleteEventHandler.h"
#include "script/KS_ScriptManager.h"
#include "script/LuaTinker.h"

#include <gtest/gtest.h>

#include <string>

using namespace ks::script;
using host_test::Eval;
using ks::net::HttpRequesterState;
using ks::net::KS_HttpRequester;
using ks::net::KS_HttpRequesterManager;

namespace {

// T.done logs "done" and its argument count, then the handler's event id when a third argument
// comes, and '!' on a non-zero status. T.chunk takes its last two arguments as data and length and
// writes each NUL as '0', so a, NUL, b, NUL logs as "chunk4:4/4:a0b0".
const char kScript[] = R"(log = ''
T = {}
function T.done(...)
    local self, requester, handler = ...
    log = log .. 'done' .. select('#', ...)
    if handler then log = log .. ':' .. handler:Get_Event_ID() end
    if requester:GetHttpStatusCode() ~= 0 then log = log .. '!' end
end
function T.chunk(...)
    local n = select('#', ...)
    local data, length = select(n - 1, ...)
    log = log .. 'chunk' .. n .. ':' .. #data .. '/' .. length .. ':' .. data:gsub('%z', '0')
end
)";

// Reads the pool's live list under its lock, since the client's threads also change it.
size_t LiveRequesters()
{
    KS_HttpRequesterManager* pool = ks::net::Get_HttpRequesterManager();
    pool->LockPool();
    const size_t live = pool->m_Live.size();
    pool->UnlockPool();
    return live;
}

class HttpHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        script = manager.Load(folder.Write("handler.lua", kScript).c_str(), nullptr);
        ASSERT_EQ(script->GetRunResult(), KS_ScriptRun::Completed);
        // The baseline is taken after the context loads; each test expects the count back at it
        // once its requesters have completed.
        idle = LiveRequesters();
    }
    void TearDown() override
    {
        if (script)
            manager.Release(script);
    }

    // A requester that the response thread is completing, with a handler calling T.done.
    KS_HttpRequester* Completing(KSL_HttpCompleteEventHandler** made, int useType = 0)
    {
        KS_HttpRequester* requester = ks::net::Get_HttpRequesterManager()->New();
        EXPECT_TRUE(requester->Create());
        KSL_HttpCompleteEventHandler* handler = KSL_HttpCompleteEventHandler::New();
        // The handler calls T.done in this context; useType decides how many arguments it passes.
        handler->Set_CompleteCall(script, "T", "done");
        handler->Set_Use_Info(useType, "evt", nullptr, nullptr);
        requester->SetCompleteEventHandler(handler);
        // Marks the requester as the response thread does before it calls OnComplete.
        requester->SetState(HttpRequesterState::Completing);
        *made = handler;
        return requester;
    }

    host_test::ScratchFolder folder;
    KS_ScriptManager manager;
    KS_Script* script = nullptr;
    size_t idle = 0;
};

TEST_F(HttpHandler, CompletionArgumentsFollowUseType)
{
    KSL_HttpCompleteEventHandler* handler;
    KS_HttpRequester* requester = Completing(&handler, 0);
    // A null requester calls nothing and leaves the made requester live, hence idle + 1.
    handler->OnComplete(nullptr);
    EXPECT_EQ(Eval(script, "return log"), "") << "a null requester: nothing at all";
    EXPECT_EQ(LiveRequesters(), idle + 1);

    handler->OnComplete(requester);
    // Use type 0 passes two arguments, so the log reads "done2", with no '!' because the status is
    // 0.
    EXPECT_EQ(Eval(script, "return log"), "done2");
    EXPECT_EQ(LiveRequesters(), idle) << "the requester went back to its pool";

    requester = Completing(&handler, 1);
    handler->OnComplete(requester);
    // Use type 1 adds the handler as a third argument, and its event id "evt" is appended.
    EXPECT_EQ(Eval(script, "return log"), "done2done3:evt");
    EXPECT_EQ(LiveRequesters(), idle);
}

TEST_F(HttpHandler, RequesterGoesBackWithoutAScriptCall)
{
    // No Set_CompleteCall.
    KS_HttpRequester* requester = ks::net::Get_HttpRequesterManager()->New();
    requester->Create();
    KSL_HttpCompleteEventHandler* handler = KSL_HttpCompleteEventHandler::New();
    requester->SetCompleteEventHandler(handler);
    requester->SetState(HttpRequesterState::Completing);
    // With no complete call set, the requester still returns to the pool.
    handler->OnComplete(requester);
    EXPECT_EQ(LiveRequesters(), idle);

    // A table the script does not have: reported, and the requester still goes back.
    requester = Completing(&handler);
    // Replaces the call that Completing set with one naming a table the script lacks, so T.done is
    // not reached and log stays empty.
    handler->Set_CompleteCall(script, "NoSuchTable", "done");
    handler->OnComplete(requester);
    EXPECT_EQ(LiveRequesters(), idle);
    EXPECT_EQ(Eval(script, "return log"), "");

    // A script context that has closed is skipped.
    requester = Completing(&handler);
    manager.Release(script);
    // Cleared so that TearDown does not release the context again.
    script = nullptr;
    handler->OnComplete(requester);
    EXPECT_EQ(LiveRequesters(), idle);
}

TEST_F(HttpHandler, ChunksArriveWholeOnlyWhenAsked)
{
    KSL_HttpCompleteEventHandler* handler;
    KS_HttpRequester* requester = Completing(&handler);
    const char bytes[] = {'a', '\0', 'b', '\0'};
    // Before Set_ReceiveCall no chunk is delivered.
    handler->OnReceive(requester, bytes, sizeof(bytes));
    EXPECT_EQ(Eval(script, "return log"), "") << "no Set_ReceiveCall";

    handler->Set_ReceiveCall("T", "chunk");
    handler->OnReceive(requester, bytes, sizeof(bytes));
    // A zero length delivers an empty string and 0, logged as "chunk4:0/0:"; the null requester on
    // the next line delivers nothing, so the log gains no third entry.
    handler->OnReceive(requester, bytes, 0);
    handler->OnReceive(nullptr, bytes, sizeof(bytes));
    EXPECT_EQ(Eval(script, "return log"), "chunk4:4/4:a0b0chunk4:0/0:");
    handler->Set_Use_Info(1, "evt", "", "");
    // Use type 1 adds one argument, so five arrive, and only the first byte, "a", is delivered.
    handler->OnReceive(requester, bytes, 1);
    EXPECT_EQ(Eval(script, "return log"), "chunk4:4/4:a0b0chunk4:0/0:chunk5:1/1:a");

    // Completes the requester so that it leaves the live list before TearDown.
    handler->OnComplete(requester);
    EXPECT_EQ(LiveRequesters(), idle);
}

TEST_F(HttpHandler, TextsAndInit)
{
    // A handler attached to no requester, released by the test itself at its end.
    KSL_HttpCompleteEventHandler* handler = KSL_HttpCompleteEventHandler::New();
    EXPECT_STREQ(handler->GetClassName(), "KSL_HttpCompleteEventHandler");
    handler->Set_Use_Info(3, "id", "one", "two");
    EXPECT_EQ(handler->Get_Use_Type(), 3);
    EXPECT_STREQ(handler->Get_Event_ID(), "id");
    EXPECT_STREQ(handler->Get_Data_1(), "one");
    EXPECT_STREQ(handler->Get_Data_2(), "two");
    handler->Set_Use_Info(1, nullptr, nullptr, "kept");
    // A null text empties its field, while the later text is still stored.
    EXPECT_STREQ(handler->Get_Event_ID(), "") << "a null text empties its field";
    EXPECT_STREQ(handler->Get_Data_2(), "kept");
    // Init resets the use type to 0 and the texts to empty.
    handler->Init();
    EXPECT_EQ(handler->Get_Use_Type(), 0);
    EXPECT_STREQ(handler->Get_Data_2(), "");
    handler->Release();
}

}  // namespace
