// Collects the engine's log lines: output on, to the standard output, while it lives.
#pragma once
#include "base/Logger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kstest {

class LogCapture {
public:
    LogCapture()
    {
        ks::base::Logger::Create();
        ks::base::Logger::GetInstance()->SetOutput(1);
        testing::internal::CaptureStdout();
    }
    ~LogCapture() { Take(); }
    // The lines logged so far; capturing ends with the first call.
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

}  // namespace kstest
