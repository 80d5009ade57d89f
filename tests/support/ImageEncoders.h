// Test fixtures made with the libraries' own encoders: PNG and JPEG files in memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kstest {

// A PNG to encode. samples: width x height x channels values of bitDepth bits each (packed
// by the encoder); for a palette image one index per pixel.
struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    int colourType = 6;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlace = false;
    std::vector<uint16_t> samples;
    std::vector<uint8_t> palette;  // RGB triples
    std::vector<uint8_t> trns;     // palette alpha values
};

std::vector<uint8_t> EncodePng(const PngImage& image);

// Tightly packed 8-bit RGBA rows as an RGBA PNG.
std::vector<uint8_t> EncodeRgbaPng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);

// Colour spaces of the JPEG encoder.
enum class JpegKind {
    Grey,   // one component in, grey stored
    YCbCr,  // RGB in, YCbCr stored (the usual JPEG)
    Rgb,    // RGB in, RGB stored without a transform
    Cmyk,   // four components in, CMYK stored
    Ycck,   // four components in, YCCK stored
};

// pixels: width x height x components (1 for grey, 3 for RGB, 4 for CMYK and YCCK).
std::vector<uint8_t> EncodeJpeg(uint32_t width, uint32_t height, JpegKind kind,
                                const std::vector<uint8_t>& pixels, int quality = 95);

// Replaces the width and height in a PNG's IHDR and fixes the chunk's CRC.
void PatchPngSize(std::vector<uint8_t>& png, uint32_t width, uint32_t height);
// Replaces the width and height in a JPEG's frame header.
void PatchJpegSize(std::vector<uint8_t>& jpeg, uint16_t width, uint16_t height);
// Offset of the first byte of a JPEG's scan data (after the SOS segment), 0 when none.
size_t JpegScanStart(const std::vector<uint8_t>& jpeg);

// Writes bytes to a file; false on failure.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace kstest
