// VCDIFF encoding: one hash per 16-byte source block, a rolling hash over the target, greedy
// matches extended both ways, then the sections written with the address caches.
#include "net/VCDiffEncoder.h"

#include "net/VCDiffCodeTable.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace ks::net {

namespace {

// Hashed string length and source block stride: every common string of at least
// kHashLen + kStride - 1 bytes is found.
constexpr uint32_t kHashLen = 16;
// Runs of one repeated byte shorter than this are not given a RUN instruction and are left to
// matching or ADD.
constexpr uint32_t kStride = 16;
constexpr uint32_t kMinRun = 16;
constexpr uint32_t kPrime = 0x01000193u;
// Caps both hash tables at 2^24 slots of four bytes each.
constexpr uint32_t kMaxIndexBits = 24;

// Polynomial hash wrapping mod 2^32, with the first byte weighted highest (by kPrime^15); the
// rolling update in ScanWindow depends on this exact form.
uint32_t HashOf(const uint8_t* p)
{
    uint32_t h = 0;
    for (uint32_t i = 0; i < kHashLen; ++i)
        h = h * kPrime + p[i];
    return h;
}

// kPrime^(kHashLen-1), the weight of the leading byte, which the rolling update subtracts before
// shifting in the next byte.
uint32_t PowerOfLeading()
{
    uint32_t power = 1;
    for (uint32_t i = 1; i < kHashLen; ++i)
        power *= kPrime;
    return power;
}

// Multiplicative hashing: the top bits of the 32-bit product index a table of 2^bits slots, so
// bits must lie in 1..32.
uint32_t Slot(uint32_t hash, uint32_t bits) { return (hash * 0x9E3779B1u) >> (32 - bits); }

// Smallest table of at least 2^10 slots that holds twice the entries, capped at 2^24; e.g.
// 1,000,000 entries give 21 bits (2,097,152 slots).
uint32_t BitsFor(uint64_t entries)
{
    uint32_t bits = 10;
    while (bits < kMaxIndexBits && (1ull << bits) < entries * 2)
        ++bits;
    return bits;
}

// RFC 3284 integer: base-128 digits, most significant first, with the high bit set on all but the
// last; e.g. 300 is written as 0x82 0x2C.
void PutVarint(std::string& out, uint64_t value)
{
    uint8_t bytes[10];
    int32_t n = 0;
    do {
        bytes[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value);
    while (n > 1)
        out += static_cast<char>(bytes[--n] | 0x80);
    out += static_cast<char>(bytes[0]);
}

// The byte count PutVarint writes: 127 takes 1 byte, 128 takes 2.
uint32_t VarintLength(uint64_t value)
{
    uint32_t n = 1;
    while (value >>= 7)
        ++n;
    return n;
}

}  // namespace

VCDiffEncoder::VCDiffEncoder() = default;
VCDiffEncoder::~VCDiffEncoder() = default;

// Keeps the first message, so the earliest cause survives later failures; always returns false so
// callers can return it directly.
bool VCDiffEncoder::Fail(const char* message)
{
    if (!m_Error)
        m_Error = message;
    return false;
}

void VCDiffEncoder::IndexSource()
{
    // Blocks start at multiples of kStride and need kHashLen bytes: 100 source bytes give
    // (100-16)/16+1 = 6 blocks, at offsets 0 to 80; bytes past the last block are reached only by
    // extending a match.
    const uint64_t blocks = m_SourceSize >= kHashLen ? (m_SourceSize - kHashLen) / kStride + 1 : 0;
    m_SourceBits = BitsFor(blocks);
    // No blocks leaves the table empty, which ScanWindow takes as having no source.
    m_SourceIndex.assign(blocks ? size_t(1) << m_SourceBits : 0, 0);
    // Later blocks overwrite earlier ones of the same hash; block numbers fit 32 bits up to
    // 64 GiB of source.
    for (uint64_t b = 0; b < blocks; ++b)
        m_SourceIndex[Slot(HashOf(m_Source + b * kStride), m_SourceBits)] = static_cast<uint32_t>(b + 1);
}

// An empty range, as when a match starts exactly at pending, adds nothing.
void VCDiffEncoder::EmitAdd(uint32_t from, uint32_t to)
{
    if (to > from)
        m_Instructions.push_back({VCD_ADD, 0, to - from, from, false});
}

void VCDiffEncoder::ScanWindow(const uint8_t* window, uint32_t length)
{
    m_Instructions.clear();
    // Fewer than kHashLen bytes cannot be hashed, so the whole window becomes one ADD.
    if (length < kHashLen) {
        EmitAdd(0, length);
        return;
    }
    // One slot per few window bytes: a lost older place costs little, clearing a big table a lot.
    m_WindowBits = BitsFor(length / 4);
    m_WindowIndex.assign(size_t(1) << m_WindowBits, 0);
    const uint32_t leading = PowerOfLeading();

    // pending is the first window byte no instruction covers yet; bytes from pending to pos become
    // an ADD once a match or run is taken.
    uint32_t pos = 0, pending = 0;
    uint32_t hash = HashOf(window);
    while (pos + kHashLen <= length) {
        // Best candidate: the source block with this hash, or an earlier place in the window.
        uint64_t bestFrom = 0;
        uint32_t bestLen = 0, bestBack = 0;
        bool bestInWindow = false;
        if (!m_SourceIndex.empty()) {
            const uint32_t entry = m_SourceIndex[Slot(hash, m_SourceBits)];
            // from is computed before entry is tested, but it is used only when entry is nonzero,
            // 0 marking an empty slot.
            const uint64_t from = uint64_t(entry - 1) * kStride;
            // Equal hashes can come from different strings, so the bytes are compared before the
            // block is used.
            if (entry && memcmp(m_Source + from, window + pos, kHashLen) == 0) {
                uint32_t len = kHashLen;
                while (pos + len < length && from + len < m_SourceSize &&
                       m_Source[from + len] == window[pos + len])
                    ++len;
                // Extending backward takes in bytes before the hashed place, but never before
                // pending, so it cannot overlap the previous instruction, and never before the
                // start of the source.
                uint32_t back = 0;
                while (pos - back > pending && from - back > 0 &&
                       m_Source[from - back - 1] == window[pos - back - 1])
                    ++back;
                bestFrom = from;
                bestLen = len;
                bestBack = back;
            }
        }
        uint32_t& windowSlot = m_WindowIndex[Slot(hash, m_WindowBits)];
        if (windowSlot) {
            const uint32_t from = windowSlot - 1;
            if (memcmp(window + from, window + pos, kHashLen) == 0) {
                uint32_t len = kHashLen;
                while (pos + len < length && window[from + len] == window[pos + len])
                    ++len;
                uint32_t back = 0;
                while (pos - back > pending && from - back > 0 &&
                       window[from - back - 1] == window[pos - back - 1])
                    ++back;
                // The window candidate replaces the source one only when strictly longer in total,
                // so ties go to the source copy.
                if (len + back > bestLen + bestBack) {
                    bestFrom = from;
                    bestLen = len;
                    bestBack = back;
                    bestInWindow = true;
                }
            }
        }
        // Recorded after the lookup, so a position never matches itself; positions skipped over by
        // a copy or run are never recorded.
        windowSlot = pos + 1;

        // Quick filter for a run, tried only when no match was found: the first, second and last
        // hashed bytes must be equal.
        if (bestLen == 0 && window[pos] == window[pos + 1] && window[pos] == window[pos + kHashLen - 1]) {
            uint32_t run = 1;
            while (pos + run < length && window[pos + run] == window[pos])
                ++run;
            if (run >= kMinRun) {
                EmitAdd(pending, pos);
                m_Instructions.push_back({VCD_RUN, 0, run, window[pos], false});
                pos += run;
                pending = pos;
                if (pos + kHashLen <= length)
                    hash = HashOf(window + pos);
                continue;
            }
        }
        // The copy also covers the bestBack bytes before pos, so the ADD stops there and the copy
        // starts bestBack earlier in its origin.
        if (bestLen > 0) {
            EmitAdd(pending, pos - bestBack);
            m_Instructions.push_back(
                {VCD_COPY, 0, bestLen + bestBack, bestFrom - bestBack, bestInWindow});
            // pos moves by bestLen alone because the back part lay before pos; the hash is
            // recomputed from scratch, since rolling moves one byte at a time.
            pos += bestLen;
            pending = pos;
            if (pos + kHashLen <= length)
                hash = HashOf(window + pos);
            continue;
        }
        // When pos + kHashLen equals length there is no next byte to roll in, and the loop ends
        // after this step.
        if (pos + kHashLen < length)
            hash = (hash - window[pos] * leading) * kPrime + window[pos + kHashLen];
        ++pos;
    }
    // Bytes after the last match or run, including a final stretch shorter than kHashLen, become
    // the last ADD.
    EmitAdd(pending, length);
}

bool VCDiffEncoder::WriteWindow(const uint8_t* window, uint32_t length, VCDiffOutput& patch)
{
    // The source segment spans the copies from the source.
    uint64_t segmentPos = ~0ull, segmentEnd = 0;
    for (const Instruction& in : m_Instructions)
        if (in.m_Type == VCD_COPY && !in.m_InWindow) {
            segmentPos = in.m_Where < segmentPos ? in.m_Where : segmentPos;
            segmentEnd = in.m_Where + in.m_Size > segmentEnd ? in.m_Where + in.m_Size : segmentEnd;
        }
    // segmentEnd stays 0 when no COPY reads the source, as with an empty source; the window then
    // gets no source segment.
    const bool hasSegment = segmentEnd > 0;
    const uint64_t segmentLen = hasSegment ? segmentEnd - segmentPos : 0;
    if (!hasSegment)
        segmentPos = 0;

    // Data and addresses in instruction order; the address caches pick each COPY's mode.
    m_Data.clear();
    m_Inst.clear();
    m_Addr.clear();
    // Each window's addresses are coded from empty caches.
    m_Cache.Reset();
    uint64_t pos = 0;
    for (Instruction& in : m_Instructions) {
        if (in.m_Type == VCD_ADD) {
            m_Data.append(reinterpret_cast<const char*>(window + in.m_Where), in.m_Size);
        } else if (in.m_Type == VCD_RUN) {
            m_Data += static_cast<char>(in.m_Where);
        } else {
            // here is the current target position in the address space, where the segment comes
            // first: with a 1000-byte segment and 200 target bytes done, here is 1200.
            const uint64_t here = segmentLen + pos;
            // Source copies are relative to the segment start; window copies are placed after the
            // segment.
            const uint64_t address = in.m_InWindow ? segmentLen + in.m_Where : in.m_Where - segmentPos;
            int32_t mode = VCDiffAddressCache::kSelf;
            uint64_t value = address;
            uint32_t cost = VarintLength(address);
            // A mode is taken only when strictly shorter, so ties keep the earlier choice: SELF,
            // then HERE, then the lower near slot.
            if (VarintLength(here - address) < cost) {
                mode = VCDiffAddressCache::kHere;
                value = here - address;
                cost = VarintLength(value);
            }
            for (int32_t i = 0; i < VCDiffAddressCache::kNear; ++i) {
                const uint64_t near = m_Cache.Near(i);
                if (address >= near && VarintLength(address - near) < cost) {
                    mode = VCDiffAddressCache::kFirstNear + i;
                    value = address - near;
                    cost = VarintLength(value);
                }
            }
            // The same cache is indexed by address mod kSame*256; a hit costs one byte, so it is
            // used only when the chosen varint would take more than one.
            const uint64_t sameIndex = address % (VCDiffAddressCache::kSame * 256);
            if (m_Cache.Same(static_cast<int32_t>(sameIndex)) == address && cost > 1) {
                mode = VCDiffAddressCache::kFirstSame + static_cast<int32_t>(sameIndex / 256);
                m_Addr += static_cast<char>(sameIndex % 256);
            } else {
                PutVarint(m_Addr, value);
            }
            in.m_Mode = static_cast<uint8_t>(mode);
            // Updated after every COPY, in instruction order, so the caches match the order in
            // which the addresses were written.
            m_Cache.Update(address);
        }
        // pos advances for ADD and RUN too, since every instruction produces target bytes.
        pos += in.m_Size;
    }

    // Opcodes: a small ADD and the COPY after it (or a COPY and an ADD of one) may share one.
    const VCDiffCodeTable& table = VCDiffCodeTable::Default();
    for (size_t i = 0; i < m_Instructions.size(); ++i) {
        const Instruction& a = m_Instructions[i];
        if (i + 1 < m_Instructions.size()) {
            const Instruction& b = m_Instructions[i + 1];
            int32_t op = -1;
            // op is negative when the table has no combined opcode for these sizes and mode.
            if (a.m_Type == VCD_ADD && b.m_Type == VCD_COPY)
                op = table.AddCopy(a.m_Size, b.m_Size, b.m_Mode);
            else if (a.m_Type == VCD_COPY && b.m_Type == VCD_ADD)
                op = table.CopyAdd(a.m_Size, a.m_Mode, b.m_Size);
            if (op >= 0) {
                m_Inst += static_cast<char>(op);
                // Skips the second instruction, which this opcode already encodes.
                ++i;
                continue;
            }
        }
        bool sizeInline = false;
        if (a.m_Type == VCD_ADD)
            m_Inst += static_cast<char>(table.Add(a.m_Size, sizeInline));
        else if (a.m_Type == VCD_COPY)
            m_Inst += static_cast<char>(table.Copy(a.m_Size, a.m_Mode, sizeInline));
        else
            m_Inst += static_cast<char>(table.Run());
        // A size that the opcode does not carry follows it in the instruction section as a varint.
        if (!sizeInline)
            PutVarint(m_Inst, a.m_Size);
    }

    std::string encoding;
    // Delta encoding header: target window length, delta indicator, the three section lengths,
    // then the checksum.
    PutVarint(encoding, length);
    encoding += '\0';  // no secondary compression
    PutVarint(encoding, m_Data.size());
    PutVarint(encoding, m_Inst.size());
    PutVarint(encoding, m_Addr.size());
    // Adler-32 of the window's target bytes, written most significant byte first.
    const uint32_t checksum = static_cast<uint32_t>(adler32(adler32(0L, Z_NULL, 0), window, length));
    for (int32_t shift = 24; shift >= 0; shift -= 8)
        encoding += static_cast<char>(checksum >> shift);

    m_Bytes.clear();
    // Window indicator; the segment length and position follow only when a segment exists.
    m_Bytes += static_cast<char>((hasSegment ? 0x01 : 0x00) | 0x04);  // VCD_SOURCE, VCD_ADLER32
    if (hasSegment) {
        PutVarint(m_Bytes, segmentLen);
        PutVarint(m_Bytes, segmentPos);
    }
    // Length of the delta encoding, meaning its header plus all three sections.
    PutVarint(m_Bytes, encoding.size() + m_Data.size() + m_Inst.size() + m_Addr.size());
    m_Bytes += encoding;
    m_Bytes += m_Data;
    m_Bytes += m_Inst;
    m_Bytes += m_Addr;
    return patch.Write(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size())) ||
           Fail("the patch cannot be written");
}

bool VCDiffEncoder::Encode(const uint8_t* source, size_t sourceSize, VCDiffInput& target,
                           VCDiffOutput& patch)
{
    m_Error = nullptr;
    m_Source = source;
    // A null source counts as empty, leaving IndexSource with no blocks.
    m_SourceSize = source ? sourceSize : 0;
    IndexSource();

    // RFC 3284 file header whose header indicator is zero: no secondary compressor and no custom
    // code table follow.
    static const uint8_t kHeader[5] = {0xD6, 0xC3, 0xC4, 0x00, 0x00};
    if (!patch.Write(kHeader, sizeof(kHeader)))
        return Fail("the patch cannot be written");

    uint8_t* window = static_cast<uint8_t*>(malloc(kWindow));
    if (!window)
        return Fail("out of memory");
    bool ok = true;
    for (bool first = true;; first = false) {
        const int64_t got = target.Read(window, kWindow);
        if (got < 0) {
            ok = Fail("the target cannot be read");
            break;
        }
        // An empty target still gets one (empty) window, as xdelta3 writes it.
        if (got == 0 && !first)
            break;
        ScanWindow(window, static_cast<uint32_t>(got));
        if (!WriteWindow(window, static_cast<uint32_t>(got), patch)) {
            ok = false;
            break;
        }
        // A read shorter than kWindow ends the target; a target of exactly n*kWindow bytes ends on
        // the next read, which returns 0.
        if (got < kWindow)
            break;
    }
    free(window);
    m_SourceIndex.clear();
    m_WindowIndex.clear();
    return ok;
}

}  // namespace ks::net
