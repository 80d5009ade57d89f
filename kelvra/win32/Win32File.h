// The process-wide Win32 utility object: the executable's folder and name, the work folder,
// the main window and module instance, and the file and folder dialogs.
#pragma once
#include <cstdint>
#include <string>

struct HWND__;
struct HINSTANCE__;

namespace ks::win32 {

class Win32File {
public:
    static constexpr int32_t kDirSize = 256;
    static constexpr int32_t kBufferSize = 2049;

    // A new object in K_MemoryManager memory; null when memory runs out.
    static Win32File* New();
    // Destroys an object made by New and gives its memory back.
    static void Delete(Win32File* file);

    bool Set_CurrentDirectory();
    void Restore_Dir();
    // Creates the folder when missing and makes it current; `dir` null reuses the last request.
    // False for a request under 4 characters or over 255, or when the change fails.
    bool Set_WorkDir(const char* dir);

    const char* Get_BackupDir() const { return m_BackupDir; }
    const char* Get_WorkDir() const { return m_WorkDir; }
    const char* Get_Dir() const { return m_WorkDir; }
    const char* Get_MainExe() const { return m_MainExe; }
    const char* Get_FileName() const { return m_FileName.c_str(); }
    bool Is_Relative() const { return m_IsRelative != 0; }
    HWND__* GetHwnd() const { return m_hWnd; }
    HINSTANCE__* GetInstance() const { return m_hInstance; }
    void SetHwnd(HWND__* hwnd) { m_hWnd = hwnd; }
    void SetInstance(HINSTANCE__* instance) { m_hInstance = instance; }

    // Dialogs. `filter` is a description, a NUL, a pattern and a NUL.
    const char* OpenProject();
    bool SaveFileNameDialog(HWND__* owner, const char* filter);
    bool OpenFileNameDialog(HWND__* owner, const char* filter);
    bool OpenFileNameDialog_Full(HWND__* owner, const char* filter);
    // The chosen folder (backslashes), or null when cancelled or too long.
    const char* GetDirectoryDialog(HWND__* owner, const char* title, const char* startDir);

    // Text-mode file I/O (LF written as CR LF, read back as LF).
    // True only when every byte reached the file.
    bool SaveFile(const char* path, const void* data, int32_t size);
    // The file's content with a terminating 0, from malloc (the caller frees it); `size`
    // receives the bytes read. Null when the file cannot be read.
    uint8_t* LoadFile(const char* path, int32_t* size);

private:
    Win32File();
    ~Win32File() = default;
    Win32File(const Win32File&) = delete;
    Win32File& operator=(const Win32File&) = delete;

    bool FileDialog(HWND__* owner, const wchar_t* filter, const wchar_t* defaultExt, bool save,
                    bool relative);

    char m_Buffer[kBufferSize];  // dialog results; cleared before and after every dialog
    char m_BackupDir[kDirSize];  // the executable's folder, '/', no trailing slash
    char m_WorkDir[kDirSize];    // keeps the separators it was given
    char m_RequestDir[kDirSize];
    std::string m_FileName;      // last dialog path, '/'
    uint8_t m_IsRelative;
    char m_MainExe[kDirSize];
    HWND__* m_hWnd;
    HINSTANCE__* m_hInstance;
};

// The one instance, made on first use (main thread; program entry makes it at start-up).
Win32File* Get_WinUtil();
// Shutdown: destroys the instance and clears the global.
void Release_WinUtil();

}  // namespace ks::win32
