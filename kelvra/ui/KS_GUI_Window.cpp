// GUI window: building from a project, the UI's start, the frame step, message routing, edge
// sizing, the name map, the maximise toggles and the window class's script globals.
#include "ui/KS_GUI_Window.h"

#include <windowsx.h>

#include <algorithm>
#include <map>
#include <string>

#include "math/KSS_Matrix4.h"
#include "renderer/KSS_GLTable.h"
#include "renderer/KS_Screen.h"
#include "ui/KS_Project.h"
#include "ui/KS_ProjectManager.h"
#include "ui/KS_UIEvent.h"
#include "ui/KS_UIMain.h"
#include "ui/KS_UIMainManager.h"
#include "ui/LoadDir.h"
#include "win32/Win32File.h"
#include "win32/WinUtil.h"

namespace ks::win32 {

namespace {

// The frame timer's id: a window timer of id 0 could not be told apart from a failed SetTimer.
constexpr UINT_PTR kFrameTimerID = 1;

// Window name -> window, in byte order of the names (main thread only).
std::map<std::string, KS_GUI_Window*>& NameMap()
{
    static std::map<std::string, KS_GUI_Window*> map;
    return map;
}

// What the window takes from its project.
struct ProjectWindow {
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    std::string m_ClassName;
    std::string m_WindowName;
    int32_t m_Icon = 0;
    int32_t m_SmallIcon = 0;
};

// The project at path becomes the UI's (the one it held goes back to the project pool); false
// when it does not load, and the UI then has none.
bool LoadUIProject(ks::ui::KS_UIMain* ui, const char* path)
{
    ks::ui::KS_ProjectManager* projects = ks::ui::Get_ProjectManager();
    if (!projects)
        return false;
    if (ui->m_Project)
        projects->Release(ui->m_Project);
    ui->m_Project = projects->Load(path);
    return ui->m_Project != nullptr;
}

// Loads the project into a UI taken from the pool for the purpose and reads the window's values
// from it; the UI goes back either way. False when the project does not load.
bool ReadProjectWindow(const char* path, ProjectWindow& out)
{
    ks::ui::KS_UIMainManager* manager = ks::ui::Get_UIMainManager();
    ks::ui::KS_UIMain* ui = manager ? manager->New() : nullptr;
    if (!ui)
        return false;
    const bool loaded = LoadUIProject(ui, path);
    if (loaded) {
        const ks::ui::KS_Project& project = *ui->m_Project;
        out.m_Width = project.GetViewSize_W();
        out.m_Height = project.GetViewSize_H();
        out.m_ClassName = project.Get_Win_Class().value_or("");
        out.m_WindowName = project.Get_Win_Name().value_or("");
        out.m_Icon = project.Get_Win_Icon();
        out.m_SmallIcon = project.Get_Win_Icon_Small();
    }
    // The pool's reset gives the project back.
    manager->Release(ui);
    return loaded;
}

}  // namespace

KS_GUI_Window::KS_GUI_Window()
    : m_UI(nullptr),
      m_InFrame(false),
      m_TimerInterval(0),
      m_Maximized(0),
      m_ElapsedTime(0),
      m_TimerID(0),
      m_SavedRect{0, 0, 0, 0},
      m_InputActive(true),
      m_TimerFrames(true),
      m_Resizable(false),
      m_Border(kBorder),
      m_CursorArrow(LoadCursor(nullptr, IDC_ARROW)),
      m_CursorWE(LoadCursor(nullptr, IDC_SIZEWE)),
      m_CursorNS(LoadCursor(nullptr, IDC_SIZENS)),
      m_CursorNESW(LoadCursor(nullptr, IDC_SIZENESW)),
      m_CursorNWSE(LoadCursor(nullptr, IDC_SIZENWSE)),
      m_RegisterFunc(nullptr),
      m_Repaint(false),
      m_InNameMap(false)
{
}

KS_GUI_Window::~KS_GUI_Window()
{
    if (m_GUI && m_TimerID && m_hWnd)
        KillTimer(m_hWnd, m_TimerID);
    m_TimerID = 0;
    // Only the entry this window made, and only while it still names this window.
    if (m_InNameMap) {
        auto& map = NameMap();
        auto it = map.find(m_WindowName);
        if (it != map.end() && it->second == this)
            map.erase(it);
        m_InNameMap = false;
    }
    ReleaseUI();
    m_RegisterFunc = nullptr;
    m_Children.clear();
}

bool KS_GUI_Window::CreateFromProject(const char* path)
{
    if (!path)
        return false;
    m_ProjectPath = path;
    m_TimerInterval = kFrameInterval;
    m_GUI = true;

    ProjectWindow project;
    if (!ReadProjectWindow(path, project))
        return false;
    if (m_WindowName.empty())
        m_WindowName = project.m_WindowName;

    SetClassInfo(project.m_ClassName.c_str(), 0, project.m_Icon, project.m_SmallIcon);
    SetWindowInfo(m_WindowName.c_str(), kWindowStyle, 0, 0, 0, project.m_Width, project.m_Height, m_ClientSize);
    Win32File* file = Get_WinUtil();
    // A window that could not be made would leave the program waiting for messages that never
    // come.
    if (!Create(file ? file->GetHwnd() : nullptr, file ? file->GetInstance() : nullptr))
        return false;

    EnterWindowMap();
    SetSize(project.m_Width, project.m_Height);
    m_Visible = false;
    ShowWindow(m_hWnd, SW_HIDE);

    NameMap()[m_WindowName] = this;
    m_InNameMap = true;
    return true;
}

bool KS_GUI_Window::InitUI()
{
    if (m_UI)
        return false;
    ks::ui::KS_UIMainManager* manager = ks::ui::Get_UIMainManager();
    m_UI = manager ? manager->New() : nullptr;
    if (!m_UI)
        return false;
    if (!m_ProjectPath.empty() && !LoadUIProject(m_UI, m_ProjectPath.c_str())) {
        ReleaseUI();
        return false;
    }
    const ks::ui::KS_Project* project = m_UI->m_Project;
    const std::string eventFile = project ? project->GetEvent_Filename().value_or("") : std::string();
    const std::string sceneFile = project ? project->GetScene_Filename().value_or("") : std::string();
    const std::string projectDir = project ? project->WorkDir() : std::string();

    // The UI loads its files from the project's folder; the work folder is put back after.
    Win32File* file = Get_WinUtil();
    const std::string savedDir = file ? file->Get_WorkDir() : "";
    if (file)
        file->Set_WorkDir(projectDir.c_str());
    ks::ui::Set_Load_Dir(projectDir.c_str());
    StartUIContext(eventFile, sceneFile);
    if (file)
        file->Set_WorkDir(savedDir.c_str());
    ks::ui::Set_Load_Dir(nullptr);

    if (m_GUI && m_TimerInterval && m_hWnd) {
        if (m_TimerID)
            KillTimer(m_hWnd, m_TimerID);
        m_TimerID = SetTimer(m_hWnd, kFrameTimerID, static_cast<UINT>(m_TimerInterval), nullptr);
    }
    return true;
}

bool KS_GUI_Window::Frame()
{
    if (m_Quit || !m_GUI || m_InFrame)
        return false;
    m_InFrame = true;
    BeginFrame();
    const bool resized = UpdateRects();
    const int32_t width = m_ClientRect.right - m_ClientRect.left;
    const int32_t height = m_ClientRect.bottom - m_ClientRect.top;
    if (m_UI)
        RunUIFrame(width, height);
    m_InFrame = false;
    if (resized)
        OnRectChanged();
    UpdateChildren();
    return true;
}

void KS_GUI_Window::RequestFrame()
{
    if (!m_InFrame)
        Frame();
}

bool KS_GUI_Window::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_hWnd)
        return true;
    if (m_UI) {
        MakeUICurrent();
        KW32_IME* editor = KW32_IME::GetInstance();
        const bool taken = editor && editor->OnMessage(m_hWnd, message, wParam, lParam);
        ClearUICurrent();
        if (taken) {
            RequestFrame();
            return true;
        }
    }

    // Signed: a captured pointer left of or above the client area has negative coordinates.
    const int32_t x = GET_X_LPARAM(lParam);
    const int32_t y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_PAINT:
    case WM_SIZE:
    case WM_SHOWWINDOW:
    case WM_DISPLAYCHANGE:
        // What the window showed is gone or no longer fits: the next frame presents, equal or not.
        m_Repaint = true;
        return DefaultMessage(message, wParam, lParam);
    case WM_ERASEBKGND:
        if (!m_UI)
            return DefaultMessage(message, wParam, lParam);
        // The frames cover the whole client area; the WM_PAINT that asks for the erase repaints.
        // A brush fill would land after that frame's present and stay (a closed dialog's area).
        return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        OnFocus(message == WM_SETFOCUS);
        return DefaultMessage(message, wParam, lParam);
    case WM_KEYDOWN:
        if (m_InputActive)
            OnKeyDown(wParam);
        return false;
    case WM_KEYUP:
        if (m_InputActive)
            OnKeyUp(wParam);
        return false;
    case WM_TIMER:
        if (m_Visible && m_TimerFrames)
            RequestFrame();
        return true;
    case WM_MOUSEMOVE:
        if (!m_InputActive)
            return false;
        if (m_Resizable) {
            HCURSOR cursor = nullptr;
            GetSizingZone(x, y, &cursor);
            SetCursor(cursor);
        }
        if (m_UI)
            UIPointerMove(x, y);
        OnMouseMove(x, y);
        return false;
    case WM_LBUTTONDOWN:
        if (!m_InputActive)
            return false;
        SetFocus(m_hWnd);
        if (m_Resizable) {
            HCURSOR cursor = nullptr;
            const int32_t zone = GetSizingZone(x, y, &cursor);
            if (zone != HTCLIENT) {
                // Windows sizes the window from that edge; the UI sees no press.
                SetCursor(cursor);
                SendMessageA(m_hWnd, WM_NCLBUTTONDOWN, static_cast<WPARAM>(zone), 0);
                return true;
            }
        }
        if (m_UI)
            UIPointerDown(x, y);
        OnLButtonDown(x, y);
        return false;
    case WM_LBUTTONUP:
        if (m_InputActive) {
            if (m_UI)
                UIPointerUp(x, y);
            OnLButtonUp(x, y);
        }
        return true;
    case WM_LBUTTONDBLCLK:
        if (m_InputActive && m_UI)
            UIDoubleClick(x, y);
        return DefaultMessage(message, wParam, lParam);
    case WM_RBUTTONDOWN:
        SetFocus(m_hWnd);
        if (m_InputActive)
            OnRButtonDown(x, y);
        return true;
    case WM_RBUTTONUP:
        if (m_InputActive)
            OnRButtonUp(x, y);
        return true;
    default:
        return DefaultMessage(message, wParam, lParam);
    }
}

int32_t KS_GUI_Window::GetSizingZone(int32_t x, int32_t y, HCURSOR* cursor) const
{
    const int32_t b = m_Border;
    const int32_t w = m_ClientRect.right - m_ClientRect.left;
    const int32_t h = m_ClientRect.bottom - m_ClientRect.top;
    const bool left = x <= b, right = x >= w - b, top = y <= b, bottom = y >= h - b;
    const struct {
        bool inZone;
        int32_t hit;
        HCURSOR cursor;
    } zones[] = {
        {left && top, HTTOPLEFT, m_CursorNWSE},
        {right && top, HTTOPRIGHT, m_CursorNESW},
        {right && bottom, HTBOTTOMRIGHT, m_CursorNWSE},
        {left && bottom, HTBOTTOMLEFT, m_CursorNESW},
        {left, HTLEFT, m_CursorWE},
        {right, HTRIGHT, m_CursorWE},
        {top, HTTOP, m_CursorNS},
        {bottom, HTBOTTOM, m_CursorNS},
    };
    for (const auto& zone : zones) {
        if (zone.inZone) {
            if (cursor)
                *cursor = zone.cursor;
            return zone.hit;
        }
    }
    if (cursor)
        *cursor = m_CursorArrow;
    return HTCLIENT;
}

bool KS_GUI_Window::BeginFrame() { return true; }

void KS_GUI_Window::UpdateChildren()
{
    for (KS_GUI_Window* child : m_Children) {
        if (!child)
            continue;
        if (child->IsGUI())
            child->RequestFrame();
        else
            child->K_Windows::Update();
    }
}

void KS_GUI_Window::OnRectChanged() {}

void KS_GUI_Window::OnDraw(uint64_t, int32_t, int32_t) {}

void KS_GUI_Window::OnPreDraw(uint64_t, ks::math::KSS_Vector2*) {}

bool KS_GUI_Window::OnLButtonDown(int32_t, int32_t) { return true; }

bool KS_GUI_Window::OnLButtonUp(int32_t, int32_t) { return true; }

bool KS_GUI_Window::OnRButtonDown(int32_t, int32_t) { return true; }

bool KS_GUI_Window::OnRButtonUp(int32_t, int32_t) { return true; }

bool KS_GUI_Window::OnMouseMove(int32_t, int32_t) { return true; }

bool KS_GUI_Window::OnKeyDown(WPARAM) { return true; }

bool KS_GUI_Window::OnKeyUp(WPARAM) { return true; }

void KS_GUI_Window::OnFocus(bool gained)
{
    if (!m_UI)
        return;
    MakeUICurrent();
    // With the UI current its own table is the current one (else the main table).
    ks::ui::KS_UIEvent::Push_GUI_Event(nullptr, GetUIRoot(), nullptr, 1, gained ? 1 : 0);
    ClearUICurrent();
}

bool KS_GUI_Window::OnUIEvent(int32_t, int32_t, int32_t, int32_t, ks::ui::KS_UIModelDraw*, void*,
                              ks::ui::KS_UIModelDraw*)
{
    return true;
}

bool KS_GUI_Window::DefaultMessage(UINT, WPARAM, LPARAM) { return false; }

bool KS_GUI_Window::DispatchUIEvent(const char* name, int32_t a, int32_t b, int32_t c, int32_t d,
                                    ks::ui::KS_UIModelDraw* node, void* data, ks::ui::KS_UIModelDraw* root)
{
    if (KS_GUI_Window* window = FindByName(name))
        window->OnUIEvent(a, b, c, d, node, data, root);
    return true;
}

KS_GUI_Window* KS_GUI_Window::FindByName(const char* name)
{
    if (!name)
        return nullptr;
    auto& map = NameMap();
    auto it = map.find(name);
    return it != map.end() ? it->second : nullptr;
}

KS_GUI_Window* KS_GUI_Window::FindByUI(const ks::ui::KS_UIMain* ui)
{
    if (!ui)
        return nullptr;
    auto hosts = [](const K_Windows* window, const void* context) {
        const auto* gui = dynamic_cast<const KS_GUI_Window*>(window);
        return gui && gui->m_UI == context;
    };
    return static_cast<KS_GUI_Window*>(K_Windows::FindWindowIf(hosts, ui));
}

void KS_GUI_Window::GUI_Window_Max()
{
    const bool maximise = m_Maximized != 1;
    m_Maximized = maximise ? 1 : 0;
    if (m_hWnd)
        ShowWindow(m_hWnd, maximise ? SW_MAXIMIZE : SW_SHOWNORMAL);
}

bool KS_GUI_Window::GUI_Window_WorkMax()
{
    const bool maximise = m_Maximized != 1;
    if (maximise) {
        m_SavedRect = m_WindowRect;
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &m_WindowRect, 0);
    } else {
        m_WindowRect = m_SavedRect;
    }
    if (m_hWnd) {
        const RECT target = m_WindowRect;
        SetWindowPos(m_hWnd, nullptr, target.left, target.top, target.right - target.left,
                     target.bottom - target.top, SWP_NOZORDER | SWP_NOACTIVATE);
        UpdateRects();
    }
    m_Maximized = maximise ? 1 : 0;
    // The next frame step sees a changed client rectangle and lays the UI out again.
    m_ClientRect.bottom = 0;
    return maximise;
}

// ---- The UI context's side ----------------------------------------------------------------
// Every call from the window into its KS_UIMain is below.

void KS_GUI_Window::StartUIContext(const std::string& eventFile, const std::string& sceneFile)
{
    // m_ClientRect holds the window's size when the window is not sized by its client area.
    m_UI->Init_GL(m_hWnd, m_ClientRect.right - m_ClientRect.left, m_ClientRect.bottom - m_ClientRect.top,
                  m_ClientSize);
    m_UI->Load_Script(reinterpret_cast<void*>(m_RegisterFunc));
    // The UI keeps the name's pointer: the title lives as long as the window, which outlives its UI.
    m_UI->Init_Event_RootUI(eventFile.c_str(), sceneFile.c_str(), m_Title.c_str());
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::copy(black, black + 4, m_UI->m_ClearColour);
}

void KS_GUI_Window::RunUIFrame(int32_t width, int32_t height)
{
    if (!m_UI->m_Context)
        return;
    // A repaint asked for while this frame runs is for the next one. A child window shown,
    // hidden or moved over the client area may have made the GL surface anew (Wine does).
    const bool repaint = ChildLayoutChanged() || m_Repaint;
    m_Repaint = false;
    m_Recorder.Begin(repaint);
    DrawUIFrame(width, height);
    m_Recorder.End();
}

bool KS_GUI_Window::ChildLayoutChanged()
{
    std::vector<LONG_PTR> layout;
    for (HWND child = GetWindow(m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rect = {0, 0, 0, 0};
        GetWindowRect(child, &rect);
        layout.insert(layout.end(), {reinterpret_cast<LONG_PTR>(child), IsWindowVisible(child), rect.left, rect.top,
                                     rect.right, rect.bottom});
    }
    if (layout == m_ChildLayout)
        return false;
    m_ChildLayout.swap(layout);
    return true;
}

void KS_GUI_Window::DrawUIFrame(int32_t width, int32_t height)
{
    m_UI->Make_GL_Current();
    if (!m_UI->Resize_Screen(width, height))
        return;
    if (m_InputActive)
        m_UI->Process_Event();
    if (!m_UI->Update(m_ElapsedTime))
        return;
    ks::math::KSS_Vector2 screen = m_UI->m_Screen->m_LogicalSize;
    m_UI->Begin_Draw_States();
    OnPreDraw(m_ElapsedTime, &screen);
    m_UI->FrameStateHook(m_ElapsedTime);
    m_UI->Begin_Screen_2D(screen.x, screen.y);
    ks::renderer::GL().Enable(GL_CULL_FACE);
    OnDraw(m_ElapsedTime, width, height);
    m_UI->Draw(screen.x, screen.y);
    m_UI->Swap();
}

void KS_GUI_Window::MakeUICurrent() { m_UI->Make_Current(); }

void KS_GUI_Window::ClearUICurrent() { m_UI->Clear_Current(); }

ks::ui::KS_UIModelDraw* KS_GUI_Window::GetUIRoot() const { return m_UI ? m_UI->Get_RootUI() : nullptr; }

void KS_GUI_Window::UIPointerMove(int32_t x, int32_t y)
{
    // Not taken (button up): the hover pass.
    if (!m_UI->Touch_Move(static_cast<float>(x), static_cast<float>(y)))
        m_UI->Touch_Over(static_cast<float>(x), static_cast<float>(y));
}

void KS_GUI_Window::UIPointerDown(int32_t x, int32_t y) { m_UI->Touch_Down(static_cast<float>(x), static_cast<float>(y)); }

void KS_GUI_Window::UIPointerUp(int32_t x, int32_t y) { m_UI->Touch_Up(static_cast<float>(x), static_cast<float>(y)); }

void KS_GUI_Window::UIDoubleClick(int32_t x, int32_t y)
{
    m_UI->Touch_DoubleClick(static_cast<float>(x), static_cast<float>(y));
}

void KS_GUI_Window::ReleaseUI()
{
    if (!m_UI)
        return;
    if (ks::ui::KS_UIMainManager* manager = ks::ui::KS_UIMainManager::PeekInstance())
        manager->Release(m_UI);
    m_UI = nullptr;
}

KS_GUI_Window* Find_Window(const char* title)
{
    return dynamic_cast<KS_GUI_Window*>(K_Windows::FindWindowByTitle(title));
}

const char* System_UserLanguage()
{
    return WinUtil_UserLanguage();
}

const char* System_UserCountry()
{
    return WinUtil_UserCountry();
}

const char* System_Get_WorkDir()
{
    Win32File* file = Get_WinUtil();
    return file ? file->Get_WorkDir() : "";
}

bool System_Set_WorkDir(const char* directory)
{
    Win32File* file = Get_WinUtil();
    return file && file->Set_WorkDir(directory);
}

void System_Load_Dir(const char* directory) { ks::ui::Set_Load_Dir(directory); }

void System_Load_Dir_Clear() { ks::ui::Set_Load_Dir(nullptr); }

}  // namespace ks::win32
