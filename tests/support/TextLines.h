// Expected texts of the JSON writer, written as lines.
#pragma once
#include <initializer_list>
#include <string>

namespace kstest {

// Lines joined the way the writer ends them: CR LF, none after the last.
inline std::string Lines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines) {
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    return text;
}

}  // namespace kstest
