// The GUI window: an engine window that hosts one UI context. It builds itself from a project
// file, starts its UI (GL context, script, events, scene) with a frame timer, runs frames (make
// the GL context current, resize, drain the event queue, update, draw, swap), routes Win32
// messages into the UI and into the virtual hooks that a derived window overrides, and offers
// edge sizing of a borderless window. Here too are the script natives that scripts see as
// KSL_GUI_Window (33 methods, most of them on K_Windows, and the nine globals, two of them the
// IME editor's).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "renderer/KS_FrameRecorder.h"
#include "win32/KW32_IME.h"
#include "win32/K_Windows.h"

namespace ks::math {
struct KSS_Vector2;
}  // namespace ks::math
namespace ks::script {
class CLuaTinkerWrapper;
}  // namespace ks::script
namespace ks::ui {
class KS_UIMain;
class KS_UIModelDraw;
}  // namespace ks::ui

namespace ks::win32 {

class KS_GUI_Window : public K_Windows {
public:
    static constexpr uint32_t kWindowStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER |
                                             WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    static constexpr int32_t kFrameInterval = 30;  // milliseconds between timer frames
    static constexpr int32_t kBorder = 6;          // width of the sizing zones

    // What the UI's script loading hands a new script context, after the script API.
    typedef void (*ScriptRegisterFunc)(ks::script::CLuaTinkerWrapper* wrapper);

    KS_GUI_Window();
    // Kills the timer, leaves the name map, gives the UI back; then the K_Windows destructor.
    ~KS_GUI_Window() override;

    // Hidden window of the project's class, title and view size, entered in the window map and
    // the name map; no UI yet. False (no window) for a null path, a project that does not load,
    // or a window that cannot be created.
    bool CreateFromProject(const char* path);
    // The UI of the project: GL context, script, events and scene, loaded from the project's
    // folder, then the frame timer. False when there is a UI already, or the UI or its project
    // cannot be made (then there is none).
    bool InitUI();
    // One frame step; false when refused (quitting, no GUI, or inside a frame already). Its
    // picture is drawn and presented only when it differs from the one presented last, or the
    // window asked for a repaint.
    bool Frame();
    // Messages from the shared window procedure; true when handled.
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Slots 7 to 21, the hooks a derived window overrides.
    virtual bool BeginFrame();
    virtual void UpdateChildren();
    virtual void OnRectChanged();
    virtual void OnDraw(uint64_t elapsed, int32_t width, int32_t height);
    virtual void OnPreDraw(uint64_t elapsed, ks::math::KSS_Vector2* screenSize);
    virtual bool OnLButtonDown(int32_t x, int32_t y);
    virtual bool OnLButtonUp(int32_t x, int32_t y);
    virtual bool OnRButtonDown(int32_t x, int32_t y);
    virtual bool OnRButtonUp(int32_t x, int32_t y);
    virtual bool OnMouseMove(int32_t x, int32_t y);
    virtual bool OnKeyDown(WPARAM key);
    virtual bool OnKeyUp(WPARAM key);
    // Pushes a GUI trigger (values 1 and gained) onto the UI's event table.
    virtual void OnFocus(bool gained);
    virtual bool OnUIEvent(int32_t a, int32_t b, int32_t c, int32_t d, ks::ui::KS_UIModelDraw* node, void* data,
                           ks::ui::KS_UIModelDraw* root);
    // Every message the handler does not route itself; true when handled.
    virtual bool DefaultMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // The GUI callback every UI installs for itself: the window of that name in the name map
    // gets OnUIEvent with the other values. Always true.
    static bool DispatchUIEvent(const char* name, int32_t a, int32_t b, int32_t c, int32_t d,
                                ks::ui::KS_UIModelDraw* node, void* data, ks::ui::KS_UIModelDraw* root);
    // The window entered in the name map under `name`, or null.
    static KS_GUI_Window* FindByName(const char* name);
    // The GUI window of the window map whose UI is `ui`, or null.
    static KS_GUI_Window* FindByUI(const ks::ui::KS_UIMain* ui);

    // The sizing zone of a client point: its hit code (HTTOPLEFT ... HTBOTTOM), or HTCLIENT in the
    // interior, and the cursor that goes with it.
    int32_t GetSizingZone(int32_t x, int32_t y, HCURSOR* cursor) const;

    // Toggles between SW_MAXIMIZE and SW_SHOWNORMAL.
    void GUI_Window_Max();
    // Toggles between the desktop work area and the rectangle saved before; true when it
    // maximised. Either way the next frame step sees a changed client rectangle.
    bool GUI_Window_WorkMax();
    // Mouse and keyboard reach the UI, and frames drain its event queue.
    void GUI_Active_Win(bool on) { m_InputActive = on; }
    // WM_TIMER runs frames.
    void GUI_Active_Time(bool on) { m_TimerFrames = on; }
    // Edge sizing of the borderless window.
    void Resizable(bool on) { m_Resizable = on; }
    ks::ui::KS_UIMain* Get_UIMain() const { return m_UI; }

    const std::string& GetProjectPath() const { return m_ProjectPath; }
    const std::string& GetWindowName() const { return m_WindowName; }
    int32_t GetMaximized() const { return m_Maximized; }
    const RECT& GetSavedRect() const { return m_SavedRect; }
    bool IsInputActive() const { return m_InputActive; }
    bool IsTimerFrames() const { return m_TimerFrames; }
    bool IsResizable() const { return m_Resizable; }
    bool IsInFrame() const { return m_InFrame; }
    int32_t GetTimerInterval() const { return m_TimerInterval; }
    UINT_PTR GetTimerID() const { return m_TimerID; }
    void SetScriptRegisterFunc(ScriptRegisterFunc func) { m_RegisterFunc = func; }

protected:
    // A frame unless one is running; what the message handlers run.
    void RequestFrame();

    std::string m_ProjectPath;
    std::string m_WindowName;  // key in the name map
    ks::ui::KS_UIMain* m_UI;   // one reference in KS_UIMainManager, or null
    bool m_InFrame;            // re-entry guard of the frame step
    int32_t m_TimerInterval;
    int32_t m_Maximized;
    uint64_t m_ElapsedTime;  // handed to the UI update; nothing changes it
    UINT_PTR m_TimerID;
    RECT m_SavedRect;  // the window rectangle before GUI_Window_WorkMax maximised it
    bool m_InputActive;
    bool m_TimerFrames;
    bool m_Resizable;
    int32_t m_Border;
    HCURSOR m_CursorArrow;
    HCURSOR m_CursorWE;
    HCURSOR m_CursorNS;
    HCURSOR m_CursorNESW;
    HCURSOR m_CursorNWSE;
    ScriptRegisterFunc m_RegisterFunc;
    std::vector<KS_GUI_Window*> m_Children;  // nothing in this program adds to it
    ks::renderer::KS_FrameRecorder m_Recorder;  // the UI frames' GL calls
    bool m_Repaint;  // the next frame presents: the screen lost or changed the window's pixels
    std::vector<LONG_PTR> m_ChildLayout;  // the child windows as the last frame found them

private:
    // The UI context's side of the start, the frame and the pointer (see the .cpp).
    void StartUIContext(const std::string& eventFile, const std::string& sceneFile);
    void RunUIFrame(int32_t width, int32_t height);
    void DrawUIFrame(int32_t width, int32_t height);
    // Whether child windows came, went, showed, hid or moved since the last frame.
    bool ChildLayoutChanged();
    void MakeUICurrent();
    void ClearUICurrent();
    ks::ui::KS_UIModelDraw* GetUIRoot() const;
    void UIPointerMove(int32_t x, int32_t y);
    void UIPointerDown(int32_t x, int32_t y);
    void UIPointerUp(int32_t x, int32_t y);
    void UIDoubleClick(int32_t x, int32_t y);
    void ReleaseUI();

    bool m_InNameMap;  // entered under m_WindowName
};

// Script globals of the window class (with Window_IME_Edit and Window_IME_Stop of KW32_IME.h).
// The first window of the window map whose title equals `title` byte for byte, when it is a GUI
// window; null otherwise.
KS_GUI_Window* Find_Window(const char* title);
// The user's language and region codes: the results of WinUtil_UserLanguage and
// WinUtil_UserCountry, whose buffers the next call of either rewrites.
const char* System_UserLanguage();
const char* System_UserCountry();
// The work folder of Win32File, and its change.
const char* System_Get_WorkDir();
bool System_Set_WorkDir(const char* directory);
// The UI's load directory (ui/LoadDir.h): set, and cleared with its in-use flag.
void System_Load_Dir(const char* directory);
void System_Load_Dir_Clear();

}  // namespace ks::win32
