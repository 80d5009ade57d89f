// Screenshots of a top-level window as it is on the screen (GL frames and child controls
// included), written and read as PNG, and compared with a reference picture; the pointer moved
// as a hand moves it.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvra_test {

// RGBA rows, top first, alpha 255.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// The top-level window of `className` and `title` (either may be null: any); with `visibleOnly`
// a hidden one does not count. Null when there is none.
HWND FindShotWindow(const wchar_t* className, const wchar_t* title, bool visibleOnly);
// FindShotWindow, asked again until it answers or `timeoutMs` has passed.
HWND WaitForShotWindow(const wchar_t* className, const wchar_t* title, bool visibleOnly, DWORD timeoutMs);

// The window's pixels as the screen shows them: its client area, or with `wholeWindow` its
// frame too. False when the window is gone or the screen cannot be read.
bool CaptureWindow(HWND window, bool wholeWindow, Shot& out);

bool SavePng(const std::wstring& path, const Shot& shot);
bool LoadPng(const std::wstring& path, Shot& out);
bool DecodePng(const uint8_t* data, size_t size, Shot& out);

// A pixel differs when one of its colour channels is off by more than `tolerance`; a shot
// matches when at most `maxShare` of its pixels differ. Pictures of other sizes never match.
struct ShotMatch {
    bool sameSize = false;
    int64_t differing = 0;
    int64_t pixels = 0;
    bool matches = false;
    // The reference dimmed to grey, with the differing pixels in red.
    Shot diff;
};
ShotMatch CompareShots(const Shot& actual, const Shot& reference, int tolerance, double maxShare);

// The pointer to screen point x, y through the input queue, as a hand moves it; false when it
// has not arrived there within two seconds.
bool MovePointer(int x, int y);

}  // namespace kelvra_test
