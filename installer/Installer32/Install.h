// The installer window: the program's one window, built from the embedded project. Before its UI
// starts it hands the scripts their start values as temporary user data; then it centres
// itself, draws its first frame directly and lets the script show it. Pointer events and redraw
// messages run frames, focus reaches the script, and WM_USER is the message through which other
// threads wake the window and the uninstall page asks for uninstall or repair.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "Program.h"
#include "ui/KS_GUI_Window.h"

namespace ks::ui {
class KS_UserData;
}  // namespace ks::ui

namespace ks::win32 {

class Install : public KS_GUI_Window {
public:
    static constexpr char kTitle[] = "DORVA Launcher Install";
    static constexpr char kProjectFile[] = "main_install.kpj";

    // The window: the one made before, else a window titled kTitle in the window map, else a
    // new one from "<program folder>/main_install.kpj". Null when the project cannot make one.
    static Install* GetInstance();
    // The instance as it stands; makes nothing.
    static Install* PeekInstance() { return s_Instance; }

    Install() = default;
    // Clears the instance.
    ~Install() override;

    // The start values, the UI, centring, the IME editor, an opaque window and the first frame,
    // whose script shows the window. False when the UI did not come up (it failed to start, has
    // no scene, or its main script stopped before its end): the program then ends.
    bool Start(int32_t mode, bool otherInstance);

    // A frame on every pointer event.
    bool OnLButtonDown(int32_t x, int32_t y) override { return OnMouse(x, y); }
    bool OnLButtonUp(int32_t x, int32_t y) override { return OnMouse(x, y); }
    bool OnRButtonDown(int32_t x, int32_t y) override { return OnMouse(x, y); }
    bool OnRButtonUp(int32_t x, int32_t y) override { return OnMouse(x, y); }
    bool OnMouseMove(int32_t x, int32_t y) override { return OnMouse(x, y); }
    bool DefaultMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Moves the window to the middle of the primary screen (a screen narrower than the window
    // gives a negative position).
    void CenterOnScreen();
    // Alpha 0 through a layered style that is removed again: the window ends as an ordinary
    // opaque one.
    void MakeOpaque();

private:
    bool OnMouse(int32_t x, int32_t y);
    // The UI came up whole: a scene root, and the main script ran to its end.
    bool IsUIUp() const;
    // main_install.<function> (table, a, b) under the script lock.
    void CallScript(const char* function, int32_t a, int32_t b);
    // The UI's pointer state back to released at (0, 0); the tree's states stay.
    void ResetPointer();

    static Install* s_Instance;
};

// The temporary user data the scripts start from: "IsUninstall", "Overlap EXE", "URL TYPE", and
// outside mode 2 the drives with the default folder; in mode 2 the installed user data of the
// entry `appName`, loaded first (a load drops what the document held).
void WriteStartValues(ks::ui::KS_UserData& data, int32_t mode, bool otherInstance, const char* appName = kAppName);

// Where ScanDiskDrives learns the drives and their free space; tests stand in for the system.
struct KSS_DiskDriveSource {
    DWORD (*m_LogicalDrives)();
    uint64_t (*m_FreeBytes)(const std::string& root);  // bytes free to the caller, 0 on failure
};
// Null restores the system's.
void SetDiskDriveSource(const KSS_DiskDriveSource* source);
// "DiskDrives Count", "DiskDrives Name n" and "DiskDrives Size n" (millions of bytes free, n from
// 1), and "Default Install Dir": the first root with more than 300 million bytes free, else
// "C:\". No drives: the count 0 alone. Empty drives raise no system box.
void ScanDiskDrives(ks::ui::KS_UserData& data);

}  // namespace ks::win32
