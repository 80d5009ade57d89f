// The window-screenshot helper of the whole-program tests: the tolerant comparison, its PNG files,
// finding a window, and a window's pixels read from the screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "InstallerTestSupport.h"
#include "WindowShot.h"

using kelvra_test::Shot;

namespace {

// Builds a width*height RGBA image of one colour. The resize fills every byte with 255, so alpha
// stays 255 and the loop sets the three colour bytes of each pixel.
Shot Filled(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    Shot shot;
    shot.width = width;
    shot.height = height;
    shot.rgba.resize(static_cast<size_t>(width) * height * 4, 255);
    for (size_t p = 0; p < shot.rgba.size(); p += 4) {
        shot.rgba[p] = r;
        shot.rgba[p + 1] = g;
        shot.rgba[p + 2] = b;
    }
    return shot;
}

TEST(WindowShotCompare, ToleranceAndShareAreTheLastValuesThatMatch)
{
    struct Row {
        const char* name;
        int channel;  // 0 red, 1 green, 2 blue, 3 alpha
        int delta;
        int pixels;  // how many pixels get the delta (of 100)
        int tolerance;
        double share;
        int differing;
        bool matches;
    };
    // A pixel differs when any colour channel is off by more than the tolerance, and a match needs
    // the differing share to be at most row.share. One pixel off by 9 with tolerance 8 is 1/100 =
    // 0.01, which matches; two pixels give 0.02, which fails.
    const Row rows[] = {
        {"identical", 0, 0, 0, 8, 0.0, 0, true},
        {"every pixel off by the tolerance", 1, 8, 100, 8, 0.0, 0, true},
        {"one over the tolerance, within the share", 2, 9, 1, 8, 0.01, 1, true},
        {"two over the tolerance, beyond the share", 0, 9, 2, 8, 0.01, 2, false},
        {"darker counts the same", 1, -9, 1, 8, 0.0, 1, false},
        {"alpha is not compared", 3, -255, 100, 0, 0.0, 0, true},
    };
    const Shot reference = Filled(10, 10, 100, 100, 100);
    for (const Row& row : rows) {
        Shot actual = reference;
        // Only the first row.pixels pixels change. The uint8_t cast wraps, so alpha 255 - 255
        // becomes 0, and -9 on 100 gives 91.
        for (int p = 0; p < row.pixels; ++p)
            actual.rgba[p * 4 + row.channel] = static_cast<uint8_t>(actual.rgba[p * 4 + row.channel] + row.delta);
        const kelvra_test::ShotMatch match = kelvra_test::CompareShots(actual, reference, row.tolerance, row.share);
        EXPECT_TRUE(match.sameSize) << row.name;
        EXPECT_EQ(match.pixels, 100) << row.name;
        EXPECT_EQ(match.differing, row.differing) << row.name;
        EXPECT_EQ(match.matches, row.matches) << row.name;
    }
}

TEST(WindowShotCompare, OtherSizesAndAMissingReferenceNeverMatch)
{
    const Shot reference = Filled(4, 3, 1, 2, 3);
    // A 3x4 shot has the same 12 pixels as the 4x3 reference, yet it still fails, even with
    // tolerance 255 and share 1.0.
    EXPECT_FALSE(kelvra_test::CompareShots(Filled(3, 4, 1, 2, 3), reference, 255, 1.0).matches);
    EXPECT_FALSE(kelvra_test::CompareShots(Filled(4, 4, 1, 2, 3), reference, 255, 1.0).matches);
    // Two empty shots are equal in size but still do not match.
    EXPECT_FALSE(kelvra_test::CompareShots(Shot(), Shot(), 255, 1.0).matches);
}

TEST(WindowShotCompare, DiffShowsTheDifferingPixelsInRedOverTheReferenceInGrey)
{
    const Shot reference = Filled(2, 1, 0, 200, 0);
    Shot actual = reference;
    // Green drops from 200 to 0, well past tolerance 8, so only the second pixel differs.
    actual.rgba[4 + 1] = 0;  // the second pixel loses its green
    const kelvra_test::ShotMatch match = kelvra_test::CompareShots(actual, reference, 8, 0.0);
    ASSERT_EQ(match.diff.width, 2);
    const uint8_t* same = &match.diff.rgba[0];
    const uint8_t* off = &match.diff.rgba[4];
    // The unchanged first pixel appears grey, with equal red, green and blue.
    EXPECT_TRUE(same[0] == same[1] && same[1] == same[2]) << "grey";
    EXPECT_EQ(off[0], 255);
    EXPECT_EQ(off[1], 0);
    EXPECT_EQ(off[2], 0);
}

TEST(WindowShotPng, ASavedShotLoadsBackTheSame)
{
    kelvra_test::ScratchDir folder(L"window_shot");
    Shot shot;
    shot.width = 7;
    shot.height = 5;
    // Each of the 35 pixels gets its own colour values, so a row or channel mix-up in the round
    // trip would show.
    for (int i = 0; i < 7 * 5; ++i)
        shot.rgba.insert(shot.rgba.end(), {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3), 255});
    ASSERT_TRUE(kelvra_test::SavePng(folder / L"shot.png", shot));
    Shot loaded;
    ASSERT_TRUE(kelvra_test::LoadPng(folder / L"shot.png", loaded));
    EXPECT_EQ(loaded.width, 7);
    EXPECT_EQ(loaded.height, 5);
    EXPECT_EQ(loaded.rgba, shot.rgba);

    Shot none;
    EXPECT_FALSE(kelvra_test::LoadPng(folder / L"missing.png", none));
    // The literal's size includes its terminating null byte.
    const uint8_t notPng[] = "not a PNG file";
    EXPECT_FALSE(kelvra_test::DecodePng(notPng, sizeof(notPng), none));
    // SavePng does not create a missing folder; it fails instead.
    EXPECT_FALSE(kelvra_test::SavePng(folder / L"no_folder\\shot.png", shot));
}

// A bordered pop-up of one colour in the screen's top-left corner, above the other windows.
class ColourWindow {
public:
    static constexpr COLORREF kColour = RGB(200, 40, 90);
    // The class is registered on each construction and unregistered in the destructor, so each
    // test can make its own window. m_Brush is set by its member initializer before this body uses
    // it.
    ColourWindow()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = m_Brush;
        wc.lpszClassName = L"KelvraShotTest";
        RegisterClassW(&wc);
        // A 66x50 pop-up with a one-pixel border, leaving a 64x48 client area. Topmost keeps other
        // windows from covering it on screen. Without WS_VISIBLE it stays hidden until Show.
        m_Window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"shot test",
                                   WS_POPUP | WS_BORDER, 0, 0, 66, 50, nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~ColourWindow()
    {
        if (m_Window)
            DestroyWindow(m_Window);
        UnregisterClassW(L"KelvraShotTest", GetModuleHandleW(nullptr));
        DeleteObject(m_Brush);
    }
    HWND Handle() const { return m_Window; }
    void Show()
    {
        // Shows the window without taking focus, and UpdateWindow paints it at once.
        ShowWindow(m_Window, SW_SHOWNOACTIVATE);
        UpdateWindow(m_Window);
    }
    // Whether the whole client area reads back in the window's colour.
    static bool AllColour(const Shot& shot, int left, int top, int right, int bottom)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                // Pixels are stored row by row, four bytes each, and a channel may be off by up to
                // 2. The bounds are half-open: right and bottom are excluded.
                const uint8_t* p = &shot.rgba[(static_cast<size_t>(y) * shot.width + x) * 4];
                if (std::abs(p[0] - GetRValue(kColour)) > 2 || std::abs(p[1] - GetGValue(kColour)) > 2 ||
                    std::abs(p[2] - GetBValue(kColour)) > 2)
                    return false;
            }
        return true;
    }

private:
    HBRUSH m_Brush = CreateSolidBrush(kColour);
    HWND m_Window = nullptr;
};

TEST(WindowShotFind, ByClassOrTitleAndOnlyVisibleWhenAsked)
{
    ColourWindow window;
    ASSERT_NE(window.Handle(), nullptr);
    // A null class or title is not compared, and both must match when both are given. The third
    // argument asks for visible windows only.
    EXPECT_EQ(kelvra_test::FindShotWindow(L"KelvraShotTest", nullptr, false), window.Handle());
    EXPECT_EQ(kelvra_test::FindShotWindow(nullptr, L"shot test", false), window.Handle());
    EXPECT_EQ(kelvra_test::FindShotWindow(L"KelvraShotTest", L"shot test", false), window.Handle());
    EXPECT_EQ(kelvra_test::FindShotWindow(L"KelvraShotTest", L"other title", false), nullptr);
    EXPECT_EQ(kelvra_test::FindShotWindow(L"KelvraShotTest", nullptr, true), nullptr) << "hidden";
    // While the window is hidden, the 50 ms wait gives up and returns null. After Show, it finds
    // the window.
    EXPECT_EQ(kelvra_test::WaitForShotWindow(L"KelvraShotTest", nullptr, true, 50), nullptr);
    window.Show();
    EXPECT_EQ(kelvra_test::WaitForShotWindow(L"KelvraShotTest", nullptr, true, 50), window.Handle());
}

TEST(WindowShotCapture, ReadsTheClientAreaOrTheWholeWindowFromTheScreen)
{
    ColourWindow window;
    ASSERT_NE(window.Handle(), nullptr);
    window.Show();
    Shot client, whole;
    // The screen shows the window once its painting has reached it.
    const bool painted = kelvra_test::WaitFor(
        [&] {
            MSG msg;
            // Messages are pumped inside the wait so the window gets painted while the test waits
            // up to 5000 ms.
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            return kelvra_test::CaptureWindow(window.Handle(), false, client) &&
                   ColourWindow::AllColour(client, 0, 0, client.width, client.height);
        },
        5000);
    EXPECT_TRUE(painted) << "the client area never read back in the window's colour";
    // 64x48 is the 66x50 window minus its one-pixel border on each side.
    EXPECT_EQ(client.width, 64);
    EXPECT_EQ(client.height, 48);
    ASSERT_TRUE(kelvra_test::CaptureWindow(window.Handle(), true, whole));
    ASSERT_EQ(whole.width, 66);
    ASSERT_EQ(whole.height, 50);
    // The whole-window shot is in the window's colour everywhere inside the border: x 1..64, y
    // 1..48.
    EXPECT_TRUE(ColourWindow::AllColour(whole, 1, 1, 65, 49));
    // The top row is the border.
    EXPECT_FALSE(ColourWindow::AllColour(whole, 0, 0, 66, 1)) << "the border is not the client's colour";

    const HWND gone = window.Handle();
    DestroyWindow(gone);
    // Capturing a destroyed window fails.
    EXPECT_FALSE(kelvra_test::CaptureWindow(gone, false, client));
}

}  // namespace
