// The GL tests' shared set-up: one hidden GL view for a suite, fixture images on disk.
#pragma once
#include "renderer/KSS_RenderGlobals.h"

#include "support/GLTestWindow.h"
#include "support/ImageEncoders.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kstest {

// Repeatable RGBA pixels, every one different from its neighbours.
inline std::vector<uint8_t> Pattern(uint32_t width, uint32_t height, uint32_t seed = 1)
{
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            pixels.push_back(static_cast<uint8_t>(x * 13 + seed * 7));
            pixels.push_back(static_cast<uint8_t>(y * 29 + seed));
            pixels.push_back(static_cast<uint8_t>((x + y) * 5 + seed * 3));
            pixels.push_back(static_cast<uint8_t>(255 - x - y));
        }
    return pixels;
}

// An image placed in the top-left corner of a larger, zeroed one.
inline std::vector<uint8_t> Padded(const std::vector<uint8_t>& image, uint32_t width, uint32_t height,
                                   uint32_t outWidth, uint32_t outHeight, uint32_t channels = 4)
{
    std::vector<uint8_t> out(static_cast<size_t>(outWidth) * outHeight * channels, 0);
    for (uint32_t y = 0; y < height; ++y)
        std::copy(image.begin() + static_cast<size_t>(y) * width * channels,
                  image.begin() + static_cast<size_t>(y + 1) * width * channels,
                  out.begin() + static_cast<size_t>(y) * outWidth * channels);
    return out;
}

// One sprite record of a ".mad" description.
struct MadSprite {
    std::string name;  // empty: the record has no "NAME"
    int left, top, right, bottom;
    int srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    std::vector<int> convex;  // empty: no "CONVEX"
};

inline std::string SpriteText(const MadSprite& s)
{
    std::string text = "{";
    if (!s.name.empty())
        text += "\"NAME\":\"" + s.name + "\", ";
    text += "\"LEFT\":" + std::to_string(s.left) + ", \"TOP\":" + std::to_string(s.top) +
            ", \"RIGHT\":" + std::to_string(s.right) + ", \"BOTTOM\":" + std::to_string(s.bottom) +
            ", \"SRC_SX\":" + std::to_string(s.srcX) + ", \"SRC_SY\":" + std::to_string(s.srcY) +
            ", \"SRC_WIDTH\":" + std::to_string(s.srcWidth) + ", \"SRC_HEIGHT\":" + std::to_string(s.srcHeight);
    if (!s.convex.empty()) {
        text += ", \"CONVEX\":{";
        for (size_t i = 0; i < s.convex.size(); ++i)
            text += (i ? ", \"" : "\"") + std::to_string(i) + "\":" + std::to_string(s.convex[i]);
        text += "}";
    }
    return text + "}";
}

// A ".mad" as the engine writes it: pages keyed "0", "1", ... inside the "ATLASES" list.
// images empty: no "ATLASES_PNG".
inline std::string MadText(int width, int height, const std::vector<std::string>& images,
                    const std::vector<std::vector<MadSprite>>& pages, const std::string& version = "2")
{
    std::string text = "{\"MAD\":" + version + ", \"PREMULTIPLIED_ALPHA\":0, \"WIDTH\":" + std::to_string(width) +
                       ", \"HEIGHT\":" + std::to_string(height);
    if (!images.empty()) {
        text += ", \"ATLASES_PNG\":{";
        for (size_t i = 0; i < images.size(); ++i)
            text += (i ? ", \"" : "\"") + std::to_string(i) + "\":\"" + images[i] + "\"";
        text += "}";
    }
    text += ", \"ATLASES\":[";
    for (size_t p = 0; p < pages.size(); ++p) {
        text += (p ? ", \"" : "\"") + std::to_string(p) + "\":[";
        for (size_t i = 0; i < pages[p].size(); ++i)
            text += (i ? ", " : "") + SpriteText(pages[p][i]);
        text += "]";
    }
    return text + "]}";
}

// A 64 x 64 atlas page of 64 sprites of 8 x 8 pixels, "<prefix>0" to "<prefix>63" in rows,
// each one flat colour, written as "<prefix>.png" with its "<prefix>.mad" into the folder.
// Returns the description's path.
inline std::string WriteSpritePage(const ks::test::TempFolder& folder, const std::string& prefix)
{
    std::vector<uint8_t> pixels(64 * 64 * 4);
    std::vector<MadSprite> sprites;
    for (int i = 0; i < 64; ++i) {
        const int x = i % 8 * 8, y = i / 8 * 8;
        sprites.push_back({prefix + std::to_string(i), x, y, x + 8, y + 8});
        for (int py = y; py < y + 8; ++py)
            for (int px = x; px < x + 8; ++px) {
                uint8_t* p = &pixels[(static_cast<size_t>(py) * 64 + px) * 4];
                p[0] = static_cast<uint8_t>(i * 4);
                p[1] = static_cast<uint8_t>(255 - i * 3);
                p[2] = static_cast<uint8_t>(i * 37 % 256);
                p[3] = 255;
            }
    }
    const std::string image = folder.File(prefix + ".png");
    const std::string mad = folder.File(prefix + ".mad");
    const std::string text = MadText(64, 64, {image}, {sprites});
    if (!WriteBytes(image, EncodeRgbaPng(64, 64, pixels)) ||
        !WriteBytes(mad, std::vector<uint8_t>(text.begin(), text.end())))
        return std::string();
    return mad;
}

// One GL view for the whole suite; each test starts with its context current and nothing
// remembered as bound.
class RendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_View = new GLTestView(64, 64); }
    static void TearDownTestSuite()
    {
        delete s_View;
        s_View = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_View->Created());
        ASSERT_TRUE(s_View->MakeCurrent());
        ks::renderer::ForgetLastBoundTextures();
    }

    // Writes a PNG of RGBA pixels into the scratch folder; returns its path.
    std::string WritePng(const std::string& name, uint32_t width, uint32_t height,
                         const std::vector<uint8_t>& rgba) const
    {
        const std::string path = m_Folder.File(name);
        EXPECT_TRUE(WriteBytes(path, EncodeRgbaPng(width, height, rgba))) << path;
        return path;
    }

    inline static GLTestView* s_View = nullptr;
    ks::test::TempFolder m_Folder;
};

}  // namespace kstest
