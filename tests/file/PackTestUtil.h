// Helpers of the pack tests: log capture and fixture files.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kstest {

// Collects the engine's log lines (the logger prints to standard output).
class LogCapture {
public:
    LogCapture() { testing::internal::CaptureStdout(); }
    ~LogCapture()
    {
        if (!m_Taken)
            testing::internal::GetCapturedStdout();
    }
    std::string Take()
    {
        m_Taken = true;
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
