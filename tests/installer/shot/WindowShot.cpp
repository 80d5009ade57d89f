// Window screenshots read from the screen's device context, PNG through libpng's simplified
// interface, and the tolerant comparison.
#include "WindowShot.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

namespace kelvra_test {

namespace {

// The filter for one EnumWindows pass: a null className or title matches any, and found stays null
// until a window matches.
struct WindowQuery {
    const wchar_t* className;
    const wchar_t* title;
    bool visibleOnly;
    HWND found;
};

// Returns TRUE to move on to the next top-level window and FALSE to stop at the first match, which
// is left in found.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param)
{
    WindowQuery& query = *reinterpret_cast<WindowQuery*>(param);
    wchar_t text[256] = {};
    // Names are read into a 256-character buffer, so a name of 256 or more characters is cut short
    // and never compares equal.
    if (query.className && (!GetClassNameW(window, text, 256) || wcscmp(text, query.className) != 0))
        return TRUE;
    if (query.title && (GetWindowTextW(window, text, 256) < 0 || wcscmp(text, query.title) != 0))
        return TRUE;
    if (query.visibleOnly && !IsWindowVisible(window))
        return TRUE;
    query.found = window;
    return FALSE;
}

// Returns an empty vector both when the file cannot be opened and when it is empty, so callers
// cannot tell the two apart.
std::vector<uint8_t> ReadWholeFile(const std::wstring& path)
{
    std::vector<uint8_t> bytes;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return bytes;
    uint8_t block[65536];
    for (size_t got; (got = fread(block, 1, sizeof(block), file)) > 0;)
        bytes.insert(bytes.end(), block, block + got);
    fclose(file);
    return bytes;
}

}  // namespace

// Searches top-level windows only, in EnumWindows order; if several match, the first one found is
// returned.
HWND FindShotWindow(const wchar_t* className, const wchar_t* title, bool visibleOnly)
{
    WindowQuery query = {className, title, visibleOnly, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&query));
    return query.found;
}

// Checks every 5 ms; a timeout of 0 still allows a single check.
HWND WaitForShotWindow(const wchar_t* className, const wchar_t* title, bool visibleOnly, DWORD timeoutMs)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (HWND window = FindShotWindow(className, title, visibleOnly))
            return window;
        if (GetTickCount64() - start >= timeoutMs)
            return nullptr;
        Sleep(5);
    }
}

bool CaptureWindow(HWND window, bool wholeWindow, Shot& out)
{
    RECT area = {};
    if (wholeWindow) {
        if (!GetWindowRect(window, &area))
            return false;
    } else {
        if (!GetClientRect(window, &area))
            return false;
        // Maps the client rectangle's two corners to screen coordinates, since the copy below is
        // taken from the screen.
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&area), 2);
    }
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // A minimized or zero-sized window gives nothing to copy and fails here, before any GDI object
    // is created.
    if (width <= 0 || height <= 0)
        return false;

    // The screen, not the window's own DC: a GL window's frames are not in its GDI surface.
    HDC screen = GetDC(nullptr);
    HDC memory = screen ? CreateCompatibleDC(screen) : nullptr;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = memory ? CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    HGDIOBJ old = bitmap ? SelectObject(memory, bitmap) : nullptr;
    // CAPTUREBLT also copies layered windows lying over the area, so the result matches what the
    // screen shows.
    const bool copied = bitmap && BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY | CAPTUREBLT);
    if (copied) {
        // GDI may still be writing into the DIB section, and flushing makes the pixels readable
        // through bits.
        GdiFlush();
        out.width = width;
        out.height = height;
        // A top-down 32-bit DIB has no row padding, so source and destination are both
        // width*height*4 bytes, e.g. 660x620 gives 1,636,800.
        out.rgba.resize(static_cast<size_t>(width) * height * 4);
        const uint8_t* bgra = static_cast<const uint8_t*>(bits);
        for (size_t p = 0; p < out.rgba.size(); p += 4) {
            out.rgba[p] = bgra[p + 2];
            out.rgba[p + 1] = bgra[p + 1];
            out.rgba[p + 2] = bgra[p];
            // The screen copy's fourth byte is not a usable alpha, so each pixel is written as
            // fully opaque.
            out.rgba[p + 3] = 255;
        }
    }
    // The previous bitmap is selected back before its own deletion, since a bitmap still selected
    // into a DC is not deleted; clean-up runs in reverse order of creation.
    if (old)
        SelectObject(memory, old);
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    if (screen)
        ReleaseDC(nullptr, screen);
    return copied;
}

bool SavePng(const std::wstring& path, const Shot& shot)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(shot.width);
    image.height = static_cast<png_uint_32>(shot.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call with a null buffer only reports the encoded size in `size`; the second
    // encodes into a buffer of exactly that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, shot.rgba.data(), 0, nullptr))
        return false;
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, shot.rgba.data(), 0, nullptr))
        return false;
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file)
        return false;
    const bool written = fwrite(bytes.data(), 1, size, file) == size;
    // A failed close can lose buffered bytes, so success needs both a complete write and a clean
    // close.
    return fclose(file) == 0 && written;
}

bool LoadPng(const std::wstring& path, Shot& out)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    return !bytes.empty() && DecodePng(bytes.data(), bytes.size(), out);
}

bool DecodePng(const uint8_t* data, size_t size, Shot& out)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!data || !png_image_begin_read_from_memory(&image, data, size))
        return false;
    // Set after the header is read, so libpng converts any PNG colour type to 8-bit RGBA and
    // PNG_IMAGE_SIZE gives width*height*4.
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        // The Shot is cleared on failure, so a caller never keeps a half-decoded image.
        out = Shot();
        return false;
    }
    return true;
}

ShotMatch CompareShots(const Shot& actual, const Shot& reference, int tolerance, double maxShare)
{
    ShotMatch match;
    // A reference with no pixels is never a match, even against another empty shot.
    match.sameSize = actual.width == reference.width && actual.height == reference.height &&
                     actual.rgba.size() == reference.rgba.size() && !reference.rgba.empty();
    if (!match.sameSize)
        return match;
    match.pixels = static_cast<int64_t>(reference.width) * reference.height;
    // The diff starts as a copy of the reference image and is repainted pixel by pixel.
    match.diff = reference;
    for (size_t p = 0; p < reference.rgba.size(); p += 4) {
        bool off = false;
        for (int c = 0; c < 3; ++c)
            off = off || std::abs(actual.rgba[p + c] - reference.rgba[p + c]) > tolerance;
        uint8_t* out = &match.diff.rgba[p];
        if (off) {
            ++match.differing;
            out[0] = 255;
            out[1] = 0;
            out[2] = 0;
        } else {
            // Matching pixels become a dim grey between 32 and 95, e.g. white gives 765/12+32 =
            // 95, so the red marks stand out.
            const uint8_t grey = static_cast<uint8_t>((out[0] + out[1] + out[2]) / 12 + 32);
            out[0] = out[1] = out[2] = grey;
        }
    }
    // Example: 409200 pixels with maxShare 0.001 allow 409 differing pixels; a 410th makes the
    // shots differ.
    match.matches = static_cast<double>(match.differing) <= maxShare * static_cast<double>(match.pixels);
    return match;
}

// An absolute move in the primary screen's 0..65535 scale, rounded up so that the system's
// scaling down lands on the pixel.
bool MovePointer(int x, int y)
{
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    // Example at width 1920: x = 1 gives (65536+1919)/1920 = 35, which maps back to 35*1920/65536
    // ≈ 1.03, while plain division would give 34, which maps back to ≈ 0.996.
    input.mi.dx = static_cast<LONG>(((static_cast<int64_t>(x) << 16) + width - 1) / width);
    input.mi.dy = static_cast<LONG>(((static_cast<int64_t>(y) << 16) + height - 1) / height);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    if (SendInput(1, &input, sizeof(input)) != 1)
        return false;
    Sleep(30);
    // On a busy machine the pointer can land later than that.
    const ULONGLONG end = GetTickCount64() + 2000;
    for (;;) {
        POINT at;
        // Succeeds only on the exact pixel; with no match, the pointer is checked every 10 ms
        // until about 2 s after the first wait.
        if (GetCursorPos(&at) && at.x == x && at.y == y)
            return true;
        if (GetTickCount64() >= end)
            return false;
        Sleep(10);
    }
}

}  // namespace kelvra_test
