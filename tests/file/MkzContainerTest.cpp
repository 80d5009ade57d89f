/*
 * Tests the MKZ container: an 8-byte header (magic "MKZ\0" and a 32-bit little-endian announced
 * size) followed by a zlib stream. CompressMKZ, InflateMKZ and DeflateBuffer are checked against
 * bytes built here with zlib. KS_FileBuffer::Decompress is checked on well-formed, malformed,
 * borrowed and plain buffers, and so are Assign/Reset ownership and the buffer pool. OwnedBuffer
 * gives Decompress a block from K_MemoryManager, as the buffer expects to own. Malformed cases
 * check the logged reason and that the buffer keeps its pointer, bytes and ownership.
 */
#include "file/KS_FileBuffer.h"
#include "file/KS_FileBufferManager.h"
#include "file/MkzContainer.h"

#include "support/LogCapture.h"
#include "TempFolder.h"
#include "base/K_MemoryManager.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using ks::base::K_MemoryManager;
using ks::file::KS_FileBuffer;
using ks::test::NoiseBytes;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A container built by hand: magic, the announced size, then the given stream.
Bytes Container(uint32_t announced, const Bytes& stream)
{
    // The size goes in low byte first: an announced size of 300 gives the bytes 2C 01 00 00 after
    // the magic.
    Bytes out = {'M', 'K', 'Z', 0};
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(announced >> shift));
    out.resize(out.size() + stream.size());
    // The stream starts right after the 8-byte header; an empty stream gives a header-only
    // container.
    std::copy(stream.begin(), stream.end(), out.begin() + 8);
    return out;
}

// Builds the reference stream: compress2 at the default level into a compressBound-sized vector,
// then trimmed to the length zlib reports.
Bytes ZlibStream(const Bytes& data)
{
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    Bytes stream(length);
    EXPECT_EQ(compress2(stream.data(), &length, data.data(), static_cast<uLong>(data.size()),
                        Z_DEFAULT_COMPRESSION),
              Z_OK);
    stream.resize(length);
    return stream;
}

// A buffer owning a memory-manager copy of the bytes.
class OwnedBuffer {
public:
    // The block comes from K_MemoryManager so Assign and the buffer's own freeing can return it
    // there.
    explicit OwnedBuffer(const Bytes& bytes)
    {
        uint8_t* block = K_MemoryManager::GetInstance()->Alloc(static_cast<uint32_t>(bytes.size()));
        if (!bytes.empty())
            memcpy(block, bytes.data(), bytes.size());
        m_Buffer.Assign(block, static_cast<uint32_t>(bytes.size()));
    }
    KS_FileBuffer& operator*() { return m_Buffer; }
    KS_FileBuffer* operator->() { return &m_Buffer; }
    // Reads the buffer's current block, so after a successful Decompress it returns the inflated
    // bytes.
    Bytes Content() const { return Bytes(m_Buffer.m_Data, m_Buffer.m_Data + m_Buffer.bufSize); }

private:
    KS_FileBuffer m_Buffer;
};

// Repeated structure and padding make this text compress well below its length, which the size
// checks below depend on.
const std::string kText =
    "{\r\n\t\"!DATA_INT\" : {\r\n\t\t\"volume\" : 7\r\n\t},\r\n\t\"!DATA_STRING\" : {\r\n"
    "\t\t\"path\" : \"C:/Quor Games\"\r\n\t}\r\n}\r\n"
    "padding padding padding padding padding padding padding padding padding";

// CompressMKZ must produce exactly the hand-built container, report an allocation of input length
// plus kMkzSlack, and round-trip through InflateMKZ. Both blocks are freed through the memory
// manager.
TEST(MkzContainer, CompressWritesTheHeaderAndAZlibStream)
{
    const Bytes data = ToBytes(kText);
    uint8_t* block = nullptr;
    uint32_t used = 0, capacity = 0;
    ASSERT_TRUE(ks::file::CompressMKZ(data.data(), static_cast<uint32_t>(data.size()), block, used,
                                      capacity));
    const Bytes stream = ZlibStream(data);
    EXPECT_EQ(Bytes(block, block + used), Container(static_cast<uint32_t>(data.size()), stream))
        << "the stream is compress2's at the default level";
    EXPECT_EQ(capacity, data.size() + ks::file::kMkzSlack);
    // The container, header included, must be smaller than the input, or CompressMKZ would refuse
    // it (see the next test).
    EXPECT_LT(used, data.size());

    uint8_t* inflated = nullptr;
    uint32_t inflatedSize = 0;
    const char* reason = nullptr;
    ASSERT_TRUE(ks::file::InflateMKZ(block, used, inflated, inflatedSize, reason));
    EXPECT_EQ(Bytes(inflated, inflated + inflatedSize), data);
    K_MemoryManager::GetInstance()->Free(block);
    K_MemoryManager::GetInstance()->Free(inflated);
}

// When the container would not be smaller than the input, CompressMKZ returns false and allocates
// nothing: one byte, 4096 noise bytes and empty input all take this path.
TEST(MkzContainer, DataThatDoesNotShrinkIsNotWrapped)
{
    struct Case {
        const char* name;
        Bytes data;
    };
    const Case cases[] = {
        {"one byte", {'x'}},  // a zlib stream takes at least eight bytes
        {"noise", NoiseBytes(4096)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        uint8_t* block = nullptr;
        uint32_t used = 0, capacity = 0;
        EXPECT_FALSE(ks::file::CompressMKZ(c.data.data(), static_cast<uint32_t>(c.data.size()),
                                           block, used, capacity))
            << c.name;
        EXPECT_EQ(block, nullptr) << c.name;
    }
}

// The length argument is both the destination capacity going in and the stream length coming out.
TEST(MkzContainer, DeflateBufferStatus)
{
    const Bytes data = ToBytes(kText);
    Bytes dest(data.size());
    uint32_t length = static_cast<uint32_t>(dest.size());
    EXPECT_EQ(ks::file::DeflateBuffer(dest.data(), length, data.data(),
                                      static_cast<uint32_t>(data.size())),
              Z_OK);
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + length), ZlibStream(data));

    // Four bytes cannot hold the stream, so zlib's Z_BUF_ERROR is passed through.
    uint32_t tooSmall = 4;
    EXPECT_EQ(ks::file::DeflateBuffer(dest.data(), tooSmall, data.data(),
                                      static_cast<uint32_t>(data.size())),
              Z_BUF_ERROR);
    uint32_t untouched = 77;
    EXPECT_NE(ks::file::DeflateBuffer(nullptr, untouched, data.data(), 3), Z_OK)
        << "a null destination is a failure, not success";
    EXPECT_NE(ks::file::DeflateBuffer(dest.data(), untouched, nullptr, 3), Z_OK);
    // A null destination or null source fails before the length is written: the 77 stays.
    EXPECT_EQ(untouched, 77u);
}

// Decompress replaces the content with the inflated bytes and owns the new block. A second call
// finds no magic at the start of the inflated text and leaves it unchanged.
TEST(MkzDecompress, WellFormedContainersInflate)
{
    const Bytes data = ToBytes(kText);
    const Bytes big(300000, 'a');  // far past the 1032:1 bound of a short header check
    struct Case {
        const char* name;
        Bytes container;
        Bytes expected;
    };
    const Case cases[] = {
        {"text", Container(static_cast<uint32_t>(data.size()), ZlibStream(data)), data},
        {"empty", Container(0, ZlibStream({})), {}},
        {"runs", Container(static_cast<uint32_t>(big.size()), ZlibStream(big)), big},
        {"trailing bytes after the stream are ignored",
         [&] {
             Bytes c = Container(static_cast<uint32_t>(data.size()), ZlibStream(data));
             c.push_back(0xEE);
             return c;
         }(),
         data},
        // Another writer's announced size may be too large: a stream that ends gives the real length.
        {"announces more bytes", Container(static_cast<uint32_t>(data.size()) + 1, ZlibStream(data)), data},
        {"announces far more bytes", Container(static_cast<uint32_t>(data.size()) * 3, ZlibStream(data)), data},
        {"announces bytes for an empty stream", Container(16, ZlibStream({})), {}},
    };
    // Each case gets a fresh owned buffer, so a failed case cannot affect the next.
    for (const Case& c : cases) {
        OwnedBuffer buffer(c.container);
        EXPECT_TRUE(buffer->Decompress()) << c.name;
        EXPECT_EQ(buffer.Content(), c.expected) << c.name;
        EXPECT_TRUE(buffer->m_OwnsData) << c.name;
        EXPECT_TRUE(buffer->Decompress()) << c.name << ": twice is harmless";
        EXPECT_EQ(buffer.Content(), c.expected) << c.name;
    }
}

// Each bad container makes Decompress return false, log "# MKZ Decompress Failed. <reason> (", and
// keep the same pointer, bytes and ownership.
TEST(MkzDecompress, MalformedContainersLeaveTheBufferUntouched)
{
    const Bytes data = ToBytes(kText);
    const uint32_t n = static_cast<uint32_t>(data.size());
    const Bytes stream = ZlibStream(data);
    Bytes corrupt = stream;
    // Flipping one bit pattern in the middle damages the deflate data itself.
    corrupt[corrupt.size() / 2] ^= 0x55;
    Bytes badTrailer = stream;
    badTrailer.back() ^= 0x01;  // Adler-32 mismatch
    // Drops the 4-byte Adler-32 trailer, keeping all the deflate data.
    const Bytes noTrailer(stream.begin(), stream.end() - 4);

    const char kShortHeader[] = "header cut short";
    const char kBadStream[] = "corrupt or truncated stream";
    // Reason given when the stream inflates to more bytes than the header announced.
    const char kLonger[] = "stream longer than the announced size";
    struct Case {
        const char* name;
        Bytes container;
        const char* reason;
    };
    // Announcing too few bytes fails as "longer" even without a checksum, but announcing too many
    // with a missing or bad end fails as a bad stream: a larger announced size is allowed only for
    // a stream that ends cleanly.
    const Case cases[] = {
        {"magic only", {'M', 'K', 'Z', 0}, kShortHeader},
        {"header cut at 7 bytes", {'M', 'K', 'Z', 0, 5, 0, 0}, kShortHeader},
        {"header without stream", Container(n, {}), kBadStream},
        {"truncated stream", Container(n, Bytes(stream.begin(), stream.end() - 6)), kBadStream},
        {"stream cut to its header", Container(n, Bytes(stream.begin(), stream.begin() + 2)), kBadStream},
        // The data is all there and fills the announced size exactly: only the end is missing.
        {"no checksum", Container(n, noTrailer), kBadStream},
        {"checksum cut to two bytes", Container(n, Bytes(stream.begin(), stream.end() - 2)), kBadStream},
        {"announces fewer bytes", Container(n - 1, stream), kLonger},
        {"announces fewer bytes, no checksum", Container(n - 1, noTrailer), kLonger},
        {"announces zero", Container(0, stream), kLonger},
        {"announces more bytes, stream cut short", Container(n + 100, Bytes(stream.begin(), stream.end() - 6)), kBadStream},
        {"announces more bytes, no checksum", Container(n + 1, noTrailer), kBadStream},
        {"announces more bytes, bad checksum", Container(n + 100, badTrailer), kBadStream},
        {"corrupt stream", Container(n, corrupt), kBadStream},
        {"bad checksum", Container(n, badTrailer), kBadStream},
        {"huge announced size, stream cut short", Container(0xFFFFFFF0u, Bytes(stream.begin(), stream.end() - 6)), kBadStream},
        {"raw deflate, no zlib header", Container(n, Bytes(stream.begin() + 2, stream.end())), kBadStream},
    };
    for (const Case& c : cases) {
        OwnedBuffer buffer(c.container);
        // Kept so the check below shows no new block was put in place on failure.
        const uint8_t* before = buffer->m_Data;
        kstest::LogCapture log;
        EXPECT_FALSE(buffer->Decompress()) << c.name;
        const std::string line = log.Take();
        EXPECT_NE(line.find(std::string("# MKZ Decompress Failed. ") + c.reason + " ("), std::string::npos)
            << c.name << ": " << line;
        EXPECT_EQ(buffer->m_Data, before) << c.name;
        EXPECT_EQ(buffer.Content(), c.container) << c.name;
        EXPECT_TRUE(buffer->m_OwnsData) << c.name;
    }
}

// A stream never inflates past 1032 times its length, so a larger announced size is not
// allocated: the container still inflates to its real length.
TEST(MkzDecompress, HugeAnnouncedSizeInflatesWithoutAllocatingIt)
{
    const Bytes data = ToBytes(kText);
    const Bytes container = Container(0xFFFFFFF0u, ZlibStream(data));
    uint8_t* out = nullptr;
    uint32_t outSize = 0;
    const char* reason = nullptr;
    // CachedCount for the announced size must not change. The inflated block is sized from the
    // stream's real output instead.
    const int32_t cachedBefore = K_MemoryManager::GetInstance()->CachedCount(0xFFFFFFF0u);
    ASSERT_TRUE(ks::file::InflateMKZ(container.data(), static_cast<uint32_t>(container.size()),
                                     out, outSize, reason));
    EXPECT_EQ(Bytes(out, out + outSize), data);
    EXPECT_EQ(K_MemoryManager::GetInstance()->CachedCount(0xFFFFFFF0u), cachedBefore)
        << "no size class was made for the announced size";
    K_MemoryManager::GetInstance()->Free(out);
}

// Decompress returns true and changes nothing when the buffer does not own its data, when the
// bytes do not start with the full magic ("MK" is too short, "MKZ!" has the wrong fourth byte), or
// when it is empty.
TEST(MkzDecompress, OnlyOwnedContainersAreInflated)
{
    const Bytes data = ToBytes(kText);
    Bytes container = Container(static_cast<uint32_t>(data.size()), ZlibStream(data));

    KS_FileBuffer borrowed;
    borrowed.m_Data = container.data();
    borrowed.bufSize = static_cast<uint32_t>(container.size());
    borrowed.m_OwnsData = false;
    EXPECT_TRUE(borrowed.Decompress());
    EXPECT_EQ(borrowed.m_Data, container.data());
    EXPECT_EQ(borrowed.bufSize, container.size());
    borrowed.m_Data = nullptr;  // not ours to free

    for (const std::string& plain : {std::string("plain text\n"), std::string("MK"),
                                     std::string("MKZ!1234 not a container")}) {
        OwnedBuffer buffer(ToBytes(plain));
        EXPECT_TRUE(buffer->Decompress()) << plain;
        EXPECT_EQ(buffer.Content(), ToBytes(plain)) << plain;
    }

    KS_FileBuffer empty;
    EXPECT_TRUE(empty.Decompress());
    EXPECT_EQ(empty.m_Data, nullptr);
}

// BlockClass returns 0 for a block given back to the memory manager. Assign frees the block it
// held before, and Reset frees the current one and clears data, size and ownership.
TEST(FileBuffer, AssignAndResetFreeTheOwnedBlock)
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    KS_FileBuffer buffer;
    uint8_t* first = memory->Alloc(100);
    buffer.Assign(first, 100);
    uint8_t* second = memory->Alloc(200);
    buffer.Assign(second, 200);
    EXPECT_EQ(memory->BlockClass(first), 0u) << "the first block went back on reassignment";
    EXPECT_NE(memory->BlockClass(second), 0u);
    buffer.Reset();
    EXPECT_EQ(memory->BlockClass(second), 0u);
    EXPECT_EQ(buffer.m_Data, nullptr);
    EXPECT_EQ(buffer.bufSize, 0u);
    EXPECT_FALSE(buffer.m_OwnsData);
}

}  // namespace

namespace {

// FlushFreeList first empties the pool's free list, so the test expects the next New to hand back
// the buffer just released. New starts it with reference count 1 and no data.
TEST(FileBufferPool, ReleaseFreesTheDataAndReuseGivesAnEmptyBuffer)
{
    K_MemoryManager* memory = K_MemoryManager::GetInstance();
    ks::file::KS_FileBufferManager* pool = ks::file::KS_FileBufferManager::GetInstance();
    pool->FlushFreeList();
    KS_FileBuffer* buffer = pool->New();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->m_RefCount, 1);
    EXPECT_EQ(buffer->m_Data, nullptr);

    uint8_t* block = memory->Alloc(64);
    buffer->Assign(block, 64);
    // Release returns the owned block to the memory manager, checked through BlockClass below.
    pool->Release(buffer);
    EXPECT_EQ(memory->BlockClass(block), 0u) << "the owned block went back to the memory manager";

    KS_FileBuffer* again = pool->New();
    EXPECT_EQ(again, buffer) << "the released buffer is reused";
    EXPECT_EQ(again->m_Data, nullptr);
    EXPECT_EQ(again->bufSize, 0u);
    EXPECT_FALSE(again->m_OwnsData);
    pool->Release(again);
}

}  // namespace
