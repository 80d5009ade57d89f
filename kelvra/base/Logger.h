// The engine's one logging call.
#pragma once

namespace ks::base {

class Logger {
public:
    // context: text before the function name (may be null); function: qualified name;
    // format: printf-style message.
    static void Report(const char* context, const char* function, const char* format, ...);
    // After a script error: copies "log_data.txt" of the program's folder into its "Log"
    // folder under a time-stamped name. Defined by the file module, which has the writers.
    static void ArchiveLog();
};

}  // namespace ks::base
