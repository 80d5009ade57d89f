// PNG (libpng) and JPEG (libjpeg) decoding from memory, PNG writing through a pooled writer.
#include "img/KSLoadIMG.h"

#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "base/ProcessBudget.h"
#include "file/KS_FileWriter.h"
#include "file/KS_FileWriterManager.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace ks::img {

// DecodePng returns one of these as an int, and LoadPng turns each into its log line and result.
enum PngOutcome { PNG_DONE, PNG_JUMPED, PNG_NO_PALETTE, PNG_TOO_LARGE, PNG_NO_MEMORY };

using ks::base::K_MemoryManager;
using ks::base::Logger;
using ks::base::ProcessBudget;

namespace {

// Source tags for the Logger lines of the two loaders.
const char kLoadPng[] = "ks::img::KSLoadIMG::LoadPng";
const char kLoadJpeg[] = "ks::img::KSLoadIMG::LoadJpeg";

// The PNG source that PNGReadData reads from, and the JPEG error flag (main thread only).
const uint8_t* g_PngSource = nullptr;
uint32_t g_PngSourceSize = 0;
uint32_t g_PngOffset = 0;
bool g_JpegError = false;

// ---- libpng hooks ----

png_voidp PngAlloc(png_structp, png_alloc_size_t size)
{
    // The memory manager takes a 32-bit size, so libpng gets null for any request larger than
    // that, and it treats a null as running out of memory.
    if (size > 0xFFFFFFFFu)
        return nullptr;
    return K_MemoryManager::GetInstance()->Alloc(static_cast<uint32_t>(size));
}

// Blocks from PngAlloc go back to the same memory manager.
void PngFree(png_structp, png_voidp block) { K_MemoryManager::GetInstance()->Free(block); }

// Silent: every libpng error returns to the caller's set-up point, which logs its own line.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Warnings are dropped, and decoding goes on.
void PngWarning(png_structp, png_const_charp) {}

// ---- libjpeg hooks ----

struct JpegErrorManager {
    // m_Base comes first, so the info->err pointer libjpeg holds, which points at m_Base, can be
    // cast back to the whole struct in JpegErrorExit to reach m_Jump.
    jpeg_error_mgr m_Base;
    jmp_buf m_Jump;
};

// Fatal errors never return to libjpeg: decoding stops and the loader reports false.
void JpegErrorExit(j_common_ptr info)
{
    // The flag is set before the jump so that state outside the jump also shows that the decode
    // failed.
    g_JpegError = true;
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->m_Jump, 1);
}

// libjpeg messages, warnings included, are not printed.
void JpegOutputMessage(j_common_ptr) {}

// A memory source in engine memory. When the data runs out it feeds a fake end-of-image
// marker, so that a file cut inside its scan data still decodes (the rest comes out grey).
const JOCTET kFakeEndOfImage[2] = {0xFF, JPEG_EOI};

void JpegInitSource(j_decompress_ptr) {}

// The whole input sits in one buffer from the start, so any refill means the data has run out.
// Every call hands out the same two-byte end marker again.
boolean JpegFillInput(j_decompress_ptr info)
{
    WARNMS(info, JWRN_JPEG_EOF);
    info->src->next_input_byte = kFakeEndOfImage;
    info->src->bytes_in_buffer = sizeof(kFakeEndOfImage);
    return TRUE;
}

// A skip past the buffer uses up what is left and then eats the fake marker bytes. For example,
// with 3 bytes left and a count of 5: count drops to 2, the refill gives 2 bytes, and the skip
// uses them both, leaving 0.
void JpegSkipInput(j_decompress_ptr info, long count)
{
    jpeg_source_mgr* source = info->src;
    if (count <= 0)
        return;
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        JpegFillInput(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

void JpegTermSource(j_decompress_ptr) {}

jpeg_source_mgr* NewJpegSource(j_decompress_ptr info, const uint8_t* data, uint32_t size)
{
    // The source lives in engine memory, not in libjpeg's pools, so LoadJpeg frees it itself after
    // jpeg_destroy_decompress, on both its success and its failure path.
    void* block = K_MemoryManager::GetInstance()->Alloc(sizeof(jpeg_source_mgr));
    if (!block)
        return nullptr;
    jpeg_source_mgr* source = static_cast<jpeg_source_mgr*>(block);
    std::memset(source, 0, sizeof(*source));
    source->init_source = JpegInitSource;
    source->fill_input_buffer = JpegFillInput;
    source->skip_input_data = JpegSkipInput;
    // Restart-marker resync is libjpeg's own default routine.
    source->resync_to_restart = jpeg_resync_to_restart;
    source->term_source = JpegTermSource;
    source->next_input_byte = data;
    source->bytes_in_buffer = size;
    info->src = source;
    return source;
}

// Writes the rows; libpng errors come back here as false.
bool WritePngRows(png_structp png, png_infop info, FILE* file, uint32_t width, uint32_t height,
                  const uint8_t* pixels, png_bytep* rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The input rows are tightly packed, width × 4 bytes each. rows must hold height pointers, one
    // per row, all pointing into pixels.
    const uint64_t stride = static_cast<uint64_t>(width) * 4;
    for (uint32_t i = 0; i < height; ++i)
        rows[i] = const_cast<png_bytep>(pixels + static_cast<size_t>(stride * i));
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

// libpng's read callback over the in-memory source. A read past the end is a libpng error:
// a truncated PNG must fail, not decode from whatever the buffers held.
void PNGReadData(png_structp png, png_bytep destination, png_size_t length)
{
    // The sum is taken in 64 bits so a large length cannot wrap around and pass the check.
    // png_error does not return: it reaches PngError, which jumps back to DecodePng.
    if (static_cast<uint64_t>(g_PngOffset) + length > g_PngSourceSize) {
        Logger::Report(nullptr, "ks::img::PNGReadData", "# PNG File Buffer Size Error");
        png_error(png, "read past the end of the data");
    }
    std::memcpy(destination, g_PngSource + g_PngOffset, length);
    // The offset only moves forward and never goes past g_PngSourceSize.
    g_PngOffset += static_cast<uint32_t>(length);
}

uint32_t NextPow2(uint32_t value)
{
    uint32_t pow2 = 1;
    if (value == 0)
        return 0;
    // For example, 600 goes 1, 2, …, 512, 1024 and stops. The 0x80000000 cap keeps the shift from
    // wrapping to 0; the loaders pass at most kMaxSide.
    while (pow2 < value && pow2 < 0x80000000u)
        pow2 <<= 1;
    return pow2;
}

KSLoadIMG::KSLoadIMG()
    : m_Width(0), m_Height(0), m_BitDepth(8), m_Interlace(0), m_ColourType(0), m_Pow2Width(0),
      m_Pow2Height(0), m_ColourSpace(0), m_RowPointers(nullptr), m_RowPointersCapacity(0),
      m_Decoded(nullptr), m_DecodedCapacity(0), m_Converted(nullptr), m_ConvertedCapacity(0),
      m_Pixels(nullptr), m_Refused(false)
{
}

// The buffers and their budget weight are given back when the decoder goes.
KSLoadIMG::~KSLoadIMG() { Trim(); }

uint64_t KSLoadIMG::Held() const
{
    // Summed in 64 bits, since three 32-bit capacities can go past 32 bits.
    return uint64_t{m_RowPointersCapacity} + m_DecodedCapacity + m_ConvertedCapacity;
}

uint8_t* KSLoadIMG::TakePixels(uint32_t& bytes)
{
    uint8_t* pixels = m_Pixels;
    bytes = 0;
    // Only a buffer this decoder owns is handed over. Its pointer and capacity are cleared so Trim
    // neither frees it nor gives back its budget twice; the other buffer stays for the next
    // decode.
    if (pixels && pixels == m_Decoded) {
        bytes = m_DecodedCapacity;
        m_Decoded = nullptr;
        m_DecodedCapacity = 0;
    } else if (pixels && pixels == m_Converted) {
        bytes = m_ConvertedCapacity;
        m_Converted = nullptr;
        m_ConvertedCapacity = 0;
    } else {
        pixels = nullptr;
    }
    m_Pixels = nullptr;
    return pixels;
}

void KSLoadIMG::Trim()
{
    // The budget is given back for every capacity first, then the blocks are freed and all
    // pointers and capacities set to zero.
    ProcessBudget::Give(static_cast<int64_t>(Held()));
    if (K_MemoryManager* memory = K_MemoryManager::GetInstance()) {
        memory->Free(m_RowPointers);
        memory->Free(m_Decoded);
        memory->Free(m_Converted);
    }
    m_RowPointers = nullptr;
    m_Decoded = m_Converted = m_Pixels = nullptr;
    m_RowPointersCapacity = m_DecodedCapacity = m_ConvertedCapacity = 0;
}

void KSLoadIMG::ResetState()
{
    // Clears the last result's sizes and the PNG and JPEG globals but keeps the buffers and their
    // capacities, so the next decode can reuse them.
    m_Width = m_Height = m_BitDepth = m_Interlace = m_ColourType = 0;
    m_Pow2Width = m_Pow2Height = m_ColourSpace = 0;
    g_PngSource = nullptr;
    g_PngSourceSize = 0;
    g_PngOffset = 0;
    g_JpegError = false;
    m_Pixels = nullptr;
    m_Refused = false;
}

bool KSLoadIMG::Reserve(uint8_t*& buffer, uint32_t& capacity, uint64_t bytes)
{
    // Capacities are 32-bit, so anything larger is refused without touching the budget.
    if (bytes > 0xFFFFFFFFu)
        return false;
    // A buffer that is already large enough is kept as it is: buffers never shrink here.
    if (bytes <= capacity && buffer)
        return true;
    // Only the growth is charged to the budget. For example, going from 1 MB to 4 MB takes 3 MB.
    const int64_t growth = static_cast<int64_t>(bytes) - capacity;
    if (!ProcessBudget::Take(growth)) {
        m_Refused = true;
        return false;
    }
    uint8_t* grown = K_MemoryManager::GetInstance()->Realloc(buffer, static_cast<uint32_t>(bytes));
    if (!grown) {
        // When the memory manager fails, the growth goes back to the budget and the old buffer and
        // capacity stay unchanged.
        ProcessBudget::Give(growth);
        return false;
    }
    buffer = grown;
    capacity = static_cast<uint32_t>(bytes);
    return true;
}

bool KSLoadIMG::Decode(const uint8_t* data, uint32_t size, bool premultiply)
{
    // Cleared first so that a false return reflects only this decode.
    m_Refused = false;
    if (!data)
        return false;
    // FF D8 is the JPEG start-of-image marker, followed by the FF of the next marker. LoadPng
    // checks the full eight-byte PNG signature itself.
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return LoadJpeg(data, size);
    if (size >= 4 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G')
        return LoadPng(data, size, premultiply);
    return false;
}

// ---- JPEG ----

bool KSLoadIMG::LoadJpeg(const uint8_t* data, uint32_t size)
{
    // The stage tells the jump branch which line to log. An error during SCAN logs nothing here.
    enum Stage { HEADER, START, SCAN };
    ResetState();
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    // Zeroed so that the jump branch can call jpeg_destroy_decompress whatever stage the error
    // came from.
    std::memset(&info, 0, sizeof(info));
    // The error manager is installed before jpeg_create_decompress, since libjpeg reports errors
    // through it from then on.
    info.err = jpeg_std_error(&errors.m_Base);
    errors.m_Base.error_exit = JpegErrorExit;
    errors.m_Base.output_message = JpegOutputMessage;
    // Written after setjmp and read after the jump back: kept in memory.
    volatile Stage stage = HEADER;
    jpeg_source_mgr* volatile source = nullptr;

    if (setjmp(errors.m_Jump)) {
        if (stage == HEADER)
            Logger::Report(nullptr, kLoadJpeg, "# JPEG File Read Header Error");
        else if (stage == START)
            Logger::Report(nullptr, kLoadJpeg, "# JPEG File start decompress Error");
        jpeg_destroy_decompress(&info);
        // source can still be null here, when the error came before NewJpegSource returned.
        K_MemoryManager::GetInstance()->Free(source);
        return false;
    }
    jpeg_create_decompress(&info);
    source = NewJpegSource(&info, data, data ? size : 0);
    // A null source counts as a header failure.
    bool ok = source != nullptr && jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    if (!ok)
        Logger::Report(nullptr, kLoadJpeg, "# JPEG File Read Header Error");
    // Checked before any pixel buffer is reserved.
    if (ok && (info.image_width > kMaxSide || info.image_height > kMaxSide)) {
        Logger::Report(nullptr, kLoadJpeg, "# JPEG Image Size Error [%u x %u]",
                       static_cast<unsigned>(info.image_width), static_cast<unsigned>(info.image_height));
        ok = false;
    }
    if (ok) {
        // The output keeps the file's colour model: 1 component for grey, 3 for RGB; YCbCr is
        // converted to RGB by libjpeg.
        switch (info.jpeg_color_space) {
        case JCS_GRAYSCALE:
            info.out_color_space = JCS_GRAYSCALE;
            break;
        case JCS_YCbCr:
        case JCS_RGB:
            info.out_color_space = JCS_RGB;
            break;
        default:
            // CMYK and YCCK would need an inversion and a colour profile: refused.
            Logger::Report(nullptr, kLoadJpeg, "# JPEG Color Space Error [%d]",
                           static_cast<int>(info.jpeg_color_space));
            ok = false;
        }
    }
    if (ok) {
        stage = START;
        if (!jpeg_start_decompress(&info)) {
            Logger::Report(nullptr, kLoadJpeg, "# JPEG File start decompress Error");
            ok = false;
        }
    }
    if (ok) {
        stage = SCAN;
        m_Width = info.output_width;
        m_Height = info.output_height;
        m_ColourSpace = static_cast<uint32_t>(info.jpeg_color_space);
        m_Pow2Width = NextPow2(m_Width);
        m_Pow2Height = NextPow2(m_Height);
        // 2 is the PNG colour type for RGB, which callers read as RGBA.
        m_ColourType = 2;
        const uint32_t components = static_cast<uint32_t>(info.output_components);
        const uint64_t rowBytes = static_cast<uint64_t>(m_Width) * components;
        // Two buffers: the tight decoded rows, then the power-of-two RGBA result. For example, 300
        // × 200 RGB needs 900 × 200 = 180000 bytes, then 512 × 256 × 4 = 524288 bytes.
        ok = Reserve(m_Decoded, m_DecodedCapacity, rowBytes * m_Height) &&
             Reserve(m_Converted, m_ConvertedCapacity,
                     static_cast<uint64_t>(m_Pow2Width) * m_Pow2Height * 4);
        if (!ok && !m_Refused)
            Logger::Report(nullptr, kLoadJpeg, "# JPEG Memory Error [%u x %u]", m_Width, m_Height);
        while (ok && !g_JpegError && info.output_scanline < info.output_height) {
            JSAMPROW row = m_Decoded + rowBytes * info.output_scanline;
            // One scanline at a time into its tight row. A file cut short reaches the fake end
            // marker, and libjpeg finishes the remaining lines itself.
            jpeg_read_scanlines(&info, &row, 1);
        }
        if (ok) {
            const uint64_t stride = static_cast<uint64_t>(m_Pow2Width) * 4;
            for (uint32_t y = 0; y < m_Height; ++y) {
                const uint8_t* in = m_Decoded + rowBytes * y;
                uint8_t* out = m_Converted + stride * y;
                for (uint32_t x = 0; x < m_Width; ++x, out += 4, in += components) {
                    out[0] = in[0];
                    // A grey sample is copied into all three colour channels, and alpha is always
                    // opaque.
                    out[1] = components == 1 ? in[0] : in[1];
                    out[2] = components == 1 ? in[0] : in[2];
                    out[3] = 255;
                }
            }
            m_Pixels = m_Converted;
            ZeroPadding(4);
            // Called only after every line has been read.
            jpeg_finish_decompress(&info);
        }
    }
    // Runs on the success path and on every failure that did not jump.
    jpeg_destroy_decompress(&info);
    K_MemoryManager::GetInstance()->Free(source);
    return ok;
}

// ---- PNG ----

bool KSLoadIMG::LoadPng(const uint8_t* data, uint32_t size, bool premultiply)
{
    ResetState();
    // Fewer than eight bytes, or a signature mismatch, fails before any libpng state is made.
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        Logger::Report(nullptr, kLoadPng, "# PNG File Header Error");
        return false;
    }
    g_PngSource = data;
    g_PngSourceSize = size;
    // Reading starts after the signature, matching png_set_sig_bytes(8) in DecodePng.
    g_PngOffset = 8;
    // libpng's memory goes through the memory manager, and its errors jump back instead of
    // printing.
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning,
                                               nullptr, PngAlloc, PngFree);
    if (!png) {
        Logger::Report(nullptr, kLoadPng, "# PNG Read Struct Error");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        Logger::Report(nullptr, kLoadPng, "# PNG create info struct Error ");
        return false;
    }
    const int outcome = DecodePng(png, info, premultiply);
    // Destroyed on every outcome. The pixel buffers belong to this object, not to libpng.
    png_destroy_read_struct(&png, &info, nullptr);
    switch (outcome) {
    case PNG_DONE:
        return true;
    case PNG_JUMPED:
        Logger::Report(nullptr, kLoadPng, "# PNG jmp buffer Error ");
        return false;
    case PNG_TOO_LARGE:
        Logger::Report(nullptr, kLoadPng, "# PNG Image Size Error [%u x %u]", m_Width, m_Height);
        return false;
    case PNG_NO_MEMORY:
        if (!m_Refused)
            Logger::Report(nullptr, kLoadPng, "# PNG Memory Error [%u x %u]", m_Width, m_Height);
        return false;
    default:  // a palette image without its palette: no message
        return false;
    }
}

// Everything between png_read_info and the finished pixels; a libpng error jumps back here.
int KSLoadIMG::DecodePng(void* pngStruct, void* infoStruct, bool premultiply)
{
    png_structp png = static_cast<png_structp>(pngStruct);
    png_infop info = static_cast<png_infop>(infoStruct);
    // Any png_error, including a read past the end or the row-size check below, returns here as
    // PNG_JUMPED. The fields set before that point keep their values.
    if (setjmp(png_jmpbuf(png)))
        return PNG_JUMPED;
    png_set_read_fn(png, nullptr, PNGReadData);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);

    m_Width = png_get_image_width(png, info);
    m_Height = png_get_image_height(png, info);
    m_BitDepth = png_get_bit_depth(png, info);
    m_Interlace = png_get_interlace_type(png, info);
    m_ColourType = png_get_color_type(png, info);
    // Checked before any buffer is reserved, and so before NextPow2 sees the size.
    if (m_Width > kMaxSide || m_Height > kMaxSide)
        return PNG_TOO_LARGE;
    m_Pow2Width = NextPow2(m_Width);
    m_Pow2Height = NextPow2(m_Height);

    // Every image ends as 8-bit samples: 16-bit ones are stripped, packed grey and palette
    // samples are widened, grey with alpha becomes RGBA.
    uint32_t channels = 0;
    switch (m_ColourType) {
    case PNG_COLOR_TYPE_PALETTE:
        // Palette images keep one index byte per pixel; the table below widens them to RGBA.
        channels = 1;
        if (m_BitDepth < 8)
            png_set_packing(png);
        break;
    case PNG_COLOR_TYPE_GRAY:
        channels = 1;
        if (m_BitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        break;
    case PNG_COLOR_TYPE_RGB:
        channels = 3;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        // Grey with alpha comes out of libpng as RGBA, so it needs no second pass.
        channels = 4;
        png_set_gray_to_rgb(png);
        break;
    default:
        channels = 4;
        break;
    }
    if (m_BitDepth == 16)
        png_set_strip_16(png);
    m_BitDepth = 8;
    // Lets png_read_image return the full image for an interlaced file in one call.
    png_set_interlace_handling(png);
    // Applies the transforms, so the row size checked next is the size after them.
    png_read_update_info(png, info);

    const uint64_t stride = static_cast<uint64_t>(m_Pow2Width) * channels;
    // A row from libpng has to fit in a padded row. For example, an RGB width of 300 gives 900
    // bytes against a stride of 512 × 3 = 1536.
    if (png_get_rowbytes(png, info) > stride)
        png_error(png, "unexpected row size");
    uint8_t* rowBlock = reinterpret_cast<uint8_t*>(m_RowPointers);
    // There is one pointer per padded row. libpng reads only m_Height rows, and the rest stay as
    // padding.
    const bool reserved = Reserve(rowBlock, m_RowPointersCapacity,
                                  static_cast<uint64_t>(m_Pow2Height) * sizeof(uint8_t*));
    m_RowPointers = reinterpret_cast<uint8_t**>(rowBlock);
    if (!reserved || !Reserve(m_Decoded, m_DecodedCapacity, stride * m_Pow2Height))
        return PNG_NO_MEMORY;
    for (uint32_t i = 0; i < m_Pow2Height; ++i)
        m_RowPointers[i] = m_Decoded + static_cast<size_t>(stride * i);
    png_read_image(png, m_RowPointers);
    m_Pixels = m_Decoded;

    uint32_t bytesPerPixel = channels;
    if (m_ColourType == PNG_COLOR_TYPE_RGB || m_ColourType == PNG_COLOR_TYPE_PALETTE) {
        if (!Reserve(m_Converted, m_ConvertedCapacity,
                     static_cast<uint64_t>(m_Pow2Width) * m_Pow2Height * 4))
            return PNG_NO_MEMORY;
        if (m_ColourType == PNG_COLOR_TYPE_RGB) {
            ExpandRows(nullptr);
        } else {
            png_colorp palette = nullptr;
            int paletteSize = 0;
            if (!png_get_PLTE(png, info, &palette, &paletteSize))
                return PNG_NO_PALETTE;
            png_bytep alpha = nullptr;
            int alphaCount = 0;
            if (!png_get_tRNS(png, info, &alpha, &alphaCount, nullptr))
                alpha = nullptr;
            // Zeroed, so an index past the palette's end comes out as transparent black.
            uint8_t table[256 * 4] = {};
            for (int i = 0; i < paletteSize && i < 256; ++i) {
                table[i * 4 + 0] = palette[i].red;
                table[i * 4 + 1] = palette[i].green;
                table[i * 4 + 2] = palette[i].blue;
                // The tRNS values cover the first alphaCount entries; entries after them are
                // opaque.
                table[i * 4 + 3] = alpha && i < alphaCount ? alpha[i] : 255;
            }
            ExpandRows(table);
        }
        m_Pixels = m_Converted;
        bytesPerPixel = 4;
    }
    // A grey image has one byte per pixel and no alpha, so premultiplying is skipped. Every other
    // result here has four bytes per pixel.
    if (premultiply && m_ColourType != PNG_COLOR_TYPE_GRAY)
        Premultiply();
    // Padding is cleared for whichever buffer ended up holding the result.
    ZeroPadding(bytesPerPixel);
    return PNG_DONE;
}

// RGB rows (table null) or palette indices (table of 256 RGBA entries) into RGBA rows.
void KSLoadIMG::ExpandRows(const uint8_t* table)
{
    // The input stride matches the one DecodePng read with: one index byte or three RGB bytes per
    // padded pixel.
    const uint32_t inStride = m_Pow2Width * (table ? 1 : 3);
    const uint32_t outStride = m_Pow2Width * 4;
    for (uint32_t y = 0; y < m_Height; ++y) {
        const uint8_t* in = m_Decoded + static_cast<size_t>(inStride) * y;
        uint8_t* out = m_Converted + static_cast<size_t>(outStride) * y;
        for (uint32_t x = 0; x < m_Width; ++x, out += 4) {
            if (table) {
                // Each index picks four bytes from the table.
                std::memcpy(out, table + *in++ * 4, 4);
            } else {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 255;
                in += 3;
            }
        }
    }
}

void KSLoadIMG::Premultiply()
{
    const size_t stride = static_cast<size_t>(m_Pow2Width) * 4;
    for (uint32_t y = 0; y < m_Height; ++y) {
        uint8_t* pixel = m_Pixels + stride * y;
        for (uint32_t x = 0; x < m_Width; ++x, pixel += 4) {
            // The product is truncated. For example, alpha 128 and red 200 give 200 × 0.502 ≈
            // 100.4, stored as 100.
            const float a = pixel[3] / 255.0f;
            pixel[0] = static_cast<uint8_t>(static_cast<int>(pixel[0] * a));
            pixel[1] = static_cast<uint8_t>(static_cast<int>(pixel[1] * a));
            pixel[2] = static_cast<uint8_t>(static_cast<int>(pixel[2] * a));
        }
    }
}

// The buffers are reused between decodes: everything right of and below the picture is
// cleared, whatever an earlier, larger image left there.
void KSLoadIMG::ZeroPadding(uint32_t bytesPerPixel)
{
    // For example, width 300, padded to 512, at 4 bytes per pixel: 1200 bytes are used, and 848
    // bytes are cleared per row.
    const size_t stride = static_cast<size_t>(m_Pow2Width) * bytesPerPixel;
    const size_t used = static_cast<size_t>(m_Width) * bytesPerPixel;
    for (uint32_t y = 0; y < m_Height; ++y)
        std::memset(m_Pixels + stride * y + used, 0, stride - used);
    // The rows below the picture, from m_Height up to m_Pow2Height, are cleared whole.
    std::memset(m_Pixels + stride * m_Height, 0, stride * (m_Pow2Height - m_Height));
}

// ---- Writing ----

bool KSLoadIMG::SavePng(const char* path, uint32_t width, uint32_t height, const uint8_t* pixels)
{
    if (!path || !pixels)
        return false;
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngError,
                                                PngWarning, nullptr, PngAlloc, PngFree);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    using ks::file::KS_FileWriter;
    using ks::file::KS_FileWriterManager;
    KS_FileWriterManager* writers = KS_FileWriterManager::GetInstance();
    KS_FileWriter* writer = writers ? writers->New() : nullptr;
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    png_bytep* rows = nullptr;
    bool ok = false;
    // The writer's direct file has to be closed on entry and open at path. When any of these
    // checks fails, ok stays false.
    if (writer && !writer->GetDirectFile() && writer->DirectFileOpen(path)) {
        // A height of 0 still allocates one pointer, so the size passed is never 0.
        const uint64_t rowBytes = static_cast<uint64_t>(height ? height : 1) * sizeof(png_bytep);
        if (rowBytes <= 0xFFFFFFFFu)
            rows = reinterpret_cast<png_bytep*>(memory->Alloc(static_cast<uint32_t>(rowBytes)));
        // A failed row allocation skips writing, but the file is still closed below.
        ok = rows && WritePngRows(png, info, writer->GetDirectFile(), width, height, pixels, rows);
        // A close that fails (a full disk) leaves a partial file: not a success.
        if (!writer->DirectFileClose())
            ok = false;
    }
    png_destroy_write_struct(&png, &info);
    // rows can be null here, from a failed allocation or a skipped open.
    memory->Free(rows);
    if (writer)
        writers->Release(writer);
    return ok;
}

}  // namespace ks::img
