// The log lines of the binding layer ("[lua_tinker::...]") that one action writes,
// read back from the logger's file without their time stamps.
#pragma once

#include "base/Logger.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

class LogCapture {
public:
    LogCapture()
    {
        using ks::base::Logger;
        m_Logger = Logger::GetInstance() ? Logger::GetInstance() : Logger::Create(Folder().c_str());
    }

    // Lines of the layer, each ended by "\n"; other modules' lines are left out.
    std::string Run(const std::function<void()>& action)
    {
        using ks::base::Logger;
        m_Logger->SetFileMode(Logger::FILE_DATA);
        action();
        m_Logger->SetFileMode(Logger::FILE_NONE);
        std::ifstream in(m_Logger->GetLogFilePath(), std::ios::binary);
        std::string lines, line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const size_t tag = line.find("] [lua_tinker::");
            if (tag != std::string::npos)
                lines += line.substr(tag + 2) + "\n";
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

    ks::base::Logger* m_Logger;
};
