// VCDIFF decoding: header, windows, sections and instructions, all bounds-checked.
#include "net/VCDiffDecoder.h"

#include "net/VCDiffCodeTable.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace ks::net {

namespace {

// The first three bytes identify the format and the fourth is the version; ReadHeader compares
// them separately so each mismatch gets its own message.
constexpr uint8_t kMagic[4] = {0xD6, 0xC3, 0xC4, 0x00};

// Header indicator bits.
constexpr uint8_t VCD_DECOMPRESS = 0x01;
constexpr uint8_t VCD_CODETABLE = 0x02;
constexpr uint8_t VCD_APPHEADER = 0x04;
// Window indicator bits.
constexpr uint8_t VCD_SOURCE = 0x01;
constexpr uint8_t VCD_TARGET = 0x02;
constexpr uint8_t VCD_ADLER32 = 0x04;

// Segment files are read in blocks kept in a small direct-mapped cache: copies mostly walk
// the source forwards, and a huge segment costs only the blocks its copies touch.
constexpr uint32_t kBlockBits = 18;
// Blocks are 1 << 18 = 262144 bytes, so 128 slots hold at most 32 MiB of segment data.
constexpr uint32_t kBlockSize = 1u << kBlockBits;
constexpr uint32_t kSlotCount = 128;

// A varint inside a section: at most ceil(bits / 7) bytes, value within `bits` bits.
bool ReadVarint(const uint8_t*& p, const uint8_t* end, int32_t maxBits, uint64_t& value)
{
    const int32_t maxBytes = (maxBits + 6) / 7;
    const uint64_t limit = maxBits >= 64 ? ~0ull : (1ull << maxBits) - 1;
    value = 0;
    for (int32_t i = 0; i < maxBytes; ++i) {
        if (p == end)
            return false;
        const uint8_t b = *p++;
        // Checked before shifting: any value above limit >> 7 would exceed limit once seven more
        // bits are added.
        if (value > (limit >> 7))
            return false;
        value = (value << 7) | (b & 0x7F);
        if (value > limit)
            return false;
        if (!(b & 0x80))
            return true;
    }
    // Every allowed byte had its continuation bit set, so the number is too long.
    return false;
}

bool ReadVarint32(const uint8_t*& p, const uint8_t* end, uint32_t& value)
{
    uint64_t v = 0;
    if (!ReadVarint(p, end, 32, v))
        return false;
    // The 32-bit bound makes this narrowing lossless.
    value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

// One cache slot: the file and block it holds, how many bytes of that block are valid (fewer at a
// file's end), and a buffer allocated on first use and then kept.
struct VCDiffDecoder::Slot {
    VCDiffSource* m_File = nullptr;
    uint64_t m_Block = 0;
    uint32_t m_Valid = 0;
    uint8_t* m_Data = nullptr;
};

VCDiffDecoder::VCDiffDecoder() = default;

VCDiffDecoder::~VCDiffDecoder()
{
    // Buffers and slots live across Decode calls and are freed only here.
    free(m_Target);
    free(m_Encoding);
    if (m_Slots) {
        for (uint32_t i = 0; i < kSlotCount; ++i)
            free(m_Slots[i].m_Data);
        delete[] m_Slots;
    }
}

bool VCDiffDecoder::Fail(const char* message)
{
    // Only the first failure is kept, so a caller failing after its callee does not replace the
    // more precise message.
    if (!m_Error) {
        m_Error = message;
        m_ErrorWindow = m_Window;
    }
    return false;
}

bool VCDiffDecoder::Reserve(uint8_t*& buffer, uint32_t& capacity, uint32_t size)
{
    // The buffer only grows; a smaller request reuses it.
    if (size <= capacity && buffer)
        return true;
    // Old contents are dropped: callers fill the buffer anew after every Reserve.
    free(buffer);
    // Asking for at least one byte keeps a zero-length window from getting a null buffer that
    // would be reported as out of memory.
    buffer = static_cast<uint8_t*>(malloc(size ? size : 1));
    capacity = buffer ? size : 0;
    return buffer != nullptr || Fail("out of memory");
}

bool VCDiffDecoder::ReadByte(uint8_t& value, bool& atEnd)
{
    const int64_t got = m_Patch->Read(&value, 1);
    // A count of 0 is a clean end of the patch, which callers tell apart from a read error.
    atEnd = got == 0;
    if (got < 0)
        return Fail("the patch cannot be read");
    return got == 1;
}

bool VCDiffDecoder::ReadStreamVarint(uint64_t& value, int32_t maxBits)
{
    // At most 10 bytes: gather them, then decode as inside a section.
    uint8_t bytes[10];
    // For 64 bits this is 10, the size of bytes, so gathering cannot overrun the array.
    const int32_t maxBytes = (maxBits + 6) / 7;
    int32_t n = 0;
    for (;;) {
        bool atEnd = false;
        if (!ReadByte(bytes[n], atEnd))
            return Fail(atEnd ? "the patch ends inside a window header" : "the patch cannot be read");
        // Gathering also stops at maxBytes; if that last byte still has its continuation bit, the
        // decode below fails as out of range.
        if (!(bytes[n++] & 0x80) || n == maxBytes)
            break;
    }
    const uint8_t* p = bytes;
    return ReadVarint(p, bytes + n, maxBits, value) || Fail("a number in a window header is out of range");
}

bool VCDiffDecoder::ReadHeader()
{
    uint8_t magic[4];
    if (m_Patch->Read(magic, 4) != 4 || memcmp(magic, kMagic, 3) != 0)
        return Fail("not a VCDIFF patch");
    if (magic[3] != kMagic[3])
        return Fail("unknown VCDIFF version");
    uint8_t indicator = 0;
    bool atEnd = false;
    if (!ReadByte(indicator, atEnd))
        return Fail("the patch ends inside its header");
    if (indicator & VCD_DECOMPRESS)
        return Fail("secondary compression is not supported (make the patch with -S none)");
    if (indicator & VCD_CODETABLE)
        return Fail("custom code tables are not supported");
    // Any bit beyond the three known ones is refused rather than ignored.
    if (indicator & ~(VCD_DECOMPRESS | VCD_CODETABLE | VCD_APPHEADER))
        return Fail("unknown header indicator bits");
    if (indicator & VCD_APPHEADER) {
        // xdelta3's application header (file names): skipped.
        uint64_t length = 0;
        if (!ReadStreamVarint(length, 32))
            return false;
        // The application data is skipped in chunks of up to 256 bytes instead of being held in
        // memory.
        uint8_t skip[256];
        while (length > 0) {
            const uint32_t n = length < sizeof(skip) ? static_cast<uint32_t>(length) : sizeof(skip);
            if (m_Patch->Read(skip, n) != n)
                return Fail("the patch ends inside its header");
            length -= n;
        }
    }
    return true;
}

bool VCDiffDecoder::ReadWindow(bool& done)
{
    done = false;
    uint8_t indicator = 0;
    bool atEnd = false;
    // A clean end of the patch where a window would start ends decoding successfully; a read error
    // was already recorded by ReadByte.
    if (!ReadByte(indicator, atEnd)) {
        done = atEnd;
        return atEnd;
    }
    if (indicator & ~(VCD_SOURCE | VCD_TARGET | VCD_ADLER32))
        return Fail("unknown window indicator bits");
    if ((indicator & VCD_SOURCE) && (indicator & VCD_TARGET))
        return Fail("a window names both a source and a target segment");

    // Cleared for every window: a window without a segment has an address space that begins with
    // its own target window.
    m_SegmentFile = nullptr;
    m_SegmentPos = m_SegmentLen = 0;
    if (indicator & (VCD_SOURCE | VCD_TARGET)) {
        if (!ReadStreamVarint(m_SegmentLen, 64) || !ReadStreamVarint(m_SegmentPos, 64))
            return false;
        if (indicator & VCD_SOURCE) {
            if (!m_Source)
                return Fail("the patch needs a source file");
            m_SegmentFile = m_Source;
        } else {
            // A target segment refers to output that earlier windows already wrote.
            m_SegmentFile = m_Output;
        }
        const uint64_t size = m_SegmentFile->Size();
        // Written as a subtraction so position plus length cannot wrap: position 100 and length 50
        // against a 120-byte file fail because 50 > 20.
        if (m_SegmentPos > size || m_SegmentLen > size - m_SegmentPos)
            return Fail(indicator & VCD_SOURCE ? "a source segment lies outside the source file"
                                               : "a target segment lies outside the decoded output");
    }

    uint64_t encodingLen = 0;
    if (!ReadStreamVarint(encodingLen, 32))
        return false;
    // kMaxEncoding caps the allocation just below, made before any byte of the window is read.
    if (encodingLen > kMaxEncoding)
        return Fail("a window's delta encoding is too large");
    const uint32_t length = static_cast<uint32_t>(encodingLen);
    if (!Reserve(m_Encoding, m_EncodingCapacity, length))
        return false;
    // The whole delta encoding is read into memory and then parsed there with every step bounded
    // by end.
    const int64_t got = m_Patch->Read(m_Encoding, length);
    if (got < 0)
        return Fail("the patch cannot be read");
    if (got != length)
        return Fail("the patch ends inside a window");

    const uint8_t* p = m_Encoding;
    const uint8_t* end = m_Encoding + length;
    uint8_t deltaIndicator = 0;
    uint32_t dataLen = 0, instLen = 0, addrLen = 0;
    if (!ReadVarint32(p, end, m_TargetLen))
        return Fail("bad target window length");
    if (m_TargetLen > kMaxWindow)
        return Fail("a target window is larger than 16 MiB");
    if (p == end)
        return Fail("the delta encoding is cut short");
    deltaIndicator = *p++;
    if (deltaIndicator != 0)
        return Fail("secondary compression is not supported (make the patch with -S none)");
    if (!ReadVarint32(p, end, dataLen) || !ReadVarint32(p, end, instLen) ||
        !ReadVarint32(p, end, addrLen))
        return Fail("bad section lengths");
    uint32_t checksum = 0;
    if (indicator & VCD_ADLER32) {
        if (end - p < 4)
            return Fail("the delta encoding is cut short");
        // The checksum is stored most significant byte first.
        checksum = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        p += 4;
    }
    // Summed in 64 bits since three 32-bit lengths can exceed 32 bits; the sections must fill the
    // rest of the encoding exactly, so the pointers below stay inside it.
    if (uint64_t(dataLen) + instLen + addrLen != static_cast<uint64_t>(end - p))
        return Fail("section lengths do not match the delta encoding");

    if (!Reserve(m_Target, m_TargetCapacity, m_TargetLen))
        return false;
    const uint8_t* data = p;
    const uint8_t* inst = data + dataLen;
    const uint8_t* addr = inst + instLen;
    // Data runs up to the instructions, which run up to the addresses, which run to the end of the
    // encoding.
    if (!DecodeInstructions(data, inst, inst, addr, addr, end))
        return false;
    // The checksum covers the decoded window and is checked before writing, so a mismatching
    // window never reaches the output, though earlier windows already did.
    if ((indicator & VCD_ADLER32) &&
        checksum != adler32(adler32(0L, Z_NULL, 0), m_Target, m_TargetLen))
        return Fail("Adler-32 checksum mismatch (wrong source file?)");
    if (m_TargetLen > 0 && !m_Output->Write(m_Target, m_TargetLen))
        return Fail("the output cannot be written");
    return true;
}

bool VCDiffDecoder::CopySegment(uint64_t offset, uint8_t* destination, uint32_t count)
{
    // The slot array is made on the first segment copy and kept for later windows and calls.
    if (!m_Slots && !(m_Slots = new (std::nothrow) Slot[kSlotCount]))
        return Fail("out of memory");
    VCDiffSource* file = m_SegmentFile;
    while (count > 0) {
        const uint64_t block = offset >> kBlockBits;
        // Example: offset 300000 is block 1 at in = 37856; a count of 250000 takes 224288 bytes
        // there and the remaining 25712 from block 2.
        const uint32_t in = static_cast<uint32_t>(offset & (kBlockSize - 1));
        const uint32_t n = count < kBlockSize - in ? count : kBlockSize - in;
        // Direct-mapped: block b always uses slot b % 128, evicting whatever that slot held.
        Slot& slot = m_Slots[block % kSlotCount];
        // The output's last block grows: a short cached copy of it is read again.
        if (slot.m_File != file || slot.m_Block != block || slot.m_Valid < in + n) {
            if (!slot.m_Data && !(slot.m_Data = static_cast<uint8_t*>(malloc(kBlockSize))))
                return Fail("out of memory");
            const uint64_t start = block << kBlockBits;
            const uint64_t size = file->Size();
            const uint64_t left = size > start ? size - start : 0;
            const uint32_t valid = left < kBlockSize ? static_cast<uint32_t>(left) : kBlockSize;
            // Cleared before reading so a failed read leaves no slot that looks valid.
            slot.m_File = nullptr;
            // valid < in + n means the requested bytes lie beyond the file's current end.
            if (valid < in + n || !file->ReadAt(start, slot.m_Data, valid))
                return Fail("the segment file cannot be read");
            slot.m_File = file;
            slot.m_Block = block;
            slot.m_Valid = valid;
        }
        memcpy(destination, slot.m_Data + in, n);
        destination += n;
        offset += n;
        count -= n;
    }
    return true;
}

bool VCDiffDecoder::DecodeInstructions(const uint8_t* data, const uint8_t* dataEnd,
                                       const uint8_t* inst, const uint8_t* instEnd,
                                       const uint8_t* addr, const uint8_t* addrEnd)
{
    const VCDiffCodeTable& table = VCDiffCodeTable::Default();
    uint8_t* const target = m_Target;
    const uint32_t targetLen = m_TargetLen;
    const uint64_t segmentLen = m_SegmentLen;
    uint32_t pos = 0;
    // Every window starts with empty address caches, which decoder and encoder must agree on.
    m_Cache.Reset();

    while (inst < instEnd) {
        const KSS_VCDiffCode& code = table[*inst++];
        for (int32_t half = 0; half < 2; ++half) {
            const uint8_t type = half ? code.m_Type2 : code.m_Type1;
            if (type == VCD_NOOP)
                continue;
            uint32_t size = half ? code.m_Size2 : code.m_Size1;
            // A table size of 0 means the size follows as a varint in the instruction section.
            if (size == 0 && !ReadVarint32(inst, instEnd, size))
                return Fail("bad instruction size");
            // pos never exceeds targetLen, so this subtraction cannot wrap.
            if (size > targetLen - pos)
                return Fail("an instruction runs past the target window");

            if (type == VCD_ADD) {
                if (size > static_cast<uint64_t>(dataEnd - data))
                    return Fail("an ADD runs past the data section");
                memcpy(target + pos, data, size);
                data += size;
                pos += size;
                continue;
            }
            if (type == VCD_RUN) {
                if (data == dataEnd)
                    return Fail("a RUN runs past the data section");
                // A RUN repeats one data byte size times.
                memset(target + pos, *data++, size);
                pos += size;
                continue;
            }

            // COPY: the address is in the string of segment then target window so far.
            const int32_t mode = half ? code.m_Mode2 : code.m_Mode1;
            // Addresses count through the segment and then on through the target window; here is
            // the current position in that string.
            const uint64_t here = segmentLen + pos;
            uint64_t address = 0;
            if (mode >= VCDiffAddressCache::kFirstSame) {
                if (addr == addrEnd)
                    return Fail("a COPY address runs past the address section");
                // A same-mode address is one byte choosing an entry in the mode's group of 256:
                // mode 7 with byte 10 reads entry 266.
                address = m_Cache.Same((mode - VCDiffAddressCache::kFirstSame) * 256 + *addr++);
            } else {
                uint64_t v = 0;
                if (!ReadVarint(addr, addrEnd, 64, v))
                    return Fail("bad COPY address");
                if (mode == VCDiffAddressCache::kSelf) {
                    address = v;
                } else if (mode == VCDiffAddressCache::kHere) {
                    // A here-mode value counts back from the current position and must not reach
                    // before address 0.
                    if (v > here)
                        return Fail("a COPY address lies before the segment");
                    address = here - v;
                } else {
                    const uint64_t near = m_Cache.Near(mode - VCDiffAddressCache::kFirstNear);
                    // Guards the addition against wrapping past 64 bits.
                    if (v > ~0ull - near)
                        return Fail("bad COPY address");
                    address = near + v;
                }
            }
            // A copy must start at bytes already present; it may still run on past here, which the
            // loop below handles.
            if (address >= here)
                return Fail("a COPY reads bytes not yet decoded");
            // The cache records the resolved address whatever mode produced it.
            m_Cache.Update(address);

            if (address < segmentLen) {
                const uint64_t inSegment = segmentLen - address;
                // Only the part inside the segment is read from the segment file, at the segment's
                // position plus the address.
                const uint32_t n = inSegment < size ? static_cast<uint32_t>(inSegment) : size;
                if (!CopySegment(m_SegmentPos + address, target + pos, n))
                    return false;
                pos += n;
                size -= n;
                address = segmentLen;  // a copy may run on into the target window
            }
            if (size > 0) {
                // Overlapping copies repeat the bytes between from and pos: copy in chunks
                // that are whole periods, each as long as everything written so far.
                const uint32_t from = static_cast<uint32_t>(address - segmentLen);
                while (size > 0) {
                    // Example: pos 10, from 8, size 5: gap 2 copies bytes 8 and 9 to 10 and 11,
                    // then gap 4 copies the last 3, repeating the two-byte pattern; memcpy never
                    // sees overlapping ranges.
                    const uint32_t gap = pos - from;
                    const uint32_t n = size < gap ? size : gap;
                    memcpy(target + pos, target + from, n);
                    pos += n;
                    size -= n;
                }
            }
        }
    }
    // Each window must be filled exactly and leave no unused data or addresses.
    if (pos != targetLen)
        return Fail("the instructions do not fill the target window");
    if (data != dataEnd || addr != addrEnd)
        return Fail("sections are not used up exactly");
    return true;
}

bool VCDiffDecoder::Decode(VCDiffInput& patch, VCDiffSource* source, VCDiffOutput& output)
{
    m_Patch = &patch;
    m_Source = source;
    m_Output = &output;
    m_Error = nullptr;
    m_ErrorWindow = m_Window = kHeaderWindow;
    // Slots are matched by file pointer, so blocks cached by an earlier Decode are dropped in case
    // a new file sits at the same address.
    if (m_Slots)
        for (uint32_t i = 0; i < kSlotCount; ++i)
            m_Slots[i].m_File = nullptr;

    if (!ReadHeader())
        return false;
    // Windows are numbered from 0 so errors can name the failing one.
    for (m_Window = 0;; ++m_Window) {
        bool done = false;
        if (!ReadWindow(done))
            return false;
        if (done)
            return true;
    }
}

}  // namespace ks::net
