// The atlas: its description against its page image.
#include "ResourceTestUtil.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using ks::file::KS_Json;
using ks::file::KSS_Branch;

namespace {

// Side of the single square atlas page in pixels; the description's WIDTH and HEIGHT, the decoded
// PNG's size and every padded sprite edge are all checked against it.
constexpr int kPage = 1024;
constexpr int kPad = 2;  // copies of the edge pixels around every sprite
// Folder part that every sprite name must start with; names are compared with it stripped, so
// "Resources/Ver.2/Btn_Sub.png" counts as "Btn_Sub.png".
const std::string kPrefix = "Resources/Ver.2/";

// One sprite rectangle in page pixels, with left and top inclusive and right and bottom exclusive,
// so the width is right - left and the pixel loops run x < right.
struct Sprite {
    std::string name;
    int left, top, right, bottom;
};

// SetUpTestSuite reads the description and decodes the page image once into the static members,
// and every test reads only those shared values.
class Atlas : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        KS_Json json;
        // An ASSERT here only returns from SetUpTestSuite, so any statics not yet filled stay zero
        // or empty.
        ASSERT_TRUE(LoadEmbeddedJson(json, "main_ui.mad"));
        KSS_Branch* root = json.GetRoot();
        s_Version = IntValue(json, "MAD", root);
        s_Premultiplied = IntValue(json, "PREMULTIPLIED_ALPHA", root);
        s_Width = IntValue(json, "WIDTH", root);
        s_Height = IntValue(json, "HEIGHT", root);
        // The page image's file name is element "0" of ATLASES_PNG, the image of the only page.
        s_Image = Value(json, "0", json.FindBranch("ATLASES_PNG", root));
        KSS_Branch* atlases = json.FindBranch("ATLASES", root);
        ASSERT_NE(atlases, nullptr);
        EXPECT_TRUE(json.Is_List(atlases));
        EXPECT_EQ(json.Get_ListCount(atlases), 1) << "one page";
        KSS_Branch* page = json.FindBranch("0", atlases);
        ASSERT_NE(page, nullptr);
        // Each list entry of page "0" is one sprite record; its SRC_WIDTH and SRC_HEIGHT must
        // equal the rectangle's extent, e.g. LEFT 10 and RIGHT 42 need SRC_WIDTH 32.
        for (int i = 0; i < json.Get_ListCount(page); ++i) {
            KSS_Branch* record = json.Get_List(i, page);
            ASSERT_NE(record, nullptr);
            Sprite s{Value(json, "NAME", record), IntValue(json, "LEFT", record), IntValue(json, "TOP", record),
                     IntValue(json, "RIGHT", record), IntValue(json, "BOTTOM", record)};
            EXPECT_EQ(IntValue(json, "SRC_WIDTH", record), s.right - s.left) << s.name;
            EXPECT_EQ(IntValue(json, "SRC_HEIGHT", record), s.bottom - s.top) << s.name;
            s_Sprites.push_back(s);
        }

        const std::string png = EmbeddedBytes("main_ui_0.png");
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        // This reads only the header, which fills width and height; the format must be set before
        // PNG_IMAGE_SIZE and the finish call so that libpng converts every pixel to four bytes of
        // RGBA.
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
        image.format = PNG_FORMAT_RGBA;
        s_PngWidth = static_cast<int>(image.width);
        s_PngHeight = static_cast<int>(image.height);
        s_Pixels.resize(PNG_IMAGE_SIZE(image));
        // A row stride of 0 asks for packed rows of width × 4 bytes, which is the layout Pixel
        // indexes.
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, s_Pixels.data(), 0, nullptr));
    }

    // Returns the RGBA bytes of pixel (x, y) with no bounds check, so callers must stay inside the
    // page; e.g. (3, 2) on a 1024-wide page starts at byte (2 × 1024 + 3) × 4 = 8204.
    static const uint8_t* Pixel(int x, int y) { return &s_Pixels[(static_cast<size_t>(y) * s_PngWidth + x) * 4]; }

    static int s_Version, s_Premultiplied, s_Width, s_Height, s_PngWidth, s_PngHeight;
    static std::string s_Image;
    static std::vector<Sprite> s_Sprites;
    static std::vector<uint8_t> s_Pixels;
};

int Atlas::s_Version, Atlas::s_Premultiplied, Atlas::s_Width, Atlas::s_Height, Atlas::s_PngWidth,
    Atlas::s_PngHeight;
std::string Atlas::s_Image;
std::vector<Sprite> Atlas::s_Sprites;
std::vector<uint8_t> Atlas::s_Pixels;

TEST_F(Atlas, OnePageOfTheFixedSizeWithStraightAlpha)
{
    EXPECT_EQ(s_Version, 2);
    EXPECT_EQ(s_Premultiplied, 0);
    EXPECT_EQ(s_Width, kPage);
    EXPECT_EQ(s_Height, kPage);
    EXPECT_EQ(s_Image, "img/main_ui_0.png");
    EXPECT_EQ(s_PngWidth, kPage);
    EXPECT_EQ(s_PngHeight, kPage);
}

TEST_F(Atlas, FortyThreePrefixedSpritesWithTheNamesTheSceneUses)
{
    ASSERT_EQ(s_Sprites.size(), 43u);
    std::set<std::string> names;
    for (const Sprite& s : s_Sprites) {
        EXPECT_EQ(s.name.compare(0, kPrefix.size(), kPrefix), 0) << s.name;
        // insert() reports false for a name already present, so each stripped name must occur
        // once.
        EXPECT_TRUE(names.insert(s.name.substr(kPrefix.size())).second) << "twice: " << s.name;
    }
    // These are the names the scene refers to; each must be present exactly once.
    for (const char* fixed : {"Btn_Sub.png", "Btn_Sub_01.png", "SelectBox.png", "Icon_Checkbox_Off.png",
                              "Icon_Checkbox_On.png", "Icon_System_Close.png", "Icon_System_Min.png",
                              "Icon_Alert.png", "DORVA_logo.png", "simpleColor_4x4.png"})
        EXPECT_EQ(names.count(fixed), 1u) << fixed;
}

TEST_F(Atlas, SpritesLieInsideThePageWithTheirPaddingAndApart)
{
    for (size_t i = 0; i < s_Sprites.size(); ++i) {
        const Sprite& a = s_Sprites[i];
        EXPECT_LT(a.left, a.right) << a.name;
        EXPECT_LT(a.top, a.bottom) << a.name;
        // The padding must also fit on the page, so left and top are at least 2, and right and
        // bottom are at most 1022.
        EXPECT_GE(a.left - kPad, 0) << a.name;
        EXPECT_GE(a.top - kPad, 0) << a.name;
        EXPECT_LE(a.right + kPad, kPage) << a.name;
        EXPECT_LE(a.bottom + kPad, kPage) << a.name;
        for (size_t j = i + 1; j < s_Sprites.size(); ++j) {
            const Sprite& b = s_Sprites[j];
            // Two padded rectangles are apart when one ends at or before the other begins on
            // either axis; e.g. a.right 50 and b.left 54 give 52 <= 52, which is apart, while
            // b.left 53 overlaps.
            const bool apart = a.right + kPad <= b.left - kPad || b.right + kPad <= a.left - kPad ||
                               a.bottom + kPad <= b.top - kPad || b.bottom + kPad <= a.top - kPad;
            EXPECT_TRUE(apart) << a.name << " and " << b.name << " (with their padding) overlap";
        }
    }
}

TEST_F(Atlas, NoSpriteIsBlankAndThePaddingCopiesTheEdge)
{
    for (const Sprite& s : s_Sprites) {
        bool visible = false;
        // A sprite is visible if any pixel has non-zero alpha; both loops stop at the first such
        // pixel.
        for (int y = s.top; y < s.bottom && !visible; ++y)
            for (int x = s.left; x < s.right && !visible; ++x)
                visible = Pixel(x, y)[3] != 0;
        EXPECT_TRUE(visible) << s.name << " is blank";

        // Each padding pixel equals the nearest pixel of the sprite.
        int wrong = 0;
        for (int y = s.top - kPad; y < s.bottom + kPad; ++y) {
            for (int x = s.left - kPad; x < s.right + kPad; ++x) {
                if (x >= s.left && x < s.right && y >= s.top && y < s.bottom)
                    continue;
                // The nearest sprite pixel comes from clamping into [left, right - 1] × [top,
                // bottom - 1], so the corner (left - 2, top - 1) maps to (left, top).
                const int nx = x < s.left ? s.left : (x >= s.right ? s.right - 1 : x);
                const int ny = y < s.top ? s.top : (y >= s.bottom ? s.bottom - 1 : y);
                // All four channels must match. Mismatches are counted rather than stopping at the
                // first, so the message gives a total for each sprite.
                wrong += std::memcmp(Pixel(x, y), Pixel(nx, ny), 4) != 0;
            }
        }
        EXPECT_EQ(wrong, 0) << s.name;
    }
}

TEST_F(Atlas, PlainColourPatchIsOpaqueWhite)
{
    for (const Sprite& s : s_Sprites) {
        // The patch is found by its full prefixed name. The loop returns after checking it, so
        // FAIL is reached only when no sprite has that name.
        if (s.name != kPrefix + "simpleColor_4x4.png")
            continue;
        EXPECT_EQ(s.right - s.left, 4);
        EXPECT_EQ(s.bottom - s.top, 4);
        for (int y = s.top; y < s.bottom; ++y)
            for (int x = s.left; x < s.right; ++x)
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(Pixel(x, y)[c], 255) << x << "," << y;
        return;
    }
    FAIL() << "no simpleColor_4x4.png";
}

}  // namespace
