// Both directions of the MKZ container over zlib.
#include "file/MkzContainer.h"

#include "base/K_MemoryManager.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace ks::file {

using ks::base::K_MemoryManager;

namespace {

const uint8_t kMagic[4] = {'M', 'K', 'Z', 0};

// Deflate turns at most two bits into one 258-byte match, so a stream of n bytes
// never inflates to more than 1032 * n bytes.
constexpr uint64_t kMaxInflateRatio = 1032;

uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void WriteU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// After inflate filled the output: whether the stream gives one more byte. One that filled it
// exactly and then ran out of input (its checksum lost) does not.
bool GivesMore(z_stream& stream)
{
    uint8_t probe = 0;
    stream.next_out = &probe;
    stream.avail_out = 1;
    int status;
    do {
        status = inflate(&stream, Z_NO_FLUSH);
    } while (status == Z_OK && stream.avail_out == 1);
    return stream.avail_out == 0;
}

}  // namespace

bool IsMKZ(const uint8_t* data, uint32_t size)
{
    return data && size >= sizeof(kMagic) && memcmp(data, kMagic, sizeof(kMagic)) == 0;
}

int DeflateBuffer(uint8_t* dest, uint32_t& destLength, const uint8_t* source, uint32_t sourceLength)
{
    if (!dest || !source)
        return Z_STREAM_ERROR;
    uLongf length = destLength;
    const int status = compress2(dest, &length, source, sourceLength, Z_DEFAULT_COMPRESSION);
    if (status == Z_OK)
        destLength = static_cast<uint32_t>(length);
    return status;
}

bool CompressMKZ(const uint8_t* source, uint32_t size, uint8_t*& block, uint32_t& used,
                 uint32_t& capacity)
{
    if (!source || size == 0 || size > UINT32_MAX - kMkzSlack)
        return false;
    uint8_t* out = K_MemoryManager::GetInstance()->Alloc(size + kMkzSlack);
    if (!out)
        return false;
    // Room for exactly size bytes of stream: data that does not shrink fails once, cheaply.
    uint32_t streamLength = size;
    if (DeflateBuffer(out + kMkzHeaderSize, streamLength, source, size) != Z_OK) {
        K_MemoryManager::GetInstance()->Free(out);
        return false;
    }
    memcpy(out, kMagic, sizeof(kMagic));
    WriteU32(out + 4, size);
    block = out;
    used = streamLength + kMkzHeaderSize;
    capacity = size + kMkzSlack;
    return true;
}

bool InflateMKZ(const uint8_t* data, uint32_t size, uint8_t*& out, uint32_t& outSize,
                const char*& reason)
{
    if (!IsMKZ(data, size)) {
        reason = "no MKZ magic";
        return false;
    }
    if (size < kMkzHeaderSize) {
        reason = "header cut short";
        return false;
    }
    const uint32_t announced = ReadU32(data + 4);
    const uint32_t streamLength = size - kMkzHeaderSize;
    // Room for no more than the stream can give: a larger announced size changes no outcome.
    const uint32_t room = static_cast<uint32_t>(
        std::min<uint64_t>(announced, kMaxInflateRatio * streamLength));
    uint8_t* block = K_MemoryManager::GetInstance()->Alloc(room);
    if (!block) {
        reason = "no memory for the announced size";
        return false;
    }

    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    if (inflateInit(&stream) != Z_OK) {
        K_MemoryManager::GetInstance()->Free(block);
        reason = "inflateInit failed";
        return false;
    }
    stream.next_in = const_cast<Bytef*>(data + kMkzHeaderSize);
    stream.avail_in = streamLength;
    stream.next_out = block;
    stream.avail_out = room;
    int status;
    do {
        status = inflate(&stream, Z_NO_FLUSH);
    } while (status == Z_OK);
    const uLong produced = stream.total_out;
    // Z_BUF_ERROR: input ran out, or the output is full while the stream goes on.
    const bool longer = status == Z_BUF_ERROR && stream.avail_out == 0 && GivesMore(stream);
    inflateEnd(&stream);

    if (status != Z_STREAM_END) {
        K_MemoryManager::GetInstance()->Free(block);
        reason = longer ? "stream longer than the announced size" : "corrupt or truncated stream";
        return false;
    }
    // Another writer may announce more than it wrote: a stream that ended gives the real length.
    out = block;
    outSize = static_cast<uint32_t>(produced);
    return true;
}

}  // namespace ks::file
