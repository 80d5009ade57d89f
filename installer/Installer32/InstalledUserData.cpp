// Finding the installed user-data file from the uninstall entry.
#include "InstalledUserData.h"

#include <string>

#include "file/KS_UserData.h"
#include "win32/KS_Registry_Win32.h"

namespace ks::win32 {

bool LoadInstalledUserData(ks::ui::KS_UserData* userData, const char* appName)
{
    if (!userData || !appName)
        return false;
    KS_Registry_Win32 registry;
    // Create_Install opens the uninstall entry named appName and Read_Reg reads its values; if
    // either fails, false comes back before anything is loaded.
    if (!registry.Create_Install(appName) || !registry.Read_Reg())
        return false;
    const char* launcher = registry.Get_Value_DataString("Launcher");
    if (!launcher || !*launcher)
        return false;
    // True only means the path came from a non-empty Launcher value; the result of Load is not
    // looked at.
    userData->Load((std::string(launcher) + "\\dorva_data.dat").c_str());
    return true;
}

}  // namespace ks::win32
