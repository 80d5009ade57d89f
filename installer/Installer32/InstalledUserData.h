// The user-data file of an earlier install, found through its uninstall entry.
#pragma once

namespace ks::ui {
class KS_UserData;
}

namespace ks::win32 {

// Loads "<Launcher>\dorva_data.dat", where Launcher is the string value of that name in the
// uninstall entry `appName`. False, with nothing loaded, when the entry or the value is missing
// or empty.
bool LoadInstalledUserData(ks::ui::KS_UserData* userData, const char* appName = "DORVA Launcher");

}  // namespace ks::win32
