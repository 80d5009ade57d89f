// VCDIFF (RFC 3284) header walk: lengths only, no instruction is read.
#include "net/VCDiffBounds.h"

#include "net/VCDiffFile.h"

#include <cstring>
#include <initializer_list>

namespace ks::net {

namespace {

constexpr uint8_t kMagic[3] = {0xD6, 0xC3, 0xC4};
// Header indicator bits.
constexpr uint8_t VCD_SECONDARY = 0x01;
constexpr uint8_t VCD_CODETABLE = 0x02;
constexpr uint8_t VCD_APPHEADER = 0x04;
// Window indicator bits.
constexpr uint8_t VCD_SOURCE = 0x01;
constexpr uint8_t VCD_TARGET = 0x02;
constexpr uint8_t VCD_ADLER32 = 0x04;
// A window header is at most 46 bytes.
constexpr uint32_t kWindowHeader = 64;

// A varint of at most maxBits bits.
bool ReadVarint(const uint8_t*& p, const uint8_t* end, int32_t maxBits, uint64_t& value)
{
    // For 32 bits the limit is 0xFFFFFFFF and the loop allows (32 + 6) / 7 = 5 bytes; for 64 bits
    // the limit is all ones and 10 bytes are allowed.
    const uint64_t limit = maxBits >= 64 ? ~0ull : (1ull << maxBits) - 1;
    value = 0;
    for (int32_t i = 0; i < (maxBits + 6) / 7; ++i) {
        // Testing against limit >> 7 before the shift means seven more bits can never carry the
        // value past 64 bits.
        if (p == end || value > (limit >> 7))
            return false;
        const uint8_t b = *p++;
        value = (value << 7) | (b & 0x7F);
        if (value > limit)
            return false;
        // Example: bytes 0x81 0x00 give (1 << 7) | 0 = 128, ending at the second byte, whose top
        // bit is clear.
        if (!(b & 0x80))
            return true;
    }
    // Every allowed byte had its continuation bit set, so the number is longer than maxBits
    // permits.
    return false;
}

// A 32-bit varint read from the file at offset; used: its own length.
bool ReadVarintAt(VCDiffFile& file, uint64_t offset, uint64_t& value, uint64_t& used)
{
    // Five bytes hold any 32-bit varint; near the end of the file fewer may be read, and decoding
    // is then bounded by what was read.
    uint8_t bytes[5];
    const int64_t got = file.ReadAt(offset, bytes, sizeof(bytes));
    const uint8_t* p = bytes;
    if (got <= 0 || !ReadVarint(p, bytes + got, 32, value))
        return false;
    used = static_cast<uint64_t>(p - bytes);
    return true;
}

}  // namespace

bool VCDiffBounds::Fail(const char* message)
{
    m_Error = message;
    return false;
}

bool VCDiffBounds::Check(const char* path)
{
    m_Error = nullptr;
    m_Window = kHeaderWindow;
    VCDiffFile file;
    if (!file.OpenRead(path))
        return Fail("the patch cannot be read");
    const uint64_t size = file.Size();

    uint8_t header[5];
    // Offset 3, the version byte, is not examined here; offset 4 is the header indicator.
    if (file.ReadAt(0, header, 5) != 5 || memcmp(header, kMagic, 3) != 0)
        return Fail("not a VCDIFF patch");
    uint64_t pos = 5;
    // With secondary compression the header carries one more byte, the compressor id, which is
    // skipped.
    if (header[4] & VCD_SECONDARY)
        ++pos;
    // The code table data and then the application data each come as a varint length followed by
    // that many bytes; an absent part takes no room.
    for (const uint8_t part : {VCD_CODETABLE, VCD_APPHEADER}) {
        if (!(header[4] & part))
            continue;
        uint64_t length = 0, used = 0;
        if (!ReadVarintAt(file, pos, length, used))
            return Fail("the patch ends inside its header");
        pos += used;
        if (length > size - pos)
            return Fail("the patch ends inside its header");
        pos += length;
    }

    // Windows are numbered from 0 so a failure names the window it was found in; a patch that ends
    // right after its header passes with no windows.
    for (m_Window = 0; pos < size; ++m_Window) {
        uint8_t bytes[kWindowHeader];
        // A window header near the end of the file yields fewer than 64 bytes, and each varint
        // read below stops at end.
        const int64_t got = file.ReadAt(pos, bytes, kWindowHeader);
        if (got <= 0)
            return Fail("the patch cannot be read");
        const uint8_t* p = bytes;
        const uint8_t* end = bytes + got;
        const uint8_t indicator = *p++;
        uint64_t segLen = 0, segPos = 0, encLen = 0;
        if ((indicator & (VCD_SOURCE | VCD_TARGET)) &&
            (!ReadVarint(p, end, 32, segLen) || !ReadVarint(p, end, 64, segPos)))
            return Fail("the patch ends inside a window header");
        if (!ReadVarint(p, end, 32, encLen))
            return Fail("the patch ends inside a window header");
        if (encLen > kMaxSection)
            return Fail("the window's encoding is too large");
        const uint64_t encStart = pos + static_cast<uint64_t>(p - bytes);
        if (encLen > size - encStart)
            return Fail("the window runs past the end of the patch");

        uint64_t targetLen = 0, lengths[3] = {0, 0, 0};
        if (!ReadVarint(p, end, 32, targetLen))
            return Fail("the patch ends inside a window header");
        if (targetLen > kMaxWindow)
            return Fail("the target window is over 16 MiB");
        // The delta indicator follows the target length; bit i marks section i (data,
        // instructions, addresses) as compressed.
        if (p == end)
            return Fail("the patch ends inside a window header");
        const uint8_t compressed = *p++;
        for (uint64_t& length : lengths)
            if (!ReadVarint(p, end, 32, length))
                return Fail("the patch ends inside a window header");
        if (indicator & VCD_ADLER32)
            p += 4;
        // A compressed section starts with its decoded size, which the kit allocates at once.
        uint64_t section = pos + static_cast<uint64_t>(p - bytes);
        for (int32_t i = 0; i < 3; ++i) {
            // An empty section has no decoded size to read, but its length still advances the
            // offset.
            if ((compressed & (1 << i)) && lengths[i]) {
                uint64_t decoded = 0, used = 0;
                // The decoded size is read straight from the file at the section's offset, so a
                // section cut off by the end of the file fails here.
                if (!ReadVarintAt(file, section, decoded, used))
                    return Fail("a compressed section is cut");
                if (decoded > kMaxSection)
                    return Fail("a compressed section decodes to more than 64 MiB");
            }
            section += lengths[i];
        }
        pos = encStart + encLen;
    }
    return true;
}

}  // namespace ks::net
