// The log lines that one action writes under the given function tags (by default
// the binding layer's, "[lua_tinker::...]"), read back from the logger's file
// without their time stamps.
#pragma once

#include "base/Logger.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

class LogCapture {
public:
    explicit LogCapture(std::vector<std::string> tags = {"lua_tinker::"}) : m_Tags(std::move(tags))
    {
        using ks::base::Logger;
        m_Logger = Logger::GetInstance() ? Logger::GetInstance() : Logger::Create(Folder().c_str());
    }

    // Lines of the layer, each ended by "\n"; other modules' lines are left out.
    // With whole, a message's own further lines (a stack dump) follow its first.
    std::string Run(const std::function<void()>& action, bool whole = false)
    {
        using ks::base::Logger;
        m_Logger->SetFileMode(Logger::FILE_DATA);
        action();
        m_Logger->SetFileMode(Logger::FILE_NONE);
        std::ifstream in(m_Logger->GetLogFilePath(), std::ios::binary);
        std::string lines, line;
        bool taken = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Every logged line starts with its time stamp, "[2...".
            const bool continuation =
                line.size() < 2 || line[0] != '[' || !isdigit(static_cast<unsigned char>(line[1]));
            if (continuation) {
                if (whole && taken)
                    lines += line + "\n";
                continue;
            }
            taken = false;
            for (const std::string& tag : m_Tags) {
                const size_t at = line.find("] [" + tag);
                if (at != std::string::npos) {
                    lines += line.substr(at + 2) + "\n";
                    taken = true;
                    break;
                }
            }
        }
        return lines;
    }

private:
    // The logger keeps its folder for the whole run; it goes when the run ends.
    struct TempFolder {
        TempFolder()
        {
            char temp[MAX_PATH] = {};
            GetTempPathA(MAX_PATH, temp);
            path = std::string(temp) + "kelvra-script-log-" + std::to_string(GetCurrentProcessId());
            std::filesystem::create_directories(path);
        }
        ~TempFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::string path;
    };

    static const std::string& Folder()
    {
        static TempFolder folder;
        return folder.path;
    }

    std::vector<std::string> m_Tags;
    ks::base::Logger* m_Logger;
};
