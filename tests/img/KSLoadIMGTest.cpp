// Decoding PNG and JPEG files made by the libraries' own encoders, refusing broken ones, and
// writing PNGs back.
#include "img/KSLoadIMG.h"

#include "file/KS_FileWriterManager.h"
#include "support/ImageEncoders.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using ks::img::KSLoadIMG;
using kstest::JpegKind;
using kstest::LogCapture;
using kstest::PngImage;

namespace {

// PNG colour type codes as the PNG format numbers them.
constexpr int kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6;

// Samples per pixel. Grey and palette both take one, because a palette sample is an index into the
// palette.
int ChannelsOf(int colourType)
{
    return colourType == kRgb ? 3 : colourType == kGreyAlpha ? 2 : colourType == kRgba ? 4 : 1;
}

// A sample of the given depth that varies over the picture.
uint16_t Sample(uint32_t x, uint32_t y, int c, int depth)
{
    // Mixes position and channel into a value, then cuts it to the depth by masking for 16 bits or
    // by modulo 2^depth otherwise. For x=1, y=0, c=0: v = 4099 + 17 = 4116, which gives 4 at 4
    // bits and 20 at 8 bits. The modulo also keeps each palette index below the 2^depth entries
    // that MakePng builds.
    const uint32_t v = x * 4099u + y * 771u + static_cast<uint32_t>(c) * 12345u + 17u;
    return static_cast<uint16_t>(depth == 16 ? v & 0xFFFF : v % (1u << depth));
}

// How the decoder widens a sample to 8 bits: 16-bit samples are stripped to their high byte,
// small grey samples are scaled to the full range.
uint8_t ToByte(uint16_t v, int depth)
{
    // Scaling by 17, 85 and 255 maps the largest small sample to 255: 15*17, 3*85 and 1*255. Depth
    // 8 passes through unchanged.
    switch (depth) {
    case 16:
        return static_cast<uint8_t>(v >> 8);
    case 4:
        return static_cast<uint8_t>(v * 17);
    case 2:
        return static_cast<uint8_t>(v * 85);
    case 1:
        return static_cast<uint8_t>(v * 255);
    default:
        return static_cast<uint8_t>(v);
    }
}

PngImage MakePng(uint32_t w, uint32_t h, int colourType, int depth, bool interlace)
{
    // Samples are stored row by row with channels interleaved. A palette image gets 2^depth RGB
    // entries. At depth 8, i * 7 + 1 wraps modulo 256 through the uint8_t cast.
    PngImage image;
    image.width = w;
    image.height = h;
    image.colourType = colourType;
    image.bitDepth = depth;
    image.interlace = interlace;
    const int channels = ChannelsOf(colourType);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                image.samples.push_back(Sample(x, y, c, depth));
    if (colourType == kPalette) {
        const int entries = 1 << depth;
        for (int i = 0; i < entries; ++i) {
            image.palette.push_back(static_cast<uint8_t>(i * 7 + 1));
            image.palette.push_back(static_cast<uint8_t>(255 - i));
            image.palette.push_back(static_cast<uint8_t>(i * 3 + 100));
        }
    }
    return image;
}

// The pixel the decoder must give for (x, y) of the image: 4 bytes, or 1 for grey.
std::vector<uint8_t> ExpectedPixel(const PngImage& image, uint32_t x, uint32_t y)
{
    // Grey yields one byte and every other type yields RGBA. RGB gets alpha 255, and grey with
    // alpha copies its grey into all three colour channels. A palette index looks up its entry and
    // takes its alpha from trns only when the index falls within trns, otherwise 255. Palette
    // indices skip ToByte.
    const int channels = ChannelsOf(image.colourType);
    const uint16_t* s = image.samples.data() + (static_cast<size_t>(y) * image.width + x) * channels;
    auto b = [&](int c) { return ToByte(s[c], image.bitDepth); };
    switch (image.colourType) {
    case kGrey:
        return {b(0)};
    case kRgb:
        return {b(0), b(1), b(2), 255};
    case kGreyAlpha:
        return {b(0), b(0), b(0), b(1)};
    case kRgba:
        return {b(0), b(1), b(2), b(3)};
    default: {
        const size_t i = s[0];
        const uint8_t alpha = i < image.trns.size() ? image.trns[i] : 255;
        return {image.palette[i * 3], image.palette[i * 3 + 1], image.palette[i * 3 + 2], alpha};
    }
    }
}

// Leaves non-zero bytes all over the decoder's reused buffers.
void DirtyBuffers()
{
    // Two 64x64 decodes leave white RGBA and then RGB content in the decoder's buffers. A later,
    // smaller image whose padding is not zeroed then shows up in ExpectResult. The ASSERTs return
    // only from this helper, not from the calling test.
    const std::vector<uint8_t> white(64 * 64 * 4, 0xFF);
    const std::vector<uint8_t> png = kstest::EncodeRgbaPng(64, 64, white);
    ASSERT_TRUE(KSLoadIMG::GetInstance()->Decode(png.data(), static_cast<uint32_t>(png.size()), false));
    PngImage rgb = MakePng(64, 64, kRgb, 8, false);
    const std::vector<uint8_t> bytes = kstest::EncodePng(rgb);
    ASSERT_TRUE(KSLoadIMG::GetInstance()->Decode(bytes.data(), static_cast<uint32_t>(bytes.size()), false));
}

// Checks every byte of the result: the picture, then zeros right of it and below it.
void ExpectResult(const std::string& name, uint32_t w, uint32_t h, uint32_t bpp,
                  const std::function<std::vector<uint8_t>(uint32_t, uint32_t)>& expected,
                  int tolerance = 0)
{
    // Walks the whole power-of-two buffer, whose row stride is m_Pow2Width * bpp. A 13x7 image,
    // for example, sits in 16x8, and the 3 columns to the right and the row below must all be
    // zero. Only the first five mismatches are reported. The counter is advanced only when a byte
    // differs, because of the && short circuit.
    const KSLoadIMG* image = KSLoadIMG::GetInstance();
    ASSERT_EQ(image->m_Width, w) << name;
    ASSERT_EQ(image->m_Height, h) << name;
    ASSERT_EQ(image->m_Pow2Width, ks::img::NextPow2(w)) << name;
    ASSERT_EQ(image->m_Pow2Height, ks::img::NextPow2(h)) << name;
    int mismatches = 0;
    for (uint32_t y = 0; y < image->m_Pow2Height; ++y)
        for (uint32_t x = 0; x < image->m_Pow2Width; ++x) {
            const uint8_t* got = image->m_Pixels + (static_cast<size_t>(y) * image->m_Pow2Width + x) * bpp;
            const std::vector<uint8_t> want = x < w && y < h ? expected(x, y) : std::vector<uint8_t>(bpp, 0);
            for (uint32_t c = 0; c < bpp; ++c) {
                // Tolerance applies only inside the picture. Padding must be exactly zero even for
                // lossy JPEG.
                const int slack = x < w && y < h ? tolerance : 0;
                if (std::abs(got[c] - want[c]) > slack && mismatches++ < 5)
                    ADD_FAILURE() << name << ": pixel (" << x << ", " << y << ") channel " << c << " is "
                                  << int(got[c]) << ", expected " << int(want[c]);
            }
        }
}

bool DecodeBytes(const std::vector<uint8_t>& bytes, bool premultiply = false)
{
    return KSLoadIMG::GetInstance()->Decode(bytes.data(), static_cast<uint32_t>(bytes.size()), premultiply);
}

}  // namespace

// Covers every depth the PNG format allows for each colour type, plus interlaced variants. 100x50
// and 37x21 need padding, 256x256 needs none, and 1x1 is the smallest image.
TEST(KSLoadIMG, PngOfEveryColourTypeAndDepth)
{
    struct Case {
        int colourType;
        int depth;
        bool interlace;
        uint32_t w, h;
    } cases[] = {
        {kGrey, 1, false, 13, 7},      {kGrey, 2, false, 13, 7},     {kGrey, 4, false, 13, 7},
        {kGrey, 8, false, 13, 7},      {kGrey, 16, false, 13, 7},    {kGrey, 2, true, 13, 7},
        {kRgb, 8, false, 100, 50},     {kRgb, 16, false, 13, 7},     {kRgb, 8, true, 37, 21},
        {kPalette, 1, false, 13, 7},   {kPalette, 2, false, 13, 7},  {kPalette, 4, false, 13, 7},
        {kPalette, 8, false, 13, 7},   {kPalette, 4, true, 13, 7},   {kGreyAlpha, 8, false, 13, 7},
        {kGreyAlpha, 16, false, 13, 7}, {kGreyAlpha, 8, true, 13, 7}, {kRgba, 8, false, 13, 7},
        {kRgba, 16, false, 13, 7},     {kRgba, 8, true, 13, 7},      {kRgba, 8, false, 256, 256},
        {kRgba, 8, false, 1, 1},
    };
    for (const Case& c : cases) {
        const std::string name = "colour type " + std::to_string(c.colourType) + ", " +
                                 std::to_string(c.depth) + " bits" + (c.interlace ? ", interlaced" : "") +
                                 ", " + std::to_string(c.w) + "x" + std::to_string(c.h);
        const PngImage image = MakePng(c.w, c.h, c.colourType, c.depth, c.interlace);
        const std::vector<uint8_t> bytes = kstest::EncodePng(image);
        ASSERT_FALSE(bytes.empty()) << name;
        // Dirtying before every case means a decoder that leaves old bytes in the padding fails
        // here and not by chance.
        DirtyBuffers();
        ASSERT_TRUE(DecodeBytes(bytes)) << name;
        EXPECT_EQ(KSLoadIMG::GetInstance()->m_ColourType, static_cast<uint32_t>(c.colourType)) << name;
        // Grey comes back as one byte per pixel. Every other type, palette included, comes back as
        // four.
        ExpectResult(name, c.w, c.h, c.colourType == kGrey ? 1 : 4,
                     [&](uint32_t x, uint32_t y) { return ExpectedPixel(image, x, y); });
    }
}

TEST(KSLoadIMG, PaletteTransparencyCoversOnlyItsEntries)
{
    PngImage image = MakePng(16, 4, kPalette, 4, false);
    // Only entries 0 and 1 get alpha, so indices 2 to 15 must decode fully opaque.
    image.trns = {0, 128};
    ASSERT_TRUE(DecodeBytes(kstest::EncodePng(image)));
    ExpectResult("palette with tRNS", 16, 4, 4, [&](uint32_t x, uint32_t y) { return ExpectedPixel(image, x, y); });
    // Every index occurs in the picture; entries 0 and 1 carry their alpha.
    const uint8_t* pixels = KSLoadIMG::GetInstance()->m_Pixels;
    bool seen[3] = {};
    for (uint32_t i = 0; i < 16 * 4; ++i) {
        const uint16_t index = image.samples[i];
        // Width 16 and height 4 are already powers of two, so the buffer has no padding and ((i /
        // 16) * 16 + i % 16) is just i, the pixel's offset in RGBA units.
        const uint8_t alpha = pixels[((i / 16) * 16 + i % 16) * 4 + 3];
        if (index < 2)
            EXPECT_EQ(alpha, index == 0 ? 0 : 128);
        else
            EXPECT_EQ(alpha, 255);
        // Bucket 2 stands for every index without a tRNS entry. All three buckets must be hit, or
        // the alpha checks prove nothing.
        seen[index < 2 ? index : 2] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST(KSLoadIMG, PremultiplyScalesColourByAlpha)
{
    const std::vector<uint8_t> rgba = {200, 100, 50, 128, 10, 20, 30, 255, 90, 90, 90, 0};
    const std::vector<uint8_t> png = kstest::EncodeRgbaPng(3, 1, rgba);
    ASSERT_TRUE(DecodeBytes(png, true));
    // 200*128/255 ≈ 100.4, 100*128/255 ≈ 50.2 and 50*128/255 ≈ 25.1, so rounding and truncation
    // both give 100, 50, 25. Alpha 255 leaves colour as it is, and alpha 0 zeroes it.
    const std::vector<uint8_t> expected = {100, 50, 25, 128, 10, 20, 30, 255, 0, 0, 0, 0};
    ExpectResult("premultiplied", 3, 1, 4, [&](uint32_t x, uint32_t) {
        return std::vector<uint8_t>(expected.begin() + x * 4, expected.begin() + x * 4 + 4);
    });

    // Grey has no alpha to multiply by.
    PngImage grey = MakePng(5, 3, kGrey, 8, false);
    ASSERT_TRUE(DecodeBytes(kstest::EncodePng(grey), true));
    ExpectResult("grey", 5, 3, 1, [&](uint32_t x, uint32_t y) { return ExpectedPixel(grey, x, y); });
}

TEST(KSLoadIMG, JpegColourSpaces)
{
    // An odd size that is not a power of two, so both padding and JPEG's block edges are
    // exercised.
    const uint32_t w = 21, h = 11;
    auto rgbAt = [](uint32_t x, uint32_t y) {
        return std::vector<uint8_t>{static_cast<uint8_t>(40 + 4 * x), static_cast<uint8_t>(60 + 3 * y),
                                    static_cast<uint8_t>(20 + 2 * (x + y))};
    };
    std::vector<uint8_t> grey, rgb, cmyk;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            grey.push_back(static_cast<uint8_t>(30 + 5 * x + 2 * y));
            for (uint8_t v : rgbAt(x, y))
                rgb.push_back(v);
            // The CMYK samples are one constant pixel. They only feed the refusal cases below.
            for (uint8_t v : {10, 20, 30, 40})
                cmyk.push_back(v);
        }
    struct Case {
        const char* name;
        JpegKind kind;
        const std::vector<uint8_t>* pixels;
        // The number the decoder reports in m_ColourSpace for each source kind. It differs between
        // kinds even though all three decode to RGBA.
        uint32_t colourSpace;
    } cases[] = {
        {"grey", JpegKind::Grey, &grey, 1},
        {"YCbCr", JpegKind::YCbCr, &rgb, 3},
        {"RGB", JpegKind::Rgb, &rgb, 2},
    };
    for (const Case& c : cases) {
        DirtyBuffers();
        ASSERT_TRUE(DecodeBytes(kstest::EncodeJpeg(w, h, c.kind, *c.pixels))) << c.name;
        // Every accepted JPEG reports colour type 2 but is laid out as four bytes with alpha 255.
        EXPECT_EQ(KSLoadIMG::GetInstance()->m_ColourType, 2u) << c.name;
        EXPECT_EQ(KSLoadIMG::GetInstance()->m_ColourSpace, c.colourSpace) << c.name;
        ExpectResult(c.name, w, h, 4, [&](uint32_t x, uint32_t y) {
            if (c.kind == JpegKind::Grey) {
                const uint8_t g = grey[y * w + x];
                return std::vector<uint8_t>{g, g, g, 255};
            }
            std::vector<uint8_t> p = rgbAt(x, y);
            p.push_back(255);
            return p;
        }, 3);
    }

    // CMYK and YCCK sources are refused, and the refusal is logged.
    for (JpegKind kind : {JpegKind::Cmyk, JpegKind::Ycck}) {
        LogCapture log;
        EXPECT_FALSE(DecodeBytes(kstest::EncodeJpeg(w, h, kind, cmyk)));
        EXPECT_NE(log.Take().find("# JPEG Color Space Error"), std::string::npos);
    }
}

TEST(KSLoadIMG, JpegCutInItsScanDataStillDecodes)
{
    std::vector<uint8_t> grey(32 * 32);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> jpeg = kstest::EncodeJpeg(32, 32, JpegKind::Grey, grey);
    const size_t scan = kstest::JpegScanStart(jpeg);
    ASSERT_GT(scan, 0u);
    // Keeps the headers and only 20 bytes of scan data. Only the reported size is checked, not the
    // pixels.
    jpeg.resize(scan + 20);
    // The bytes that follow in memory must not be read: a copy of exactly the cut size.
    std::vector<uint8_t> exact(jpeg.begin(), jpeg.end());
    ASSERT_TRUE(DecodeBytes(exact));
    EXPECT_EQ(KSLoadIMG::GetInstance()->m_Width, 32u);
    EXPECT_EQ(KSLoadIMG::GetInstance()->m_Height, 32u);
}

TEST(KSLoadIMG, BrokenFilesFailWithoutCrashing)
{
    const PngImage image = MakePng(40, 30, kRgba, 8, false);
    const std::vector<uint8_t> png = kstest::EncodePng(image);
    std::vector<uint8_t> greyPixels(40 * 30, 99);
    const std::vector<uint8_t> jpeg = kstest::EncodeJpeg(40, 30, JpegKind::Grey, greyPixels);
    const size_t scan = kstest::JpegScanStart(jpeg);

    auto cut = [](const std::vector<uint8_t>& bytes, size_t size) {
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + size);
    };
    // XOR with 0x5A changes the byte whatever its value. Offset 50 lies past the 8-byte signature
    // and the 25-byte IHDR chunk that PNG requires first, so it damages a later chunk.
    auto flipped = [](std::vector<uint8_t> bytes, size_t at) {
        bytes[at] ^= 0x5A;
        return bytes;
    };
    auto pngSized = [&](uint32_t w, uint32_t h) {
        std::vector<uint8_t> bytes = png;
        kstest::PatchPngSize(bytes, w, h);
        return bytes;
    };
    auto jpegSized = [&](uint16_t w, uint16_t h) {
        std::vector<uint8_t> bytes = jpeg;
        kstest::PatchJpegSize(bytes, w, h);
        return bytes;
    };
    std::vector<uint8_t> badPrecision = jpeg;
    // Finds the first FF C0 marker after the two-byte start marker. Its two length bytes follow,
    // so at + 4 is the sample precision, which is set to 7.
    for (size_t at = 2; at + 4 < badPrecision.size(); ++at)
        if (badPrecision[at] == 0xFF && badPrecision[at + 1] == 0xC0) {
            badPrecision[at + 4] = 7;
            break;
        }
    std::vector<uint8_t> noise = ks::test::NoiseBytes(300, 3);
    // The JPEG start marker followed by 0xFF makes the noise pass as a JPEG, so it reaches the
    // header reader and is not refused silently.
    noise[0] = 0xFF;
    noise[1] = 0xD8;
    noise[2] = 0xFF;

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* line;  // a line the failure logs
    } cases[] = {
        {"PNG cut in its signature", cut(png, 6), "# PNG File Header Error"},
        {"PNG cut in its header", cut(png, 20), "# PNG File Buffer Size Error"},
        {"PNG cut in its image data", cut(png, png.size() / 2), "# PNG jmp buffer Error "},
        {"PNG with a damaged chunk", flipped(png, 50), "# PNG jmp buffer Error "},
        {"PNG 8,193 wide", pngSized(8193, 30), "# PNG Image Size Error [8193 x 30]"},
        {"PNG 8,193 high", pngSized(40, 8193), "# PNG Image Size Error [40 x 8193]"},
        {"PNG 100,000 wide", pngSized(100000, 30), "# PNG Image Size Error [100000 x 30]"},
        {"JPEG cut after its start", cut(jpeg, 3), "# JPEG File Read Header Error"},
        {"JPEG cut in its tables", cut(jpeg, 30), "# JPEG File Read Header Error"},
        {"JPEG cut in its scan header", cut(jpeg, scan - 4), "# JPEG File start decompress Error"},
        {"JPEG with a bad precision", badPrecision, "# JPEG File Read Header Error"},
        {"JPEG of noise", noise, "# JPEG File Read Header Error"},
        {"JPEG 8,193 wide", jpegSized(8193, 30), "# JPEG Image Size Error [8193 x 30]"},
        {"JPEG 65,000 high", jpegSized(40, 65000), "# JPEG Image Size Error [40 x 65000]"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(DecodeBytes(c.bytes)) << c.name;
        const std::string lines = log.Take();
        EXPECT_NE(lines.find(c.line), std::string::npos) << c.name << " logged:\n" << lines;
    }
}

TEST(KSLoadIMG, UnknownDataIsRefusedSilently)
{
    // None of these may log. Empty input is passed as a null pointer. FF D8 alone is silent, while
    // the three bytes FF D8 FF in the cut-after-start case log a header error. Likewise, three PNG
    // signature bytes are silent where six log.
    const std::vector<uint8_t> cases[] = {
        {}, {0xFF, 0xD8}, {'G', 'I', 'F', '8', '9', 'a'}, {0x89, 'P', 'N'}, {'B', 'M', 0, 0, 0, 0},
    };
    for (const auto& bytes : cases) {
        LogCapture log;
        EXPECT_FALSE(KSLoadIMG::GetInstance()->Decode(bytes.empty() ? nullptr : bytes.data(),
                                                      static_cast<uint32_t>(bytes.size()), false));
        EXPECT_EQ(log.Take(), "");
    }
}

class SavePng : public ::testing::Test {
protected:
    // Counts the writers the manager holds open. Each test compares the count before and after
    // SavePng to check the writer was given back, on success and on failure alike.
    static size_t LiveWriters() { return ks::file::KS_FileWriterManager::GetInstance()->m_Live.size(); }
    ks::test::TempFolder m_Folder;
};

TEST_F(SavePng, DecodesBackEqual)
{
    const uint32_t w = 7, h = 5;  // odd width: rows are packed, not padded
    // Noise fills the alpha channel too, so a writer that dropped or forced alpha would fail the
    // comparison.
    const std::vector<uint8_t> rgba = ks::test::NoiseBytes(w * h * 4, 11);
    const std::string path = m_Folder.File("saved.png");
    const size_t writers = LiveWriters();
    ASSERT_TRUE(KSLoadIMG::SavePng(path.c_str(), w, h, rgba.data()));
    EXPECT_EQ(LiveWriters(), writers);

    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(DecodeBytes(file));
    // A saved PNG is RGBA, colour type 6.
    EXPECT_EQ(KSLoadIMG::GetInstance()->m_ColourType, 6u);
    ExpectResult("saved", w, h, 4, [&](uint32_t x, uint32_t y) {
        const auto at = rgba.begin() + (y * w + x) * 4;
        return std::vector<uint8_t>(at, at + 4);
    });
}

TEST_F(SavePng, FailuresGiveTheWriterBack)
{
    const std::vector<uint8_t> rgba(16, 1);
    const std::string noFolder = m_Folder.File("missing/folder/x.png");
    const std::string zeroWidth = m_Folder.File("zero.png");
    struct Case {
        const char* name;
        const char* path;
        uint32_t w, h;
        const uint8_t* pixels;
    } cases[] = {
        {"no pixels", zeroWidth.c_str(), 2, 2, nullptr},
        {"no path", nullptr, 2, 2, rgba.data()},
        {"folder missing", noFolder.c_str(), 2, 2, rgba.data()},
        {"zero width", zeroWidth.c_str(), 0, 2, rgba.data()},
    };
    for (const Case& c : cases) {
        const size_t writers = LiveWriters();
        EXPECT_FALSE(KSLoadIMG::SavePng(c.path, c.w, c.h, c.pixels)) << c.name;
        EXPECT_EQ(LiveWriters(), writers) << c.name;
    }
    // The file of the failed write was closed: it can be removed.
    EXPECT_EQ(std::remove(zeroWidth.c_str()), 0);
}
