// Test fixtures made with libpng's and libjpeg's encoders.
#include "support/ImageEncoders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace kstest {

namespace {

// libpng's write callback: the I/O pointer is the vector handed to png_set_write_fn in EncodePng,
// and each block libpng produces is appended to it in order.
void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Grey and palette types fall to the default of 1 sample a pixel. For a palette image the one
// sample is the index.
int ChannelsOf(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// One row of samples packed at the bit depth, most significant bits first, 16-bit big-endian.
std::vector<uint8_t> PackRow(const uint16_t* samples, size_t count, int depth)
{
    // Samples are masked to the depth, so a too-large value cannot spill into its neighbour.
    std::vector<uint8_t> row;
    if (depth == 16) {
        for (size_t i = 0; i < count; ++i) {
            row.push_back(static_cast<uint8_t>(samples[i] >> 8));
            row.push_back(static_cast<uint8_t>(samples[i]));
        }
    } else if (depth == 8) {
        for (size_t i = 0; i < count; ++i)
            row.push_back(static_cast<uint8_t>(samples[i]));
    } else {
        // Sub-byte depths round the row up to whole bytes: 5 samples at 4 bits are 20 bits, which
        // makes 3 bytes with the last nibble zero.
        row.assign((count * depth + 7) / 8, 0);
        for (size_t i = 0; i < count; ++i) {
            const size_t bit = i * depth;
            // Sample 5 at depth 2 starts at bit 10, so it goes into byte 1 with shift 8 - 2 - 2 =
            // 4, which is bits 5 and 4 of that byte.
            const int shift = 8 - depth - static_cast<int>(bit % 8);
            row[bit / 8] |= static_cast<uint8_t>((samples[i] & ((1 << depth) - 1)) << shift);
        }
    }
    return row;
}

}  // namespace

std::vector<uint8_t> EncodePng(const PngImage& image)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any error after this point, so a bad header or depth gives an
    // empty vector instead of a partial file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colourType,
                 image.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty()) {
        // Only whole RGB triples count; one or two trailing bytes are ignored.
        std::vector<png_color> palette(image.palette.size() / 3);
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = {image.palette[i * 3], image.palette[i * 3 + 1], image.palette[i * 3 + 2]};
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    if (!image.trns.empty())
        png_set_tRNS(png, info, const_cast<png_bytep>(image.trns.data()),
                     static_cast<int>(image.trns.size()), nullptr);
    png_write_info(png, info);
    // Samples a row, not bytes: width 4 RGBA is 16 samples. image.samples must hold height times
    // this many values.
    const size_t perRow = static_cast<size_t>(image.width) * ChannelsOf(image.colourType);
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_bytep> pointers;
    // Each packed row stays alive in rows until png_write_image has read it through pointers.
    for (uint32_t y = 0; y < image.height; ++y)
        rows.push_back(PackRow(image.samples.data() + perRow * y, perRow, image.bitDepth));
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Relies on PngImage's defaults of colour type 6 and depth 8, so each byte becomes one RGBA
// sample.
std::vector<uint8_t> EncodeRgbaPng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba)
{
    PngImage image;
    image.width = width;
    image.height = height;
    image.samples.assign(rgba.begin(), rgba.end());
    return EncodePng(image);
}

std::vector<uint8_t> EncodeJpeg(uint32_t width, uint32_t height, JpegKind kind,
                                const std::vector<uint8_t>& pixels, int quality)
{
    // With jpeg_std_error, a libjpeg error ends the process instead of returning.
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows buffer itself; buffer and size hold the whole file only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    // in_color_space must be set before jpeg_set_defaults, which picks the stored colour space and
    // component settings from it.
    switch (kind) {
    case JpegKind::Grey:
        info.input_components = 1;
        info.in_color_space = JCS_GRAYSCALE;
        break;
    case JpegKind::YCbCr:
    case JpegKind::Rgb:
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        break;
    case JpegKind::Cmyk:
    case JpegKind::Ycck:
        info.input_components = 4;
        info.in_color_space = JCS_CMYK;
        break;
    }
    jpeg_set_defaults(&info);
    // Only Rgb and Ycck change the stored space. YCbCr keeps the default conversion from RGB, and
    // Cmyk keeps CMYK.
    if (kind == JpegKind::Rgb)
        jpeg_set_colorspace(&info, JCS_RGB);
    else if (kind == JpegKind::Ycck)
        jpeg_set_colorspace(&info, JCS_YCCK);
    jpeg_set_quality(&info, quality, TRUE);
    // No chroma subsampling: decoded colours stay within a few steps of the input.
    for (int i = 0; i < info.num_components; ++i)
        info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    // Bytes a scanline: a 10-pixel RGB row is 30 bytes. pixels must hold height rows of this size.
    const size_t stride = static_cast<size_t>(width) * info.input_components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + stride * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The encoder is already destroyed, so the malloc'd buffer is copied out and then freed here.
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Assumes IHDR is the first chunk: width at bytes 16 to 19 and height at 20 to 23. The CRC covers
// the type and the 13 data bytes, 17 bytes from offset 12, and is stored at 29.
void PatchPngSize(std::vector<uint8_t>& png, uint32_t width, uint32_t height)
{
    // Signature (8), chunk length (4), "IHDR" (4), then width and height big-endian.
    const uint32_t values[2] = {width, height};
    for (int v = 0; v < 2; ++v)
        for (int i = 0; i < 4; ++i)
            png[16 + v * 4 + i] = static_cast<uint8_t>(values[v] >> (24 - 8 * i));
    const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

namespace {

// Offset of the first marker of the given code, 0 when none.
size_t FindMarker(const std::vector<uint8_t>& jpeg, uint8_t code)
{
    // Starts after the 2-byte SOI. Each segment's length counts its own 2 bytes but not the
    // marker, so APP0 at 2 with length 16 leads to the next marker at 20.
    size_t at = 2;
    // Stops at the first byte that is not a marker, such as scan data, or when fewer than 4 bytes
    // remain.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        if (jpeg[at + 1] == code)
            return at;
        at += 2 + ((jpeg[at + 2] << 8) | jpeg[at + 3]);
    }
    return 0;
}

}  // namespace

void PatchJpegSize(std::vector<uint8_t>& jpeg, uint16_t width, uint16_t height)
{
    // SOF0: marker, length (2), precision (1), height (2), width (2).
    const size_t sof = FindMarker(jpeg, 0xC0);
    // A file without SOF0, such as one with another frame type, is left unchanged.
    if (!sof)
        return;
    // Precision sits at sof + 4, so height is at 5 and 6 and width at 7 and 8, high byte first.
    jpeg[sof + 5] = static_cast<uint8_t>(height >> 8);
    jpeg[sof + 6] = static_cast<uint8_t>(height);
    jpeg[sof + 7] = static_cast<uint8_t>(width >> 8);
    jpeg[sof + 8] = static_cast<uint8_t>(width);
}

size_t JpegScanStart(const std::vector<uint8_t>& jpeg)
{
    const size_t sos = FindMarker(jpeg, 0xDA);
    // Skips the marker and the SOS header: with SOS at 600 and length 12, the scan data starts at
    // 614.
    return sos ? sos + 2 + ((jpeg[sos + 2] << 8) | jpeg[sos + 3]) : 0;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Binary mode keeps the bytes unchanged. fclose's result counts because buffered data is
    // written on close.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace kstest
