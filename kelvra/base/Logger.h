// The engine's one logging call.
#pragma once

namespace ks::base {

class Logger {
public:
    // context: text before the function name (may be null); function: qualified name;
    // format: printf-style message.
    static void Report(const char* context, const char* function, const char* format, ...);
};

}  // namespace ks::base
