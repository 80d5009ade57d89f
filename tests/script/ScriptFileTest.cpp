// Running script files in a context: byte-order mark, MKZ, the chunk name, and
// the reports of compile errors, top-level errors and error values.
#include "HostTestUtil.h"
#include "LogCapture.h"
#include "base/Logger.h"
#include "file/MkzContainer.h"
#include "base/K_MemoryManager.h"
#include "script/KS_ScriptManager.h"

#include <gtest/gtest.h>

#include <lauxlib.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace ks::script;
using host_test::Eval;

namespace {

class ScriptFile : public ::testing::Test {
protected:
    // Loads a file holding bytes; the report lines of the host go to `lines`.
    KS_Script* LoadFile(const std::string& name, const std::string& bytes, std::string* lines = nullptr)
    {
        const std::string path = folder.Write(name, bytes);
        // Only lines with these two tags are captured, and only while this Load runs.
        LogCapture log({"lua_tinker::", "CLuaTinkerWrapper::"});
        KS_Script* script = nullptr;
        const std::string captured = log.Run([&] { script = manager.Load(path.c_str(), nullptr); });
        if (lines)
            *lines = captured;
        loaded.push_back(script);
        return script;
    }

    void TearDown() override
    {
        // Contexts from LoadFile and those pushed into `loaded` by hand are all released here.
        for (KS_Script* script : loaded)
            manager.Release(script);
    }

    host_test::ScratchFolder folder;
    KS_ScriptManager manager;
    std::vector<KS_Script*> loaded;
};

TEST_F(ScriptFile, ByteOrderMarkIsSkipped)
{
    const std::string text = "value = #'abc' + 1";
    KS_Script* plain = LoadFile("plain.lua", text);
    // Both files give #'abc' + 1 = 4, whether or not the three mark bytes lead.
    KS_Script* marked = LoadFile("marked.lua", "\xEF\xBB\xBF" + text);
    EXPECT_EQ(plain->GetRunResult(), KS_ScriptRun::Completed);
    EXPECT_EQ(marked->GetRunResult(), KS_ScriptRun::Completed);
    EXPECT_EQ(Eval(plain, "return value"), "4");
    EXPECT_EQ(Eval(marked, "return value"), "4");
    // Only a whole mark is skipped: two of its bytes begin a name (bytes from 0xA1 are letters).
    KS_Script* half = LoadFile("half.lua", "\xEF\xBB" + text);
    // "\xEF\xBB" joins "value" into one name, which gets 4, while `value` itself stays nil, hence
    // "nil4".
    EXPECT_EQ(Eval(half, "return tostring(value) .. _G['\xEF\xBBvalue']"), "nil4");
}

TEST_F(ScriptFile, MkzScriptIsInflated)
{
    // The mark sits inside the packed text, so it must also be skipped after inflation. Two
    // hundred increments give 200.
    std::string text = "\xEF\xBB\xBFpacked = 0\n";
    for (int i = 0; i < 200; ++i)
        text += "packed = packed + 1 -- the same line again and again\n";
    uint8_t* block = nullptr;
    uint32_t used = 0, capacity = 0;
    ASSERT_TRUE(ks::file::CompressMKZ(reinterpret_cast<const uint8_t*>(text.data()),
                                      static_cast<uint32_t>(text.size()), block, used, capacity));
    const std::string container(reinterpret_cast<const char*>(block), used);
    // CompressMKZ's block comes from K_MemoryManager and goes back to it once copied into
    // `container`.
    ks::base::K_MemoryManager::GetInstance()->Free(block);

    // Only the bytes show that this .lua file is an MKZ container.
    KS_Script* script = LoadFile("packed.lua", container);
    EXPECT_EQ(script->GetRunResult(), KS_ScriptRun::Completed);
    EXPECT_EQ(Eval(script, "return packed"), "200");
}

TEST_F(ScriptFile, RuntimeErrorsCarryTheFullPathAndKeepWhatRan)
{
    std::string lines;
    KS_Script* script = LoadFile("top.lua", "before = 1\nerror('top level')\nafter = 2\n", &lines);
    const std::string full = host_test::FullPath(folder.File("top.lua"));
    // The report names the file by its full path with backslashes, followed by "(line): message".
    ASSERT_NE(full.find('\\'), std::string::npos);
    EXPECT_EQ(lines, "[lua_tinker::print_error] " + full + "(2): top level\n");
    EXPECT_EQ(script->GetRunResult(), KS_ScriptRun::RuntimeError);
    EXPECT_EQ(Eval(script, "return tostring(before) .. tostring(after)"), "1nil");
}

TEST_F(ScriptFile, ErrorValuesThatAreNoText)
{
    // Each error value that is not text gives its own first report line after the tag. A level of
    // 0, as in error(42, 0), adds no position to the message.
    const struct {
        const char* body;
        const char* report;  // after the tag, first line
    } cases[] = {
        {"error({})", "attempt to concatenate a table value"},
        {"error(setmetatable({}, {__concat = function() return {} end}))", "(error object is a table value)"},
        {"error(42, 0)", "42"},
        {"error(nil)", "attempt to concatenate a nil value"},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string lines;
        KS_Script* script = LoadFile("value" + std::to_string(n++) + ".lua", c.body, &lines);
        EXPECT_EQ(lines, std::string("[lua_tinker::print_error] ") + c.report + "\n") << c.body;
        EXPECT_EQ(script->GetRunResult(), KS_ScriptRun::RuntimeError);
    }
}

TEST_F(ScriptFile, OverLongErrorIsReportedCut)
{
    std::string lines;
    KS_Script* script = LoadFile("long.lua", "error(string.rep('x', 30000), 0)", &lines);
    EXPECT_EQ(script->GetRunResult(), KS_ScriptRun::RuntimeError);
    ASSERT_EQ(lines.rfind("[lua_tinker::print_error] xxx", 0), 0u);
    // 26 is the length of "[lua_tinker::print_error] ". Every byte from there on is 'x' except the
    // final newline, so the message is cut, not wrapped onto further lines.
    EXPECT_EQ(lines.find_first_not_of('x', 26), lines.size() - 1);
    EXPECT_LT(lines.size(), static_cast<size_t>(ks::base::Logger::LINE_SIZE));
    EXPECT_GT(lines.size(), 8000u);
    // The state carries on.
    EXPECT_EQ(Eval(script, "return 1 + 1"), "2");
}

// A syntax error gives one report (the chunk name, not the compiler's text) and
// one archive of the live log beside the program.
TEST_F(ScriptFile, SyntaxErrorReportsOnceAndArchivesTheLog)
{
    using ks::base::Logger;
    const std::string exe = host_test::ExeFolder();
    const std::string archive = exe + "/Log";
    // Cleared first so the test can expect exactly one archive.
    host_test::RemoveTree(archive);
    Logger* logger = Logger::GetInstance() ? Logger::GetInstance() : Logger::Create();
    const std::string previous = logger->GetBaseDirectory();
    // File logging goes to the program's folder. The former base directory is restored once
    // log_data.txt has been read.
    logger->Init(exe.c_str());
    logger->SetFileMode(Logger::FILE_DATA);

    const std::string path = folder.Write("broken.lua", "ran = true\nlocal x = = 1\n");
    KS_Script* script = manager.Load(path.c_str(), nullptr);
    loaded.push_back(script);

    logger->SetFileMode(Logger::FILE_NONE);
    std::string log;
    ASSERT_TRUE(host_test::ReadFile(exe + "/log_data.txt", log));
    logger->Init(previous.c_str());
    std::remove((exe + "/log_data.txt").c_str());

    EXPECT_EQ(script->GetRunResult(), KS_ScriptRun::CompileError);
    EXPECT_EQ(Eval(script, "return ran"), "nil");
    // Lines in the log file end in "\r\n", unlike the captured lines elsewhere in this file.
    const std::string report = "[lua_tinker::print_error] loadbuffer \"" + host_test::FullPath(path) +
                               "\", error: syntax error during pre-compilation.\r\n";
    ASSERT_NE(log.find(report), std::string::npos) << log;
    // The first and last report are at the same place, so there is only one.
    EXPECT_EQ(log.find("[lua_tinker::print_error]"), log.rfind("[lua_tinker::print_error]"));
    EXPECT_EQ(log.find("unexpected symbol"), std::string::npos);

    std::vector<std::string> archives;
    for (const auto& entry : std::filesystem::directory_iterator(archive))
        archives.push_back(entry.path().string());
    ASSERT_EQ(archives.size(), 1u);
    std::string stored;
    ASSERT_TRUE(host_test::ReadFile(archives[0], stored));
    const auto* bytes = reinterpret_cast<const uint8_t*>(stored.data());
    // The archive may be stored packed or plain; if packed, it is inflated before comparing.
    if (ks::file::IsMKZ(bytes, static_cast<uint32_t>(stored.size()))) {
        uint8_t* out = nullptr;
        uint32_t outSize = 0;
        const char* reason = nullptr;
        ASSERT_TRUE(ks::file::InflateMKZ(bytes, static_cast<uint32_t>(stored.size()), out, outSize, reason));
        stored.assign(reinterpret_cast<const char*>(out), outSize);
        ks::base::K_MemoryManager::GetInstance()->Free(out);
    }
    // The archive is the log as it stood after the report (reading it logs a line more).
    EXPECT_NE(stored.find(report), std::string::npos);
    // The archive is a prefix of the live log, which grew after the archive was written.
    EXPECT_EQ(log.rfind(stored, 0), 0u);
    host_test::RemoveTree(archive);
}

// Print writes one log line of its arguments' texts; nothing without arguments.
TEST_F(ScriptFile, PrintWritesOneLine)
{
    LogCapture log({"LUA_PrintLog"});
    std::string printed = log.Run([&] {
        const std::string path = folder.Write("print2.lua",
                                              "Print(1, nil, true)\nPrint()\nprint('')\nprint('100%', 2.5, "
                                              "setmetatable({}, {__tostring = function() return 'T' end}))\n");
        loaded.push_back(manager.Load(path.c_str(), nullptr));
    });
    EXPECT_EQ(printed, "[LUA_PrintLog] 1 nil true\n[LUA_PrintLog] 100% 2.5 T\n");
}

TEST_F(ScriptFile, ReservedCallsAreKeptNeverRunAndReleased)
{
    // Three calls are reserved with delays 0 and 10. None of them runs while the test runs, so
    // `ran` stays 0.
    KS_Script* script = LoadFile("reserve.lua",
                                 "ran = 0\nfunction f() ran = ran + 1 end\nT = {g = f}\n"
                                 "luaTinker:ReserveCallFunction(0, 'f')\n"
                                 "luaTinker:ReserveCallMemberFunction(10, 'T', 'g')\n"
                                 "luaTinker:ReserveCallFunction(10, 'f')\n");
    CLuaTinkerWrapper* wrapper = script->GetWrapper();
    EXPECT_EQ(wrapper->GetReservedCallCount(), 3u);
    EXPECT_EQ(Eval(script, "luaTinker:RemoveAllReservingCall() return ran"), "0");
    EXPECT_EQ(wrapper->GetReservedCallCount(), 0u);
    EXPECT_EQ(Eval(script, "luaTinker:ReserveCallFunction(5, 'f') return ran"), "0");
    EXPECT_EQ(wrapper->GetReservedCallCount(), 1u);
    // Close also drops the call reserved after RemoveAllReservingCall.
    wrapper->Close();
    EXPECT_EQ(wrapper->GetReservedCallCount(), 0u);
}

}  // namespace
