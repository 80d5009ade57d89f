// Test tool: the pack writer.
#include "PackWriter.h"

#include "YappyEncoder.h"
#include "base/PathKey.h"
#include "file/KS_PackSystem.h"

#include <mbedtls/aes.h>

#include <cstdio>
#include <cstring>

namespace kstest {

namespace {

// Versions up to 0.25 XOR each byte with the 32-byte key, repeating every 32 bytes. Later versions
// use AES-256 in ECB mode in place on each whole 16-byte block, leaving any partial tail as plain
// bytes. Build pads CIPHER bodies to a multiple of 16 before calling this.
void Encipher(std::vector<uint8_t>& bytes, bool aes)
{
    const uint8_t* key = ks::file::KS_PackSystem::kPackKey;
    if (!aes) {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] ^= key[i % 32];
        return;
    }
    mbedtls_aes_context ctx;
    mbedtls_aes_init(&ctx);
    mbedtls_aes_setkey_enc(&ctx, key, 256);
    for (size_t i = 0; i + 16 <= bytes.size(); i += 16)
        mbedtls_aes_crypt_ecb(&ctx, MBEDTLS_AES_ENCRYPT, &bytes[i], &bytes[i]);
    mbedtls_aes_free(&ctx);
}

}  // namespace

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

void PackWriter::Add(const std::string& path, const std::vector<uint8_t>& data, uint8_t flags)
{
    Entry e;
    e.path = path;
    e.data = data;
    e.flags = flags;
    m_Entries.push_back(e);
}

// Writes little-endian: 0x11223344 at "at" becomes 44 33 22 11.
void PackWriter::PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The header is 12 bytes: the magic, the raw float version and the entry count, 4 bytes each.
// Directory entries of EntrySize bytes follow in Add order.
size_t PackWriter::FieldOffset(size_t i, size_t field) const { return 12 + i * EntrySize() + field; }

std::vector<uint8_t> PackWriter::Build()
{
    // Above 0.25 the cipher is AES; from 0.2 each entry has a PAD field and 25-byte entries
    // instead of 21.
    const bool aes = m_Version > 0.25f;
    const bool hasPad = m_Version >= 0.2f;
    std::vector<std::vector<uint8_t>> stored;
    for (Entry& e : m_Entries) {
        std::vector<uint8_t> body = e.data;
        if (e.flags & YAPPY)
            body = YappyEncode(e.data, (e.flags & CIPHER) && !hasPad);
        e.pad = 0;
        if (e.flags & CIPHER) {
            // Only whole 16-byte blocks are enciphered; the pad records the filler.
            e.pad = static_cast<uint32_t>((16 - body.size() % 16) % 16);
            body.resize(body.size() + e.pad, 0);
            Encipher(body, aes);
        }
        // packed is the stored size after encoding and padding; unpacked is always the original
        // data size.
        e.packed = static_cast<uint32_t>(body.size());
        e.unpacked = static_cast<uint32_t>(e.data.size());
        stored.push_back(body);
    }

    // The directory is laid out zeroed first and each body is appended after it. Each offset is
    // the output size at the moment of appending, so the first body starts right after the
    // directory.
    std::vector<uint8_t> out(12 + m_Entries.size() * EntrySize(), 0);
    std::memcpy(out.data(), "PCK", 4);
    // Copies the float's raw bytes in host byte order, including the magic's terminating zero
    // above.
    std::memcpy(&out[4], &m_Version, 4);
    PutU32(out, 8, static_cast<uint32_t>(m_Entries.size()));
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        Entry& e = m_Entries[i];
        e.offset = static_cast<uint32_t>(out.size());
        out.insert(out.end(), stored[i].begin(), stored[i].end());
        const uint64_t key = static_cast<uint64_t>(
            ks::base::MakePathKey(e.path.data(), static_cast<int32_t>(e.path.size())));
        PutU32(out, FieldOffset(i, KEY), static_cast<uint32_t>(key));  // low word first
        PutU32(out, FieldOffset(i, KEY) + 4, static_cast<uint32_t>(key >> 32));
        out[FieldOffset(i, FLAGS)] = e.flags;
        PutU32(out, FieldOffset(i, OFFSET), e.offset);
        PutU32(out, FieldOffset(i, PACKED), e.packed);
        PutU32(out, FieldOffset(i, UNPACKED), e.unpacked);
        // Entries below 0.2 have no PAD field, so the pad is computed but not recorded.
        if (hasPad)
            PutU32(out, FieldOffset(i, PAD), e.pad);
    }
    return out;
}

bool PackWriter::WriteFile(const std::string& file, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even after a short write, and both must succeed for true.
    return std::fclose(f) == 0 && ok;
}

bool PackWriter::Write(const std::string& file) { return WriteFile(file, Build()); }

}  // namespace kstest
