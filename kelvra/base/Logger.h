// The engine's one log sink: builds "context] [function] message\n" lines under one lock.
#pragma once
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>

namespace ks::base {

// Console the logger writes to with WriteConsoleA; without one, lines go to the standard output.
struct KSS_LogConsole {
    void* m_Handle;  // console output HANDLE
};

class Logger {
public:
    static constexpr int32_t LINE_SIZE = 10240;
    static constexpr int32_t MAX_FORMAT = 5120;

    enum FileMode : int32_t {
        FILE_NONE = 0,
        FILE_PER_RUN = 1,      // "log-<stamp>.txt", a new file every run
        FILE_DATA = 2,         // "log_data.txt"
        FILE_DATA_MASKED = 3,  // "log_data.txt", every byte b stored as 256 - b, 128 bytes per line
    };

    // Creates the lock and the logger once (output off, no file) and publishes it.
    // baseDirectory is the program's folder; null finds it from the module's path.
    static Logger* Create(const char* baseDirectory = nullptr);
    static Logger* GetInstance();

    // One line: context "] " "[" function "] " message LF. The format's first character
    // picks the level: '#' 3, '!' 1, '*' 2, else 0. Formats over 5,120 characters are dropped.
    static void Report(const char* context, const char* function, const char* format, ...);
    // After a script error: copies "log_data.txt" of the program's folder into its "Log"
    // folder under a time-stamped name, as an MKZ container when that is smaller. Defined
    // in the file module, which has the readers and writers it needs.
    static void ArchiveLog();

    void Init(const char* baseDirectory);
    // Creates or empties the log file of the current file mode.
    void OpenFile();
    void Output(const char* line, int32_t length);
    void SetConsoleColour(int32_t level);

    void SetOutput(int32_t on);
    // Switches file output and opens (truncates) the matching file.
    void SetFileMode(int32_t mode);
    // A console record to write to, or null for the standard output. The logger keeps the pointer.
    void SetConsole(KSS_LogConsole* console);

    int32_t GetColourLevel() const { return m_ColourLevel; }
    const std::string& GetLogFilePath() const { return m_LogFilePath; }
    const std::string& GetBaseDirectory() const { return m_BaseDir; }

private:
    Logger(char* line);
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void Emit(const char* context, const char* function, const char* format, va_list args);

    char* m_Line;
    std::atomic<int32_t> m_Output;  // read by Report before it takes the lock
    int32_t m_ColourLevel;
    KSS_LogConsole* m_Console;
    std::string m_LogFilePath;
    std::string m_BaseDir;
    std::atomic<int32_t> m_FileMode;
};

}  // namespace ks::base
