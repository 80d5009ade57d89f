/*
 * Tests the logger through its public controls, checking what Report writes to standard output, to
 * a log file or to a console screen buffer. SetUp turns output, file mode and console off and
 * points the logger at a scratch folder, and TearDown switches them off again. Settings made on
 * the instance from Create govern what the static Report does, so each test configures m_Logger
 * first, then reports, then reads the result back.
 */
#include "base/Logger.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using ks::base::KSS_LogConsole;
using ks::base::Logger;

namespace {

// Reads the file in binary mode so "\r\n" stays two bytes; a missing file gives an empty string
// because the stream never opens.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test starts with output off, no file and no console, logging into a folder of its own.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp makes gtest skip the test body, so tests never use a null
        // logger.
        m_Logger = Logger::Create();
        ASSERT_NE(m_Logger, nullptr);
        // The result is ignored because the folder may already exist from an earlier test.
        CreateDirectoryA("logger_files", nullptr);
        m_Logger->SetOutput(0);
        m_Logger->SetFileMode(Logger::FILE_NONE);
        m_Logger->SetConsole(nullptr);
        m_Logger->Init("logger_files");
        // Removes any data file left by an earlier test, so absence checks and exact-content reads
        // start from nothing.
        DeleteFileA("logger_files\\log_data.txt");
    }
    void TearDown() override
    {
        m_Logger->SetOutput(0);
        m_Logger->SetFileMode(Logger::FILE_NONE);
        // Clearing the console matters because tests pass the address of a local console record,
        // which is gone once the test returns.
        m_Logger->SetConsole(nullptr);
    }

    // What one Report wrote to the standard output.
    template <class... Args>
    std::string Captured(const char* context, const char* function, const char* format, Args... args)
    {
        // Flushing before capture keeps earlier buffered output out of the result, and flushing
        // after makes sure Report's own text is included.
        fflush(stdout);
        ::testing::internal::CaptureStdout();
        Logger::Report(context, function, format, args...);
        fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }

    Logger* m_Logger = nullptr;
};

// Prefix rules: the context is followed by "] " with no opening bracket, the function is wrapped
// in brackets, and a null or empty part is dropped. The line feed comes only when the formatted
// message is non-empty, as in "x%sz" with "y" giving "[F] xyz\n".
TEST_F(LoggerTest, LineForms)
{
    m_Logger->SetOutput(1);
    struct Case {
        const char* name;
        const char* context;
        const char* function;
        const char* format;
        const char* arg;
        std::string line;
    };
    const Case cases[] = {
        {"context and function", "Ctx", "ks::font::KS_FontManager::LoadFontSettingJSON",
         "# LoadFontSettingJSON() Failed. FT_Library is not Initialized.", nullptr,
         "Ctx] [ks::font::KS_FontManager::LoadFontSettingJSON] # LoadFontSettingJSON() Failed. "
         "FT_Library is not Initialized.\n"},
        {"empty context starts at [", "", "KSL_FileSystem::Log", "## LUA : %s", "hello",
         "[KSL_FileSystem::Log] ## LUA : hello\n"},
        {"null context", nullptr, "F", "x%sz", "y", "[F] xyz\n"},
        {"no function", "C", nullptr, "msg", nullptr, "C] msg\n"},
        {"empty function", "C", "", "msg", nullptr, "C] msg\n"},
        {"neither", nullptr, nullptr, "bare", nullptr, "bare\n"},
        {"empty message has no line feed", "C", "F", "", nullptr, "C] [F] "},
        {"message formatting to nothing", "C", "F", "%s", "", "C] [F] "},
        {"percent sign", nullptr, "F", "100%%", nullptr, "[F] 100%\n"},
    };
    // The argument is passed even when it is null and the format has no conversion; printf-style
    // formatting ignores extra arguments.
    for (const Case& c : cases)
        EXPECT_EQ(Captured(c.context, c.function, c.format, c.arg), c.line) << c.name;
}

TEST_F(LoggerTest, FormatLengthLimit)
{
    m_Logger->SetOutput(1);
    const std::string longest(Logger::MAX_FORMAT, 'a');
    EXPECT_EQ(Captured(nullptr, "F", longest.c_str()), "[F] " + longest + "\n");
    const std::string tooLong(Logger::MAX_FORMAT + 1, 'a');
    // One character past MAX_FORMAT drops the whole line rather than cutting it.
    EXPECT_EQ(Captured(nullptr, "F", tooLong.c_str()), "");
    // The limit is on the format, not on what it expands to.
    const std::string big(8000, 'b');
    // The whole 8000-byte expansion is kept, so LINE_SIZE minus the 6 bytes of prefix and ending
    // is at least 8000.
    EXPECT_EQ(Captured(nullptr, "F", "%s", big.c_str()), "[F] " + big + "\n");
    EXPECT_EQ(Captured(nullptr, "F", nullptr), "");
}

TEST_F(LoggerTest, OverLongMessageIsCutWithinTheBuffer)
{
    m_Logger->SetOutput(1);
    const std::string huge(20000, 'x');
    // "[F] " takes 4 bytes; the line feed and the terminating 0 take the last two.
    const std::string kept(Logger::LINE_SIZE - 4 - 2, 'x');
    EXPECT_EQ(Captured(nullptr, "F", "%s", huge.c_str()), "[F] " + kept + "\n");
    // A prefix that does not fit drops the line.
    EXPECT_EQ(Captured(huge.c_str(), "F", "msg"), "");
    // An over-long function name drops the line just as an over-long context does.
    EXPECT_EQ(Captured(nullptr, huge.c_str(), "msg"), "");
    // The buffer is fine afterwards.
    EXPECT_EQ(Captured("C", "F", "after"), "C] [F] after\n");
}

TEST_F(LoggerTest, SilentWhenOutputAndFileAreOff)
{
    EXPECT_EQ(Captured("C", "F", "# nothing"), "");
    // INVALID_FILE_ATTRIBUTES means the path does not exist, so FILE_NONE created no file.
    EXPECT_EQ(GetFileAttributesA("logger_files\\log_data.txt"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(LoggerTest, DataFileTakesStampedLines)
{
    // Output off: the line goes to the file only.
    m_Logger->SetFileMode(Logger::FILE_DATA);
    // The data file has a fixed name inside the folder given to Init.
    EXPECT_EQ(m_Logger->GetLogFilePath(), "logger_files\\log_data.txt");
    EXPECT_EQ(Captured("C", "F", "first %d", 1), "");
    Logger::Report(nullptr, "F", "second");
    const std::string text = ReadBytes("logger_files\\log_data.txt");
    // File lines end in "\r\n", while standard output lines end in "\n", and each file line starts
    // with a "[YYYY-MM-DD hh:mm:ss] " stamp.
    const std::regex form(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] C\] \[F\] first 1\r\n)"
                          R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[F\] second\r\n)");
    EXPECT_TRUE(std::regex_match(text, form)) << text;

    // Switching the mode on again empties the file.
    m_Logger->SetFileMode(Logger::FILE_DATA);
    EXPECT_EQ(ReadBytes("logger_files\\log_data.txt"), "");
}

TEST_F(LoggerTest, MaskedFileKeeps128TransformedBytes)
{
    m_Logger->SetFileMode(Logger::FILE_DATA_MASKED);
    // 0xF6 masks to a line feed, which must reach the file as one byte.
    const std::string message = "\xF6" + std::string(199, 'm');
    Logger::Report(nullptr, nullptr, "%s", message.c_str());
    const std::string stored = ReadBytes("logger_files\\log_data.txt");
    // The stamp plus a 200-byte message is well over 128 bytes, so the masked file keeps only the
    // first 128 and no line ending.
    ASSERT_EQ(stored.size(), 128u);
    std::string plain;
    for (char c : stored)
        plain.push_back(static_cast<char>(256 - static_cast<unsigned char>(c)));
    const std::regex form(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] )");
    std::smatch stamp;
    ASSERT_TRUE(std::regex_search(plain, stamp, form) && stamp.position(0) == 0) << plain;
    // The stamp is 22 bytes, so 128 - 22 = 106 message bytes follow it.
    EXPECT_EQ(plain.substr(stamp.length(0)), message.substr(0, 128 - stamp.length(0)));
}

TEST_F(LoggerTest, PerRunFileIsNamedByTheStartTime)
{
    m_Logger->SetFileMode(Logger::FILE_PER_RUN);
    const std::string path = m_Logger->GetLogFilePath();
    // The name is log-YYYYMMDD-HHMMSS.txt, and the file exists right after SetFileMode, before any
    // Report.
    EXPECT_TRUE(std::regex_match(path, std::regex(R"(logger_files\\log-\d{8}-\d{6}\.txt)"))) << path;
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    Logger::Report(nullptr, "F", "run");
    EXPECT_NE(ReadBytes(path).find("] [F] run\r\n"), std::string::npos);
    // File mode goes off before the delete, so later Reports do not target the removed file.
    m_Logger->SetFileMode(Logger::FILE_NONE);
    DeleteFileA(path.c_str());
}

TEST_F(LoggerTest, LinesFromManyThreadsStayWhole)
{
    m_Logger->SetFileMode(Logger::FILE_DATA);
    const int threads = 4, lines = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Only t is captured; lines is a const int initialised by a constant, so the lambda can
        // read it without a capture.
        workers.emplace_back([t] {
            for (int i = 0; i < lines; ++i)
                Logger::Report("T", "Worker", "thread %d line %d %s", t, i, "payload-payload-payload");
        });
    }
    for (std::thread& w : workers)
        w.join();
    const std::string text = ReadBytes("logger_files\\log_data.txt");
    // Each piece must match the whole pattern, so any interleaving of two threads' text would
    // fail. The "\r" stays because lines are split on "\n" only.
    const std::regex form(R"(\[[^\]]+\] T\] \[Worker\] thread \d line \d+ payload-payload-payload\r)");
    size_t count = 0, start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++count)
        EXPECT_TRUE(std::regex_match(text.substr(start, end - start), form)) << count;
    // 4 threads × 200 lines = 800, so no line was lost or merged.
    EXPECT_EQ(count, static_cast<size_t>(threads * lines));
}

// The format's first character picks the level; with a console record, lines stay off the
// standard output. An invalid console handle only skips the attribute call.
TEST_F(LoggerTest, LevelFromFirstCharacter)
{
    KSS_LogConsole console{INVALID_HANDLE_VALUE};
    m_Logger->SetOutput(1);
    m_Logger->SetConsole(&console);
    // Right after SetConsole the level reads 4, which is none of the levels 0 to 3 that lines
    // produce below.
    EXPECT_EQ(m_Logger->GetColourLevel(), 4);
    struct Case {
        const char* format;
        int32_t level;
    };
    // Only the first character counts, so "## LUA" is level 3 like "# error", and an empty format
    // is level 0.
    const Case cases[] = {{"# error", 3}, {"! warning", 1}, {"* note", 2}, {"plain", 0}, {"", 0}, {"## LUA", 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(Captured(nullptr, "F", c.format), "") << c.format;
        EXPECT_EQ(m_Logger->GetColourLevel(), c.level) << c.format;
    }
}

// The console colour follows the level, and is set only when the level changes.
TEST_F(LoggerTest, ConsoleColourPerLevel)
{
    auto makeScreen = [] {
        return CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    };
    HANDLE screen = makeScreen();
    // If no buffer can be made, the process detaches from its console, allocates a new one and
    // tries once more.
    if (screen == INVALID_HANDLE_VALUE && FreeConsole() && AllocConsole())
        screen = makeScreen();
    CONSOLE_SCREEN_BUFFER_INFO probe = {};
    // Reading the buffer info proves the handle works before any attribute is compared.
    if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &probe))
        GTEST_SKIP() << "no working console screen buffer (Wine without a console host rejects them)";
    KSS_LogConsole console{screen};
    m_Logger->SetOutput(1);
    m_Logger->SetConsole(&console);

    auto attribute = [screen] {
        CONSOLE_SCREEN_BUFFER_INFO info = {};
        GetConsoleScreenBufferInfo(screen, &info);
        return info.wAttributes;
    };
    struct Case {
        const char* format;
        WORD attribute;
    };
    const Case cases[] = {{"# error", 0x4F}, {"! warning", 0x2F}, {"* note", 0x1F}, {"plain", 8}};
    for (const Case& c : cases) {
        Logger::Report(nullptr, "F", c.format);
        EXPECT_EQ(attribute(), c.attribute) << c.format;
    }

    // A second line of the same level leaves the attribute alone.
    Logger::Report(nullptr, "F", "# first");
    // The attribute is reset by hand between two lines of the same level; if Report set it again,
    // the check would see the error attribute instead.
    SetConsoleTextAttribute(screen, 0x07);
    Logger::Report(nullptr, "F", "# second");
    EXPECT_EQ(attribute(), 0x07);

    // The text itself went to the console.
    char row[32] = {};
    DWORD read = 0;
    // Reads 11 characters from the top-left cell, where the first report, "[F] # error", was
    // written.
    ReadConsoleOutputCharacterA(screen, row, 11, COORD{0, 0}, &read);
    EXPECT_EQ(std::string(row, read), "[F] # error");

    // Detaching before the handle closes leaves the logger holding neither the closed handle nor
    // the address of the local record.
    m_Logger->SetConsole(nullptr);
    CloseHandle(screen);
}

}  // namespace
