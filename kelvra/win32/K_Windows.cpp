// Window base: class registration, creation, cached rectangles, the window map and the shared
// window procedure.
#include "win32/K_Windows.h"

#include <cstring>
#include <map>

#include "base/K_LiveSet.h"
#include "win32/K_GDI_ToolTip.h"

namespace ks::win32 {

namespace {

// Stands for every icon id of 0 that SetClassInfo receives. SetDefaultIconID changes it for the
// whole process, but ids that SetClassInfo stored earlier keep their value.
int32_t s_DefaultIconID = 102;

// Ascending by handle value. Main thread only: other threads post messages instead.
std::map<HWND, K_Windows*>& WindowMap()
{
    // A function-local static, built on the first call. std::map keeps the entries sorted by
    // handle value, and both the handle-order walks and the upper_bound restart in
    // DeleteQuitWindows depend on that order.
    static std::map<HWND, K_Windows*> map;
    return map;
}

HICON LoadIconID(HINSTANCE instance, int32_t id)
{
    // An id of 0 gives a null icon, so the class gets the system default icon. A nonzero id loads
    // that resource from the instance, which is also null when the resource is not found.
    return id ? LoadIconA(instance, MAKEINTRESOURCEA(id)) : nullptr;
}

}  // namespace

K_Windows::K_Windows()
    : m_hWnd(nullptr),
      m_Style(kDefaultStyle),
      m_ExStyle(0),
      m_Title("Child Window"),
      m_ClassName("KCHILDWIN"),
      m_MenuID(0),
      m_IconID(0),
      m_SmallIconID(0),
      m_Visible(false),
      m_WindowRect{0, 0, 100, 100},
      m_ClientRect{0, 0, 0, 0},
      m_NewClientRect{0, 0, 0, 0},
      m_GUI(false),
      m_Quit(false),
      m_Alpha(255),
      m_ClientSize(true),
      m_FrameExtraW(0),
      m_FrameExtraH(0),
      m_ToolTip(nullptr)
{
    // Clears every class field before Create fills them. RegisterClassExA accepts the structure
    // only when cbSize holds its size.
    memset(&m_WndClass, 0, sizeof(m_WndClass));
    m_WndClass.cbSize = sizeof(m_WndClass);
    // In the live set while it exists: a script's handle on a window that has gone is told apart.
    ks::base::K_LiveSet::Enter(this);
}

K_Windows::~K_Windows()
{
    // Leaves the live set first, so from this point a script's handle on this window counts as
    // gone.
    ks::base::K_LiveSet::Leave(this);
    if (m_ToolTip) {
        // New built the tooltip with placement new in K_MemoryManager memory. So it is destroyed
        // by an explicit destructor call and its block is given back, never deleted.
        m_ToolTip->~K_GDI_ToolTip();
        if (ks::base::K_MemoryManager* memory = ks::base::K_MemoryManager::GetInstance())
            memory->Free(m_ToolTip);
        m_ToolTip = nullptr;
    }
    if (m_hWnd) {
        // Out of the map first: what DestroyWindow sends must not reach a half-destroyed object.
        auto& map = WindowMap();
        auto it = map.find(m_hWnd);
        // Erased only when the entry is this object, so another window entered under the same
        // handle stays in the map.
        if (it != map.end() && it->second == this)
            map.erase(it);
        HWND hwnd = m_hWnd;
        // Cleared before DestroyWindow so that nothing reached during destruction finds a live
        // handle on this object.
        m_hWnd = nullptr;
        DestroyWindow(hwnd);
    }
}

void K_Windows::SetWindowInfo(const char* title, uint32_t style, uint32_t exStyle, int32_t x,
                              int32_t y, int32_t width, int32_t height, bool clientSize)
{
    m_Title = title ? title : "";
    m_Style = style;
    m_ExStyle = exStyle;
    // For example, x 10, y 20, width 300 and height 200 are stored as (10, 20, 310, 220).
    // CreateHandle turns this back into a width and height.
    m_WindowRect = RECT{x, y, x + width, y + height};
    m_ClientSize = clientSize;
}

void K_Windows::SetClassInfo(const char* className, int32_t menuID, int32_t iconID,
                             int32_t smallIconID)
{
    if (className)
        m_ClassName = className;
    m_MenuID = menuID;
    m_IconID = iconID ? iconID : s_DefaultIconID;
    m_SmallIconID = smallIconID ? smallIconID : s_DefaultIconID;
}

bool K_Windows::Create(HWND parent, HINSTANCE instance)
{
    if (m_hWnd)
        return false;
    // All class fields are set again on each Create, so the class name, icons and menu stored
    // since the last call take effect.
    m_WndClass.cbSize = sizeof(m_WndClass);
    m_WndClass.style = kClassStyle;
    m_WndClass.lpfnWndProc = &K_Windows::WindowProc;
    m_WndClass.cbClsExtra = 0;
    m_WndClass.cbWndExtra = 0;
    m_WndClass.hInstance = instance;
    m_WndClass.hIcon = LoadIconID(instance, m_IconID);
    m_WndClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    m_WndClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // A menu id of 0 means no menu; a nonzero id is passed as an integer resource name.
    m_WndClass.lpszMenuName = m_MenuID ? MAKEINTRESOURCEA(m_MenuID) : nullptr;
    // Points into m_ClassName, so it stays valid only while that string is unchanged.
    m_WndClass.lpszClassName = m_ClassName.c_str();
    m_WndClass.hIconSm = LoadIconID(instance, m_SmallIconID);
    // A class registered before (by an earlier window) is simply reused.
    RegisterClassExA(&m_WndClass);
    // Only creation decides the result. If registration failed and no class of that name exists,
    // CreateWindowExA fails too.
    return CreateHandle(parent, instance);
}

bool K_Windows::CreateHandle(HWND parent, HINSTANCE instance)
{
    // The window is not entered into the map here. Messages sent during creation therefore reach
    // WindowProc with no window and go to DefWindowProcA.
    m_hWnd = CreateWindowExA(m_ExStyle, m_ClassName.c_str(), m_Title.c_str(), m_Style,
                             m_WindowRect.left, m_WindowRect.top,
                             m_WindowRect.right - m_WindowRect.left,
                             m_WindowRect.bottom - m_WindowRect.top, parent, nullptr, instance,
                             nullptr);
    if (!m_hWnd)
        return false;
    ::GetWindowRect(m_hWnd, &m_WindowRect);
    const int32_t width = m_WindowRect.right - m_WindowRect.left;
    const int32_t height = m_WindowRect.bottom - m_WindowRect.top;
    if (m_ClientSize)
        ::GetClientRect(m_hWnd, &m_ClientRect);
    else
        m_ClientRect = RECT{0, 0, width, height};
    // Window size minus client size. For example, a 316 x 239 window with a 300 x 200 client area
    // gives 16 and 39. Without the client-size flag both are 0.
    m_FrameExtraW = width - (m_ClientRect.right - m_ClientRect.left);
    m_FrameExtraH = height - (m_ClientRect.bottom - m_ClientRect.top);
    return true;
}

// The default turn does nothing and reports success.
bool K_Windows::Update() { return true; }

// The default handles no message, so WindowProc passes every message to DefWindowProcA.
bool K_Windows::OnMessage(UINT, WPARAM, LPARAM) { return false; }

bool K_Windows::UpdateRects()
{
    if (!m_hWnd)
        return false;
    ::GetWindowRect(m_hWnd, &m_WindowRect);
    if (m_ClientSize)
        ::GetClientRect(m_hWnd, &m_NewClientRect);
    else
        m_NewClientRect = RECT{0, 0, m_WindowRect.right - m_WindowRect.left,
                               m_WindowRect.bottom - m_WindowRect.top};
    // Only the client rectangle decides the result. A move that keeps the size returns false even
    // though m_WindowRect changed.
    if (EqualRect(&m_NewClientRect, &m_ClientRect))
        return false;
    m_ClientRect = m_NewClientRect;
    return true;
}

void K_Windows::SetShow(bool show)
{
    if (!m_hWnd)
        return;
    // Stored before the show call, so the flag reflects the request even when the call is only
    // posted.
    m_Visible = show;
    const int command = show ? SW_SHOW : SW_HIDE;
    // On the window's own thread ShowWindow runs at once. From any other thread ShowWindowAsync
    // posts the request instead of waiting.
    if (GetWindowThreadProcessId(m_hWnd, nullptr) == GetCurrentThreadId())
        ShowWindow(m_hWnd, command);
    else
        ShowWindowAsync(m_hWnd, command);
}

bool K_Windows::Send_Message(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_hWnd)
        return false;
    // The message's reply is dropped; true only means that a window existed.
    SendMessageA(m_hWnd, message, wParam, lParam);
    return true;
}

void K_Windows::ApplyStyle(int index, uint32_t& cache, uint32_t bits, bool add)
{
    if (!m_hWnd)
        return;
    // The cache is refreshed from the live window before the test, so bits changed outside this
    // class are seen.
    cache = static_cast<uint32_t>(GetWindowLongA(m_hWnd, index));
    const bool allSet = (cache & bits) == bits;
    // Example: with bits 0x3 and only 0x1 set, an add sets both bits, while a removal does nothing
    // because not all bits are set.
    if (add == allSet)
        return;
    cache = add ? (cache | bits) : (cache & ~bits);
    SetWindowLongA(m_hWnd, index, static_cast<LONG>(cache));
}

void K_Windows::SetStyle(uint32_t bits) { ApplyStyle(GWL_STYLE, m_Style, bits, true); }

void K_Windows::DelStyle(uint32_t bits) { ApplyStyle(GWL_STYLE, m_Style, bits, false); }

void K_Windows::SetStyleEx(uint32_t bits) { ApplyStyle(GWL_EXSTYLE, m_ExStyle, bits, true); }

void K_Windows::DelStyleEx(uint32_t bits) { ApplyStyle(GWL_EXSTYLE, m_ExStyle, bits, false); }

void K_Windows::GUI_Title_Click()
{
    if (m_hWnd)
        SendMessageA(m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void K_Windows::GUI_Window_Min()
{
    if (m_hWnd)
        ShowWindow(m_hWnd, SW_MINIMIZE);
}

void K_Windows::GUI_Window_Normal()
{
    if (m_hWnd)
        ShowWindow(m_hWnd, SW_SHOWNORMAL);
}

void K_Windows::Resize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The stored rectangle changes even without a window, so a later Create uses the new position
    // and size.
    m_WindowRect = RECT{x, y, x + width, y + height};
    if (!m_hWnd)
        return;
    SetWindowPos(m_hWnd, nullptr, x, y, width, height, 0);
    UpdateRects();
}

void K_Windows::SetPosition(int32_t x, int32_t y)
{
    // Shifts the stored rectangle so that its top-left corner is (x, y), keeping its size.
    OffsetRect(&m_WindowRect, x - m_WindowRect.left, y - m_WindowRect.top);
    if (!m_hWnd)
        return;
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE);
    UpdateRects();
}

void K_Windows::SetSize(int32_t width, int32_t height)
{
    if (m_hWnd)
        ::GetWindowRect(m_hWnd, &m_WindowRect);
    if (m_ClientSize) {
        if (m_hWnd)
            ::GetClientRect(m_hWnd, &m_ClientRect);
        // The window grows by the difference between the wanted and the current client size. For
        // example, client 300 x 200 asked to become 400 x 250 adds 100 to right and 50 to bottom.
        m_WindowRect.right += width - (m_ClientRect.right - m_ClientRect.left);
        m_WindowRect.bottom += height - (m_ClientRect.bottom - m_ClientRect.top);
    } else {
        m_WindowRect.right = m_WindowRect.left + width;
        m_WindowRect.bottom = m_WindowRect.top + height;
        m_ClientRect = RECT{0, 0, width, height};
    }
    if (!m_hWnd)
        return;
    SetWindowPos(m_hWnd, nullptr, 0, 0, m_WindowRect.right - m_WindowRect.left,
                 m_WindowRect.bottom - m_WindowRect.top, SWP_NOMOVE);
    UpdateRects();
}

void K_Windows::Post_Message(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_hWnd)
        PostMessageA(m_hWnd, message, wParam, lParam);
}

void K_Windows::Make_ToolTip(HINSTANCE instance, int32_t r, int32_t g, int32_t b, int32_t backR,
                             int32_t backG, int32_t backB)
{
    // Does nothing before Create or when a tooltip exists already.
    if (!m_hWnd || m_ToolTip)
        return;
    // Null when there is no memory manager or the allocation fails.
    m_ToolTip = New<K_GDI_ToolTip>();
    if (!m_ToolTip)
        return;
    // Without its window the tooltip stays owned and inert.
    m_ToolTip->Create(m_hWnd, instance, RGB(r, g, b), RGB(backR, backG, backB));
}

void K_Windows::Show_ToolTip(const char* text)
{
    if (m_ToolTip)
        m_ToolTip->Show(text);
}

void K_Windows::Hide_ToolTip()
{
    if (m_ToolTip)
        m_ToolTip->Hide();
}

void K_Windows::Delete(K_Windows* window)
{
    if (!window)
        return;
    // An explicit destructor call and then a free, matching New's placement construction.
    window->~K_Windows();
    if (ks::base::K_MemoryManager* memory = ks::base::K_MemoryManager::GetInstance())
        memory->Free(window);
}

void K_Windows::SetDefaultIconID(int32_t id) { s_DefaultIconID = id; }

int32_t K_Windows::GetDefaultIconID() { return s_DefaultIconID; }

bool K_Windows::EnterWindowMap()
{
    if (!m_hWnd)
        return false;
    // operator[] overwrites any earlier entry under the same handle.
    WindowMap()[m_hWnd] = this;
    return true;
}

K_Windows* K_Windows::FindWindowByHandle(HWND hwnd)
{
    auto& map = WindowMap();
    auto it = map.find(hwnd);
    return it != map.end() ? it->second : nullptr;
}

K_Windows* K_Windows::FindWindowByTitle(const char* title)
{
    if (!title)
        return nullptr;
    // Compared by length and bytes, so titles that differ in case or in bytes after a null never
    // match.
    const size_t length = strlen(title);
    for (const auto& entry : WindowMap()) {
        K_Windows* window = entry.second;
        if (window && window->m_Title.size() == length &&
            memcmp(window->m_Title.data(), title, length) == 0)
            return window;
    }
    return nullptr;
}

size_t K_Windows::WindowMapSize() { return WindowMap().size(); }

K_Windows* K_Windows::FindWindowIf(bool (*match)(const K_Windows*, const void*), const void* context)
{
    for (const auto& entry : WindowMap()) {
        if (entry.second && match(entry.second, context))
            return entry.second;
    }
    return nullptr;
}

void K_Windows::DeleteQuitWindows()
{
    auto& map = WindowMap();
    // Found again by handle after each turn: an Update may add or delete windows.
    for (auto it = map.begin(); it != map.end();) {
        const HWND hwnd = it->first;
        if (K_Windows* window = it->second)
            window->Update();
        // upper_bound resumes after the handle just visited, even when Update erased it or added
        // others. Windows added before it wait for the next pass.
        it = map.upper_bound(hwnd);
    }
    for (auto it = map.begin(); it != map.end(); ++it) {
        K_Windows* window = it->second;
        if (window && window->m_Quit) {
            // Erased before Delete, so the destructor's own map lookup finds nothing. Returning at
            // once avoids the now-invalid iterator and leaves any other quit windows for later
            // passes.
            map.erase(it);
            Delete(window);
            return;
        }
    }
}

void K_Windows::DeleteAllWindows()
{
    auto& map = WindowMap();
    while (!map.empty()) {
        K_Windows* window = map.begin()->second;
        // Each window leaves the map before its destructor runs. begin() is read again on every
        // turn because a destructor may change the map.
        map.erase(map.begin());
        Delete(window);
    }
}

LRESULT CALLBACK K_Windows::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages for handles that are not in the map, such as those sent during CreateWindowExA, get
    // default handling.
    K_Windows* window = FindWindowByHandle(hwnd);
    if (!window)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    // The tip shows the text of the last Show_ToolTip.
    if (message == WM_MOUSEMOVE && window->m_ToolTip && window->m_ToolTip->IsShown())
        window->m_ToolTip->Refresh();
    // A handled message always returns 0; OnMessage has no way to return any other result.
    if (window->OnMessage(message, wParam, lParam))
        return 0;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace ks::win32
