// The JSON texts that cost a tree the most per byte of text: for the memory test and the
// tree-bytes tool.
#pragma once
#include "file/KS_Json.h"

#include <functional>
#include <string>
#include <vector>

namespace ks::test {

// Items from `item(i)` joined by commas inside `open` and `close` until the text has `bytes`.
inline std::string Repeated(const char* open, const char* close, size_t bytes,
                            const std::function<std::string(int)>& item)
{
    std::string text = open;
    for (int i = 0; text.size() < bytes; ++i) {
        if (i)
            text += ',';
        text += item(i);
    }
    return text + close;
}

// A short name for each number, no two alike: letters and digits.
inline std::string ShortName(int i)
{
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name;
    do {
        name += kDigits[i % 62];
        i /= 62;
    } while (i);
    return name;
}

struct JsonShape {
    const char* m_Name;
    std::string m_Text;
};

inline std::vector<JsonShape> CostliestJsonShapes(size_t bytes)
{
    const int deep = ks::file::KS_Json::kMaxDepth - 1;  // inside a list root
    return {
        {"list of numbers", Repeated("[", "]", bytes, [](int) { return std::string("1"); })},
        {"list of {}", Repeated("[", "]", bytes, [](int) { return std::string("{}"); })},
        {"list of []", Repeated("[", "]", bytes, [](int) { return std::string("[]"); })},
        {"lists nested 255 deep",
         Repeated("[", "]", bytes, [&](int) { return std::string(deep, '[') + std::string(deep, ']'); })},
        {"many short keys", Repeated("{", "}", bytes, [](int i) { return '"' + ShortName(i) + "\":1"; })},
        {"list of one-member objects", Repeated("[", "]", bytes, [](int) { return std::string("{\"a\":1}"); })},
        {"a list reopened by its key", Repeated("{", "}", bytes, [](int) { return std::string("\"a\":[1]"); })},
        {"one key given again", Repeated("{", "}", bytes, [](int i) { return "\"a\":" + std::to_string(i); })},
    };
}

}  // namespace ks::test
