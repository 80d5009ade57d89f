// Helpers of the pack tests: log capture and fixture files.
#pragma once
#include "base/Logger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kstest {

// Collects the engine's log lines: output on, to the standard output, while it lives.
class LogCapture {
public:
    LogCapture()
    {
        ks::base::Logger::Create();
        ks::base::Logger::GetInstance()->SetOutput(1);
        testing::internal::CaptureStdout();
    }
    ~LogCapture() { Take(); }
    std::string Take()
    {
        if (m_Taken)
            return std::string();
        m_Taken = true;
        std::fflush(stdout);
        ks::base::Logger::GetInstance()->SetOutput(0);
        return testing::internal::GetCapturedStdout();
    }

private:
    bool m_Taken = false;
};

inline std::vector<uint8_t> ReadAll(const std::string& file)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

}  // namespace kstest
