// PNG and JPEG decoding from memory into power-of-two pixel buffers, and PNG writing.
#pragma once
#include "base/Singleton.h"

#include <cstdint>

namespace ks::img {

// One process-wide decoder (main thread only). A decode's result stays valid until the next
// decode or Trim: rows of m_Pow2Width pixels, m_Pow2Height rows, the picture in the top-left corner and
// every byte outside it 0. Four bytes (RGBA) per pixel, except one byte of grey for a PNG of
// colour type 0 (the callers read m_ColourType 0 as grey and every other value as RGBA).
class KSLoadIMG : public ks::base::Singleton<KSLoadIMG> {
public:
    // Sides above this are refused before anything is allocated for the pixels.
    static constexpr uint32_t kMaxSide = 8192;

    KSLoadIMG();
    ~KSLoadIMG() override;

    // Picks the loader by the first bytes: FF D8 FF is JPEG, "PNG" at offset 1 is PNG; anything
    // else (or too few bytes) is false without a message.
    bool Decode(const uint8_t* data, uint32_t size, bool premultiply);
    bool LoadJpeg(const uint8_t* data, uint32_t size);
    bool LoadPng(const uint8_t* data, uint32_t size, bool premultiply);

    // Writes tightly packed RGBA rows (width x 4 bytes each) as an 8-bit RGBA PNG through a
    // pooled file writer's direct file. False on any failure; the writer goes back to its pool.
    static bool SavePng(const char* path, uint32_t width, uint32_t height, const uint8_t* pixels);

    // Gives the buffers back (and their weight to the process budget) once a decode's pixels are
    // taken: a large picture's buffers would otherwise stay for the process's life.
    void Trim();
    // The bytes the buffers hold, weighed in the process budget.
    uint64_t Held() const;
    // Hands the buffer that holds the last result (m_Pixels) over, with its weight in the
    // process budget: `bytes` of it, which the caller gives back when it frees the buffer
    // (K_MemoryManager). Null when there is no result.
    uint8_t* TakePixels(uint32_t& bytes);

    uint32_t m_Width;
    uint32_t m_Height;
    uint32_t m_BitDepth;
    uint32_t m_Interlace;
    uint32_t m_ColourType;  // PNG colour type; 2 after a JPEG
    uint32_t m_Pow2Width;
    uint32_t m_Pow2Height;
    uint32_t m_ColourSpace;  // JPEG colour space of the last JPEG
    uint8_t** m_RowPointers;
    uint32_t m_RowPointersCapacity;
    uint8_t* m_Decoded;
    uint32_t m_DecodedCapacity;
    uint8_t* m_Converted;
    uint32_t m_ConvertedCapacity;
    uint8_t* m_Pixels;  // m_Decoded or m_Converted, whichever holds the result
    // The last decode failed because the process budget had no room for its buffers (no line:
    // the caller reports it).
    bool m_Refused;

private:
    void ResetState();
    // Grows one of the buffers (never shrinks it), weighed in the process budget; false when
    // memory runs out or the budget has no room (m_Refused set).
    bool Reserve(uint8_t*& buffer, uint32_t& capacity, uint64_t bytes);
    // libpng's structures as void*, so that this header does not pull in png.h.
    int DecodePng(void* png, void* info, bool premultiply);
    void ExpandRows(const uint8_t* table);
    void Premultiply();
    void ZeroPadding(uint32_t bytesPerPixel);
};

// The next power of two at or above value (value itself when it is one; 0 stays 0).
uint32_t NextPow2(uint32_t value);

}  // namespace ks::img
