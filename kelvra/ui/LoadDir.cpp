// Load directory: one text and its in-use flag, set by the window's UI start and by scripts.
#include "ui/LoadDir.h"

#include <string>

namespace ks::ui {

namespace {

std::string s_LoadDir;
bool s_InUse = false;

}  // namespace

void Set_Load_Dir(const char* directory)
{
    if (!directory) {
        s_LoadDir.clear();
        s_InUse = false;
        return;
    }
    s_LoadDir = directory;
    // An empty text stays empty: a lone "/" would send every name to the drive's root.
    if (!s_LoadDir.empty() && s_LoadDir.back() != '/' && s_LoadDir.back() != '\\')
        s_LoadDir += '/';
    s_InUse = true;
}

const char* Get_Load_Dir() { return s_LoadDir.c_str(); }

bool Is_Load_Dir() { return s_InUse; }

}  // namespace ks::ui
