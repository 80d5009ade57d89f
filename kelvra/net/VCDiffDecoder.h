// VCDIFF decoder (RFC 3284) with the default code table, 64-bit source positions and the
// per-window Adler-32 that xdelta3 adds. Everything in the patch is checked before use.
#pragma once
#include "net/VCDiffAddressCache.h"
#include "net/VCDiffStreams.h"

#include <cstdint>

namespace ks::net {

class VCDiffDecoder {
public:
    // xdelta3's largest target window; larger ones are refused.
    static constexpr uint32_t kMaxWindow = 16u << 20;
    // Sections may exceed the window only by instruction and address overhead.
    static constexpr uint32_t kMaxEncoding = 4 * kMaxWindow;
    static constexpr uint32_t kHeaderWindow = 0xFFFFFFFFu;

    VCDiffDecoder();
    ~VCDiffDecoder();
    VCDiffDecoder(const VCDiffDecoder&) = delete;
    VCDiffDecoder& operator=(const VCDiffDecoder&) = delete;

    // Decodes the whole patch and appends the target to output. source may be null when no
    // window copies from a source. False on the first fault; what was written stays.
    bool Decode(VCDiffInput& patch, VCDiffSource* source, VCDiffOutput& output);

    // Why the last Decode failed, and in which window (kHeaderWindow for the file header).
    const char* GetError() const { return m_Error; }
    uint32_t GetErrorWindow() const { return m_ErrorWindow; }

private:
    struct Slot;

    bool Fail(const char* message);
    bool ReadByte(uint8_t& value, bool& atEnd);
    bool ReadStreamVarint(uint64_t& value, int32_t maxBits);
    bool ReadHeader();
    // done: the patch ended cleanly where a window could start.
    bool ReadWindow(bool& done);
    bool DecodeInstructions(const uint8_t* data, const uint8_t* dataEnd, const uint8_t* inst,
                            const uint8_t* instEnd, const uint8_t* addr, const uint8_t* addrEnd);
    // Bytes [offset, offset + count) of the window's segment file, through the block cache.
    bool CopySegment(uint64_t offset, uint8_t* destination, uint32_t count);
    bool Reserve(uint8_t*& buffer, uint32_t& capacity, uint32_t size);

    VCDiffInput* m_Patch = nullptr;
    VCDiffSource* m_Source = nullptr;
    VCDiffOutput* m_Output = nullptr;
    const char* m_Error = nullptr;
    uint32_t m_ErrorWindow = kHeaderWindow;
    uint32_t m_Window = kHeaderWindow;

    // The current window.
    VCDiffSource* m_SegmentFile = nullptr;
    uint64_t m_SegmentPos = 0;
    uint64_t m_SegmentLen = 0;
    uint32_t m_TargetLen = 0;
    VCDiffAddressCache m_Cache;

    uint8_t* m_Target = nullptr;
    uint32_t m_TargetCapacity = 0;
    uint8_t* m_Encoding = nullptr;
    uint32_t m_EncodingCapacity = 0;
    Slot* m_Slots = nullptr;
};

}  // namespace ks::net
