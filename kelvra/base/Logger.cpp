// Logger: line building under the log lock, console colours and the optional log file.
#include "base/Logger.h"

#include "base/K_Lock.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

namespace ks::base {

namespace {

// One past the highest level, so the first line always differs from m_ColourLevel and sets the
// colour; SetConsole resets it to this for the same reason.
constexpr int32_t kNoLevel = 4;
// Console attributes indexed by level 0 to 3, as LevelOf returns them.
const WORD kLevelAttributes[4] = {8, 0x2F, 0x1F, 0x4F};

K_Lock* g_LogLock = nullptr;
// Stored only after Init has run, with release order, so a Report that loads it with acquire sees
// the folder and file path already set.
std::atomic<Logger*> g_Logger{nullptr};

int32_t LevelOf(char first)
{
    switch (first) {
    case '#':
        return 3;
    case '!':
        return 1;
    case '*':
        return 2;
    default:
        return 0;
    }
}

std::string LocalStamp(const char* format)
{
    const time_t now = time(nullptr);
    const tm* local = localtime(&now);
    char text[64] = {};
    if (local)
        strftime(text, sizeof(text), format, local);
    return text;
}

// Fallback when the caller names no folder: the folder of the running module.
std::string ModuleDirectory()
{
    wchar_t wide[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, wide, MAX_PATH);
    // A result of MAX_PATH means the path was cut, so no folder is given rather than a wrong one.
    if (n == 0 || n >= MAX_PATH)
        return {};
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // The size counts the terminating 0, so 1 or less leaves nothing to convert.
    if (bytes <= 1)
        return {};
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, &narrow[0], bytes, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(bytes - 1));
    const size_t cut = narrow.find_last_of("\\/");
    // The folder without its trailing separator; a path with no separator gives an empty folder.
    return cut == std::string::npos ? std::string() : narrow.substr(0, cut);
}

class LogLockScope : public K_Lock::Scope {
public:
    LogLockScope() : K_Lock::Scope(g_LogLock) {}
};

// The lock and the line buffer, made together with the logger.
char* BuildLockAndLine()
{
    g_LogLock = new (std::nothrow) K_Lock();
    char* line = static_cast<char*>(malloc(Logger::LINE_SIZE));
    if (line)
        line[0] = '\0';
    return line;
}

}  // namespace

Logger::Logger(char* line)
    : m_Line(line), m_Output(0), m_ColourLevel(kNoLevel), m_Console(nullptr), m_FileMode(FILE_NONE)
{
}

Logger* Logger::Create(const char* baseDirectory)
{
    // The static makes the first call final: later calls return its result whatever folder they
    // pass, and a first call that failed leaves every later call with null.
    static Logger* const instance = [baseDirectory]() -> Logger* {
        char* line = BuildLockAndLine();
        Logger* logger = line ? new (std::nothrow) Logger(line) : nullptr;
        if (!logger)
            return nullptr;
        logger->Init(baseDirectory);
        g_Logger.store(logger, std::memory_order_release);
        logger->m_Output = 0;
        return logger;
    }();
    return instance;
}

Logger* Logger::GetInstance()
{
    return g_Logger.load(std::memory_order_acquire);
}

void Logger::Report(const char* context, const char* function, const char* format, ...)
{
    Logger* logger = g_Logger.load(std::memory_order_acquire);
    if (!logger || !format)
        return;
    // strnlen stops after MAX_FORMAT + 1 bytes, so a long format is measured without being read to
    // its end.
    if (strnlen(format, MAX_FORMAT + 1) > static_cast<size_t>(MAX_FORMAT))
        return;
    // Read before the lock, so a line that would reach neither console nor file costs no lock and
    // no formatting.
    if (logger->m_Output == 0 && logger->m_FileMode == FILE_NONE)
        return;
    va_list args;
    va_start(args, format);
    logger->Emit(context, function, format, args);
    va_end(args);
}

void Logger::Emit(const char* context, const char* function, const char* format, va_list args)
{
    LogLockScope lock;
    int32_t pos = 0;
    // The prefix must leave room for the line feed and the terminating 0.
    auto append = [this, &pos](const char* text, size_t n) {
        // Keeps the buffer's last two bytes for the line feed and the 0; a prefix that would need
        // them drops the whole line.
        if (static_cast<size_t>(pos) + n > static_cast<size_t>(LINE_SIZE - 2))
            return false;
        memcpy(m_Line + pos, text, n);
        pos += static_cast<int32_t>(n);
        return true;
    };
    if (context && *context) {
        if (!append(context, strlen(context)) || !append("] ", 2))
            return;
    }
    if (function && *function) {
        if (!append("[", 1) || !append(function, strlen(function)) || !append("] ", 2))
            return;
    }

    // An over-long message is cut so that its line feed and 0 still fit.
    const int32_t room = LINE_SIZE - pos - 1;
    // vsnprintf writes at most room - 1 characters and a 0: with a 20-byte prefix, room is 10219
    // and the message at most 10218, so the line feed lands at 10238 and the 0 at 10239, the last
    // byte.
    const int written = vsnprintf(m_Line + pos, static_cast<size_t>(room), format, args);
    // vsnprintf returns the length it would have needed, which can pass room; a negative result
    // counts as an empty message.
    const int32_t message = written < 0 ? 0 : std::min(written, room - 1);
    pos += message;
    m_Line[pos] = '\0';
    // An empty message gets no line feed; the prefix alone is still output.
    if (message > 0) {
        m_Line[pos++] = '\n';
        m_Line[pos] = '\0';
    }

    const int32_t level = LevelOf(format[0]);
    // The colour changes only when the level does, so a run of lines at one level makes one
    // console call.
    if (m_Console && level != m_ColourLevel) {
        SetConsoleColour(level);
        m_ColourLevel = level;
    }
    Output(m_Line, pos);
}

void Logger::Output(const char* line, int32_t length)
{
    if (m_Output) {
        if (m_Console) {
            HANDLE handle = static_cast<HANDLE>(m_Console->m_Handle);
            DWORD done = 0;
            if (handle && handle != INVALID_HANDLE_VALUE)
                WriteConsoleA(handle, line, static_cast<DWORD>(length), &done, nullptr);
        } else {
            // One block: MinGW's printf puts a character at a time, and on an unbuffered
            // stdout each is a write of its own.
            fwrite(line, 1, static_cast<size_t>(length), stdout);
        }
    }
    if (m_FileMode == FILE_NONE)
        return;

    // Masked lines are binary: a byte 0xF6 becomes 0x0A and must not gain a CR.
    FILE* file = fopen(m_LogFilePath.c_str(), m_FileMode == FILE_DATA_MASKED ? "a+b" : "a+");
    // The file is opened, appended to and closed for each line, so each line is flushed before
    // Output returns.
    if (!file)
        return;
    std::string fileLine = "[" + LocalStamp("%Y-%m-%d %X") + "] ";
    fileLine.append(line, static_cast<size_t>(length));
    if (m_FileMode == FILE_DATA_MASKED) {
        // Only the first 128 bytes of the stamped line are masked and written, through m_Line,
        // which overwrites the line just output.
        const size_t n = std::min<size_t>(fileLine.size(), 128);
        for (size_t i = 0; i < n; ++i)
            m_Line[i] = static_cast<char>(256 - static_cast<unsigned char>(fileLine[i]));
        m_Line[n] = '\0';
        fwrite(m_Line, 1, n, file);
    } else {
        fwrite(fileLine.data(), 1, fileLine.size(), file);
    }
    fclose(file);
}

void Logger::SetConsoleColour(int32_t level)
{
    if (!m_Console || level < 0 || level > 3)
        return;
    HANDLE handle = static_cast<HANDLE>(m_Console->m_Handle);
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return;
    SetConsoleTextAttribute(handle, kLevelAttributes[level]);
}

void Logger::Init(const char* baseDirectory)
{
    m_BaseDir = baseDirectory ? std::string(baseDirectory) : ModuleDirectory();
    OpenFile();
}

void Logger::OpenFile()
{
    // No file for FILE_NONE or below; the previous path is kept.
    if (m_FileMode <= FILE_NONE)
        return;
    std::string path = m_BaseDir;
    if (m_FileMode == FILE_PER_RUN)
        path += "\\log-" + LocalStamp("%Y%m%d-%H%M%S.txt");
    else
        path += "\\log_data.txt";
    std::replace(path.begin(), path.end(), '/', '\\');
    m_LogFilePath = path;
    // "w+" creates the file or empties an existing one; Output then appends to it.
    FILE* file = fopen(m_LogFilePath.c_str(), "w+");
    if (file)
        fclose(file);
}

void Logger::SetOutput(int32_t on)
{
    LogLockScope lock;
    m_Output = on ? 1 : 0;
}

void Logger::SetFileMode(int32_t mode)
{
    LogLockScope lock;
    m_FileMode = mode < 0 ? FILE_NONE : mode;
    OpenFile();
}

void Logger::SetConsole(KSS_LogConsole* console)
{
    LogLockScope lock;
    m_Console = console;
    // Forgetting the colour makes the next line set it on the new console.
    m_ColourLevel = kNoLevel;
}

}  // namespace ks::base
