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
