// The engine's window base: creation parameters, one window procedure shared by all engine
// windows, cached window and client rectangles, and the process-wide map from window handle to
// window that the procedure, the main loop's per-message pass and the scripts use.
#pragma once
#include <windows.h>

#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "base/K_MemoryManager.h"

namespace ks::win32 {

class K_GDI_ToolTip;

class K_Windows {
public:
    static constexpr uint32_t kDefaultStyle = WS_CHILD | WS_BORDER;
    static constexpr uint32_t kClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;

    K_Windows();
    // Deletes the tooltip, leaves the window map and destroys the window.
    virtual ~K_Windows();
    K_Windows(const K_Windows&) = delete;
    K_Windows& operator=(const K_Windows&) = delete;

    // Stores the creation parameters; nothing is created. The rectangle is (x, y, x + width,
    // y + height).
    virtual void SetWindowInfo(const char* title, uint32_t style, uint32_t exStyle, int32_t x,
                               int32_t y, int32_t width, int32_t height, bool clientSize);
    // A null class name keeps the current one; an icon id of 0 means the default icon.
    virtual void SetClassInfo(const char* className, int32_t menuID, int32_t iconID,
                              int32_t smallIconID);
    // Registers the class (an earlier registration is reused) and creates the window. False when
    // the window exists already or cannot be created.
    virtual bool Create(HWND parent, HINSTANCE instance);
    // The per-message turn of the main loop.
    virtual bool Update();
    // True when the message is handled (the window procedure then returns 0).
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // Re-reads the window rectangle and the client rectangle; true when the client rectangle
    // changed.
    bool UpdateRects();
    // With a window: the visible flag and SW_SHOW or SW_HIDE (asynchronously from other threads,
    // which must never wait on the window's thread).
    void SetShow(bool show);
    // SendMessageA; false without a window.
    bool Send_Message(UINT message, WPARAM wParam, LPARAM lParam);

    // Script natives of every window.
    HWND GetHwnd() const { return m_hWnd; }
    uint32_t GetStyle() const { return m_Style; }
    uint32_t GetStyleEX() const { return m_ExStyle; }
    // Adds the bits unless all are set already; removes them only when all are set.
    void SetStyle(uint32_t bits);
    void DelStyle(uint32_t bits);
    void SetStyleEx(uint32_t bits);
    void DelStyleEx(uint32_t bits);
    // Windows starts moving the window with the mouse.
    void GUI_Title_Click();
    void GUI_Window_Min();
    void GUI_Window_Normal();
    int32_t Get_Center_X() const { return (m_WindowRect.left + m_WindowRect.right) / 2; }
    int32_t Get_Center_Y() const { return (m_WindowRect.top + m_WindowRect.bottom) / 2; }
    int32_t Get_Window_Left() const { return m_WindowRect.left; }
    int32_t Get_Window_Right() const { return m_WindowRect.right; }
    int32_t Get_Window_Top() const { return m_WindowRect.top; }
    int32_t Get_Window_Bottom() const { return m_WindowRect.bottom; }
    // The per-message pass deletes the window.
    void SetExit() { m_Quit = true; }
    bool GetShow() const { return m_Visible; }
    void Resize(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetPosition(int32_t x, int32_t y);
    // With the client-size flag the client area becomes width x height.
    void SetSize(int32_t width, int32_t height);
    // The one call other threads make on a window.
    void Post_Message(UINT message, WPARAM wParam, LPARAM lParam);
    // Once per window: a tooltip over the client area with the given text and background colours.
    void Make_ToolTip(HINSTANCE instance, int32_t r, int32_t g, int32_t b, int32_t backR,
                      int32_t backG, int32_t backB);
    void Show_ToolTip(const char* text);
    void Hide_ToolTip();

    const std::string& GetTitle() const { return m_Title; }
    const std::string& Get_ClassName() const { return m_ClassName; }
    int32_t GetMenuID() const { return m_MenuID; }
    int32_t GetIconID() const { return m_IconID; }
    int32_t GetSmallIconID() const { return m_SmallIconID; }
    const RECT& Get_WindowRect() const { return m_WindowRect; }
    const RECT& Get_ClientRect() const { return m_ClientRect; }
    bool IsClientSize() const { return m_ClientSize; }
    bool IsQuit() const { return m_Quit; }
    bool IsGUI() const { return m_GUI; }
    uint8_t GetAlpha() const { return m_Alpha; }
    int32_t GetFrameExtraWidth() const { return m_FrameExtraW; }
    int32_t GetFrameExtraHeight() const { return m_FrameExtraH; }
    K_GDI_ToolTip* GetToolTip() const { return m_ToolTip; }

    // Windows live in K_MemoryManager memory: the per-message pass and shutdown destroy them
    // and give the memory back.
    template <class T, class... Args>
    static T* New(Args&&... args)
    {
        ks::base::K_MemoryManager* memory = ks::base::K_MemoryManager::GetInstance();
        void* block = memory ? memory->Alloc(sizeof(T)) : nullptr;
        return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
    }
    // Destroys a window made by New and frees its memory; null is ignored.
    static void Delete(K_Windows* window);

    // The process-wide icon id that an icon id of 0 stands for (102 unless set).
    static void SetDefaultIconID(int32_t id);
    static int32_t GetDefaultIconID();

    // Window map (main thread only). The creator enters a created window under its handle;
    // false without a handle.
    bool EnterWindowMap();
    // The window of a handle, or null.
    static K_Windows* FindWindowByHandle(HWND hwnd);
    // The first window in handle order whose title equals `title` byte for byte, or null.
    static K_Windows* FindWindowByTitle(const char* title);
    static size_t WindowMapSize();
    // The first window in handle order for which match(window, context) holds, or null.
    static K_Windows* FindWindowIf(bool (*match)(const K_Windows* window, const void* context), const void* context);
    // The per-message pass: every window's Update in handle order, then at most one window
    // whose quit flag is set is deleted (the first in handle order).
    static void DeleteQuitWindows();
    // Shutdown: deletes every window in the map and empties it.
    static void DeleteAllWindows();
    // The window procedure of every engine window class.
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // The window of the stored class, title, styles and rectangle; both rectangles and what the
    // frame adds to the client area read back.
    bool CreateHandle(HWND parent, HINSTANCE instance);
    void ApplyStyle(int index, uint32_t& cache, uint32_t bits, bool add);

    HWND m_hWnd;
    uint32_t m_Style;
    uint32_t m_ExStyle;
    std::string m_Title;
    WNDCLASSEXA m_WndClass;
    std::string m_ClassName;
    int32_t m_MenuID;
    int32_t m_IconID;
    int32_t m_SmallIconID;
    bool m_Visible;
    RECT m_WindowRect;     // screen coordinates
    RECT m_ClientRect;     // the client area, or (0, 0, window size) without the client-size flag
    RECT m_NewClientRect;  // scratch of the change test
    bool m_GUI;            // hosts a UI
    bool m_Quit;
    uint8_t m_Alpha;
    bool m_ClientSize;  // sizes given are client sizes
    int32_t m_FrameExtraW;
    int32_t m_FrameExtraH;
    K_GDI_ToolTip* m_ToolTip;
};

}  // namespace ks::win32
