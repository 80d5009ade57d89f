// The budget of one scene load.
#include "ui/SceneBudget.h"

#include "base/Logger.h"

namespace ks::ui {

namespace {

struct Running {
    int32_t m_Depth = 0;
    int64_t m_Left = 0;
    bool m_Reported = false;
};

thread_local Running t_Load;

}  // namespace

SceneBudget::SceneBudget()
{
    if (t_Load.m_Depth++ == 0) {
        t_Load.m_Left = kLimit;
        t_Load.m_Reported = false;
    }
}

SceneBudget::~SceneBudget() { --t_Load.m_Depth; }

bool SceneBudget::Take(int64_t n, const char* function)
{
    if (t_Load.m_Depth == 0)
        return true;
    if (n <= t_Load.m_Left) {
        t_Load.m_Left -= n;
        return true;
    }
    if (!t_Load.m_Reported) {
        t_Load.m_Reported = true;
        ks::base::Logger::Report(nullptr, function, "# Load_File : %d built : nothing more in this load",
                                 static_cast<int32_t>(kLimit));
    }
    return false;
}

}  // namespace ks::ui
