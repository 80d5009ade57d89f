/*
 * Tests KS_PackSystem on packs built by the PackWriter test helper. Covers versions 0.1 to 0.4
 * with the YAPPY and CIPHER flags, lookup by prefix and case-insensitive path key, Identify,
 * duplicate keys, and refusal of malformed packs and entries with their log lines. Also covers
 * replacement on re-registration, registration racing lookups, the Decipher routines, and the
 * KS_Pack front falling back to disk. Most tests build a fresh Packs, register files with
 * ReloadPackByPath(file, prefix), and read through Load, which copies the delivered bytes and
 * frees the block. Pack files are written to the working folder.
 */
#include "PackTestUtil.h"
#include "PackWriter.h"
#include "YappyEncoder.h"
#include "base/K_MemoryManager.h"
#include "file/KS_FileBuffer.h"
#include "file/KS_Pack.h"
#include "file/KS_PackSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

using kstest::Bytes;
using kstest::LogCapture;
using kstest::PackWriter;
using ks::file::KS_PackSystem;

namespace {

// The same seed always gives the same bytes; each byte is the low 8 bits of one mt19937 draw.
std::vector<uint8_t> Random(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

// Repetitive JSON-like lines that Yappy can shrink, cut to exactly n bytes. The number in each
// line varies with the text's length so far.
std::vector<uint8_t> Text(size_t n)
{
    std::string s;
    while (s.size() < n)
        s += "{\"patchAddr\": \"files/\", \"clientVersion\": " + std::to_string(s.size() % 97) + "}\r\n";
    s.resize(n);
    return Bytes(s);
}

struct Loaded {
    bool ok = false;
    std::vector<uint8_t> bytes;
};

// On success LoadFile hands over a K_MemoryManager block, which is copied and then freed here; on
// failure ok stays false and bytes stays empty.
Loaded Load(KS_PackSystem& packs, const std::string& path)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    Loaded r;
    r.ok = packs.LoadFile(data, size, path.c_str());
    if (r.ok) {
        r.bytes.assign(data, data + size);
        ks::base::K_MemoryManager::GetInstance()->Free(data);
    }
    return r;
}

// A pack system as the program has it after start-up.
struct Packs {
    KS_PackSystem system;
    Packs() { system.Init(); }
};

// Each version's pack holds 16 entries, the four shapes under each flags value from 0 to 3, and
// every one must read back byte for byte under the "ver/" prefix.
TEST(PackSystem, EveryVersionReadsBackByteForByte)
{
    const float versions[] = {0.1f, 0.2f, 0.3f, 0.4f};
    const std::vector<std::vector<uint8_t>> shapes = {Text(3000), Random(100, 1), Random(37, 2), Random(64, 3)};
    for (float version : versions) {
        // The name comes from the version times ten: 0.1 gives lround(1.0) = 1, so "pack_v1.pck".
        const std::string file = "pack_v" + std::to_string(static_cast<int>(std::lround(version * 10))) + ".pck";
        PackWriter writer(version);
        for (uint8_t flags = 0; flags < 4; ++flags)
            for (size_t s = 0; s < shapes.size(); ++s)
                writer.Add("ver/f" + std::to_string(flags) + "_" + std::to_string(s) + ".bin", shapes[s], flags);
        const std::vector<uint8_t> bytes = writer.Build();
        ASSERT_TRUE(PackWriter::WriteFile(file, bytes));
        // The fixtures really are enciphered: the start of the random shape shows
        // only in the plain entry and in the Yappy-only one (a literal run).
        const std::string plain(shapes[1].begin(), shapes[1].begin() + 20);
        const std::string all(bytes.begin(), bytes.end());
        size_t plainCopies = 0;
        // Advancing by one after each hit also counts overlapping copies.
        for (size_t at = 0; (at = all.find(plain, at)) != std::string::npos; ++at)
            ++plainCopies;
        EXPECT_EQ(plainCopies, 2u) << version;

        Packs packs;
        ASSERT_TRUE(packs.system.ReloadPackByPath(file.c_str(), "ver/")) << version;
        for (const PackWriter::Entry& e : writer.entries()) {
            const Loaded got = Load(packs.system, e.path);
            EXPECT_TRUE(got.ok) << version << " " << e.path;
            EXPECT_EQ(got.bytes, e.data) << version << " " << e.path;
        }
    }
}

// Two packs share the "data/" root; a lookup goes to the pack with the longest matching prefix,
// and the path key within it ignores letter case and separator style.
TEST(PackSystem, LookupsFollowPrefixAndPathKey)
{
    PackWriter outer(0.2f), inner(0.2f);
    outer.Add("data/ui/main.png", Bytes("outer main"));
    outer.Add("data/readme.txt", Bytes("outer readme"));
    inner.Add("data/ui/main.png", Bytes("inner main"), PackWriter::YAPPY | PackWriter::CIPHER);
    ASSERT_TRUE(outer.Write("pack_outer.pck"));
    ASSERT_TRUE(inner.Write("pack_inner.pck"));
    Packs packs;
    ASSERT_TRUE(packs.system.ReloadPackByPath("pack_outer.pck", "data/"));
    ASSERT_TRUE(packs.system.ReloadPackByPath("pack_inner.pck", "data/ui/"));

    struct Case {
        const char* path;
        const char* content;  // null: not delivered by the packs
    } cases[] = {
        {"data/ui/main.png", "inner main"},  // the longer prefix wins
        {"data\\ui\\main.png", "inner main"},  // '\' walks the prefix table as '/'
        {"data/ui/MAIN.PNG", "inner main"},    // the path key ignores letter case
        {"data/Readme.TXT", "outer readme"},
        {"data\\readme.txt", "outer readme"},
        {"DATA/readme.txt", nullptr},          // the prefix itself is case-sensitive
        {"dat", nullptr},
        {"", nullptr},
        {"other/readme.txt", nullptr},
    };
    for (const Case& c : cases) {
        const Loaded got = Load(packs.system, c.path);
        EXPECT_EQ(got.ok, c.content != nullptr) << c.path;
        if (c.content) {
            EXPECT_EQ(got.bytes, Bytes(c.content)) << c.path;
        }
    }

    // Under a prefix but not in the pack: logged, and left to the file system.
    LogCapture log;
    // A path under a registered prefix that the pack lacks logs one line naming pack and file; a
    // path under no prefix returns null without a log line.
    EXPECT_EQ(packs.system._GetFileInfoPtr("data/ui/missing.png"), nullptr);
    EXPECT_EQ(packs.system._GetFileInfoPtr("elsewhere/x.png"), nullptr);
    EXPECT_EQ(log.Take(), "[ks::file::KS_PackSystem::_GetFileInfoPtr] # Failed to find file in pack "
                          "[pack : pack_inner.pck] [file : data/ui/missing.png]\n");
}

// A path names the pack entry it reads: one entry whatever the letter case or separators,
// another for another entry; none, and no log line, for a path the packs do not hold.
TEST(PackSystem, IdentifyNamesTheEntryAPathReads)
{
    PackWriter writer(0.2f);
    writer.Add("data/ui/main.png", Bytes("main"));
    writer.Add("data/readme.txt", Bytes("readme"));
    ASSERT_TRUE(writer.Write("pack_identify.pck"));
    Packs packs;
    ASSERT_TRUE(packs.system.ReloadPackByPath("pack_identify.pck", "data/"));
    auto id = [&packs](const char* path) {
        std::string identity;
        return packs.system.Identify(path, identity) ? identity : std::string("<none>");
    };
    LogCapture log;
    EXPECT_NE(id("data/ui/main.png"), "<none>");
    EXPECT_EQ(id("data\\UI\\Main.PNG"), id("data/ui/main.png"));
    EXPECT_NE(id("data/readme.txt"), id("data/ui/main.png"));
    EXPECT_EQ(id("data/ui/missing.png"), "<none>");
    EXPECT_EQ(id("other/readme.txt"), "<none>");
    EXPECT_EQ(id(nullptr), "<none>");
    // Identify writes nothing to the log, even for the misses above.
    EXPECT_EQ(log.Take(), "");
}

TEST(PackSystem, ALaterEntryWithTheSameKeyWins)
{
    PackWriter writer(0.1f);
    writer.Add("dup/a.txt", Bytes("earlier"));
    writer.Add("DUP\\A.TXT", Bytes("later"));  // the same path key
    ASSERT_TRUE(writer.Write("pack_dup.pck"));
    Packs packs;
    ASSERT_TRUE(packs.system.ReloadPackByPath("pack_dup.pck", "dup/"));
    EXPECT_EQ(Load(packs.system, "dup/a.txt").bytes, Bytes("later"));
}

// Each case alters a good two-entry pack, then registration must fail, the log must contain the
// case's _RegisterPack message with the file name, and nothing under "bad/" may load.
TEST(PackSystem, MalformedPacksAreRefused)
{
    PackWriter writer(0.2f);
    writer.Add("bad/a.txt", Bytes("first entry"));
    writer.Add("bad/b.txt", Text(200), PackWriter::YAPPY);
    const std::vector<uint8_t> good = writer.Build();
    // Byte positions of entry 1's offset and packed-size fields in the built pack, used by the
    // wrapping case.
    const size_t lastOffset = writer.FieldOffset(1, PackWriter::OFFSET);
    const size_t lastPacked = writer.FieldOffset(1, PackWriter::PACKED);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;  // empty: no file at all
        const char* message;
    };
    // Copies the good pack and applies one change to the copy.
    auto with = [&](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    const Case cases[] = {
        {"missing file", {}, "# Failed to read header [%s]"},
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 11),
         "# Failed to read header [%s]"},
        {"wrong magic", with([](auto& b) { b[2] = 'X'; }), "# Invalid Header [%s]"},
        {"no entries", with([](auto& b) { PackWriter::PutU32(b, 8, 0); }), "# Failed to read header [%s]"},
        // 0x0A3D70A4 entries of 25 bytes wrap to 4 bytes in 32 bits.
        {"directory size wraps", with([](auto& b) { PackWriter::PutU32(b, 8, 0x0A3D70A4); }),
         "# Failed to read header [%s]"},
        {"directory beyond the file", with([](auto& b) { PackWriter::PutU32(b, 8, 1000); }),
         "# Failed to read header [%s]"},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), "# _RegisterPack c_pLastFileInfo False"},
        // Offset + packed size wraps to a small value in 32 bits.
        {"last entry wraps", with([&](auto& b) {
             PackWriter::PutU32(b, lastOffset, 0xFFFFFFF0u);
             PackWriter::PutU32(b, lastPacked, 0x20);
         }),
         "# _RegisterPack c_pLastFileInfo False"},
    };
    for (const Case& c : cases) {
        const std::string file = "pack_bad.pck";
        // Removing the previous case's file lets the empty case test a pack that does not exist.
        std::remove(file.c_str());
        if (!c.bytes.empty()) {
            ASSERT_TRUE(PackWriter::WriteFile(file, c.bytes));
        }
        Packs packs;
        LogCapture log;
        EXPECT_FALSE(packs.system.ReloadPackByPath(file.c_str(), "bad/")) << c.name;
        const std::string lines = log.Take();
        char expected[256];
        // The message pattern carries %s for the pack's file name.
        std::snprintf(expected, sizeof expected, c.message, file.c_str());
        EXPECT_NE(lines.find(std::string("[ks::file::KS_PackSystem::_RegisterPack] ") + expected), std::string::npos)
            << c.name << ":\n"
            << lines;
        EXPECT_FALSE(Load(packs.system, "bad/a.txt").ok) << c.name;
    }
}

// Registration still succeeds because only one directory field of the target entry is off by
// delta; loading that entry must fail with the logged message. The plain second entry must still
// load, except under the unknown version 0.25.
TEST(PackSystem, MalformedEntriesFailToRead)
{
    struct Case {
        const char* name;
        float version;
        uint8_t flags;
        std::vector<uint8_t> data;
        size_t field;  // directory field to overwrite
        int64_t delta;  // added to the field as written
        const char* message;  // expected in the log; null: only the failure
    };
    // The pad case's numbers: 40 random bytes enciphered fill 48, so the pad is 8; adding 48 makes
    // it 56, past the packed 48.
    const std::vector<uint8_t> text = Text(500);
    const Case cases[] = {
        {"enciphered size not a multiple of 16", 0.2f, PackWriter::CIPHER, Random(48, 4), PackWriter::PACKED, -8,
         "# Invalid cipher length [pack : pack_entry.pck] [packed : 40]"},
        {"pad larger than the packed size", 0.3f, PackWriter::CIPHER, Random(40, 5), PackWriter::PAD, 48,
         "# Invalid pad [pack : pack_entry.pck] [pad : 56] > [packed : 48]"},
        {"decodes shorter than announced", 0.2f, PackWriter::YAPPY, text, PackWriter::UNPACKED, 1,
         "# Invalid unpacked size [pack : pack_entry.pck] [decoded : 500] != [unpacked : 501]"},
        {"decodes longer than announced", 0.4f, PackWriter::YAPPY | PackWriter::CIPHER, text, PackWriter::UNPACKED,
         -1, "# Invalid unpacked size [pack : pack_entry.pck] [decoded : 500] != [unpacked : 499]"},
        {"plain entry announces more than it holds", 0.1f, 0, Bytes("twelve bytes"), PackWriter::UNPACKED, 1,
         "# Invalid unpacked size [pack : pack_entry.pck] [decoded : 12] != [unpacked : 13]"},
        {"more than Yappy can expand to", 0.2f, PackWriter::YAPPY, text, PackWriter::UNPACKED, 0x7FFFFFFF,
         "[decoded : 0] != [unpacked : "},
        {"compressed stream cut short", 0.2f, PackWriter::YAPPY, Random(60, 6), PackWriter::PACKED, -3,
         "# Invalid offset!! (pbySourceCurrent + "},
        {"version 0.25", 0.25f, 0, Bytes("unknown"), PackWriter::PACKED, 0, "# Unknown pack version"},
    };
    for (const Case& c : cases) {
        PackWriter writer(c.version);
        writer.Add("e/target.bin", c.data, c.flags);
        writer.Add("e/next.bin", Bytes("keeps the file long enough"));
        std::vector<uint8_t> bytes = writer.Build();
        const size_t at = writer.FieldOffset(0, c.field);
        uint32_t value;
        std::memcpy(&value, &bytes[at], 4);
        // The sum is taken in 64 bits and cut to 32, so a delta of -1 or -8 lowers the field and
        // 0x7FFFFFFF raises it.
        PackWriter::PutU32(bytes, at, static_cast<uint32_t>(value + c.delta));
        ASSERT_TRUE(PackWriter::WriteFile("pack_entry.pck", bytes));

        Packs packs;
        ASSERT_TRUE(packs.system.ReloadPackByPath("pack_entry.pck", "e/")) << c.name;
        LogCapture log;
        EXPECT_FALSE(Load(packs.system, "e/target.bin").ok) << c.name;
        const std::string lines = log.Take();
        EXPECT_NE(lines.find(c.message), std::string::npos) << c.name << ":\n" << lines;
        // Under version 0.25 no entry is expected to load, so the second entry is not checked.
        if (c.version != 0.25f) {
            EXPECT_TRUE(Load(packs.system, "e/next.bin").ok) << c.name;
        }
    }
}

// Version 0.1 with both flags stores the Yappy stream XORed with kPackKey, repeating every 32
// bytes. The stored length is a multiple of 16 and shorter than the text, and loading must undo
// both steps in that order.
TEST(PackSystem, VersionOneDecipheresBeforeDecoding)
{
    PackWriter writer(0.1f);
    const std::vector<uint8_t> data = Text(700);
    writer.Add("v1/both.txt", data, PackWriter::YAPPY | PackWriter::CIPHER);
    const std::vector<uint8_t> bytes = writer.Build();
    const PackWriter::Entry& e = writer.entries()[0];
    ASSERT_EQ(e.packed % 16, 0u);
    ASSERT_LT(e.packed, data.size());
    // The stored bytes XOR the key give a Yappy stream, which gives the data.
    std::vector<uint8_t> stream(bytes.begin() + e.offset, bytes.begin() + e.offset + e.packed);
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] ^= KS_PackSystem::kPackKey[i % 32];
    EXPECT_EQ(stream, kstest::YappyEncode(data, true));

    ASSERT_TRUE(PackWriter::WriteFile("pack_v1both.pck", bytes));
    Packs packs;
    ASSERT_TRUE(packs.system.ReloadPackByPath("pack_v1both.pck", "v1/"));
    EXPECT_EQ(Load(packs.system, "v1/both.txt").bytes, data);
}

// The first registration logs that no earlier record of the file existed. Registering the same
// file under "rr/" then replaces the record silently, and "old/" lookups reach the new content. A
// re-registration that fails on a 3-byte file keeps the record from before.
TEST(PackSystem, ReRegistrationReplacesThePack)
{
    auto write = [](const char* content) {
        PackWriter w(0.3f);
        w.Add("rr/a.txt", Bytes(content), PackWriter::CIPHER);
        w.Add("old/a.txt", Bytes(content));
        return w.Write("pack_rr.pck");
    };
    Packs packs;
    ASSERT_TRUE(write("one"));
    {
        LogCapture log;
        ASSERT_TRUE(packs.system.ReloadPackByPath("pack_rr.pck", "old/"));
        EXPECT_EQ(log.Take(), "[ks::file::KS_PackSystem::ReloadPackByPath]  # Loaded Pack File not found. (pack_rr.pck)\n");
    }
    EXPECT_EQ(Load(packs.system, "old/a.txt").bytes, Bytes("one"));

    // The same pack file under a new prefix: the earlier record goes, and the
    // old prefix follows the new record instead of keeping the destroyed one.
    ASSERT_TRUE(write("two"));
    {
        LogCapture log;
        ASSERT_TRUE(packs.system.ReloadPackByPath("pack_rr.pck", "rr/"));
        EXPECT_EQ(log.Take(), "");
    }
    EXPECT_EQ(Load(packs.system, "rr/a.txt").bytes, Bytes("two"));
    EXPECT_EQ(Load(packs.system, "old/a.txt").bytes, Bytes("two"));

    // A failed re-registration keeps the pack that was there.
    const ks::file::KSS_PackFileInfo* before = packs.system._GetFileInfoPtr("rr/a.txt");
    // Three bytes are too short for a header, so this registration fails.
    ASSERT_TRUE(PackWriter::WriteFile("pack_rr.pck", Bytes("PCK")));
    EXPECT_FALSE(packs.system.ReloadPackByPath("pack_rr.pck", "rr/"));
    EXPECT_EQ(packs.system._GetFileInfoPtr("rr/a.txt"), before);
}

// A worker registers the pack 300 times, alternating between the prefixes "race/" and "race/x".
// Meanwhile this thread loads "race/x.json" until the worker is done and at least 1000 times.
// Every read must return the full text.
TEST(PackSystem, RegistrationRacesLookups)
{
    PackWriter writer(0.4f);
    const std::vector<uint8_t> data = Text(2000);
    writer.Add("race/x.json", data, PackWriter::YAPPY | PackWriter::CIPHER);
    writer.Add("race/y.json", Bytes("y"));
    ASSERT_TRUE(writer.Write("pack_race.pck"));
    Packs packs;
    ASSERT_TRUE(packs.system.ReloadPackByPath("pack_race.pck", "race/"));

    // A download thread registers the same pack again and again (each time
    // destroying the record lookups were using) while this thread reads.
    std::atomic<bool> done{false};
    std::atomic<int> registered{0};
    // Swallows the registration log lines the worker produces.
    LogCapture quiet;
    std::thread worker([&] {
        for (int i = 0; i < 300; ++i)
            if (packs.system.ReloadPackByPath("pack_race.pck", (i % 2) ? "race/" : "race/x"))
                ++registered;
        done = true;
    });
    int reads = 0, wrong = 0;
    while (!done || reads < 1000) {
        const Loaded got = Load(packs.system, "race/x.json");
        wrong += !got.ok || got.bytes != data;
        ++reads;
    }
    worker.join();
    quiet.Take();
    EXPECT_EQ(registered, 300);
    EXPECT_EQ(wrong, 0) << "of " << reads << " reads";
}

// Key bytes 0 to 31 and a 16-byte block given twice: each 16-byte block deciphers on its own to
// bytes (i % 16) * 0x11. The last argument selects AES.
TEST(PackCipher, AesDecryptsTheFips197Vector)
{
    uint8_t key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<uint8_t>(i);
    const uint8_t cipher[16] = {0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf,
                                0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89};
    uint8_t twice[32], plain[32];
    std::memcpy(twice, cipher, 16);
    std::memcpy(twice + 16, cipher, 16);  // ECB: each block on its own
    ASSERT_TRUE(KS_PackSystem::DecipherWithKey(key, twice, 32, plain, 32, true));
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(plain[i], static_cast<uint8_t>((i % 16) * 0x11)) << i;
}

// Both routines refuse an input length that is not a multiple of 16 (40) and a target shorter than
// the input (31 for 32), and accept 48 into 48.
TEST(PackCipher, RefusesPartialBlocksAndShortTargets)
{
    uint8_t in[48] = {}, out[48];
    for (bool aes : {false, true}) {
        EXPECT_FALSE(KS_PackSystem::Decipher(in, 40, out, 48, aes)) << aes;
        EXPECT_FALSE(KS_PackSystem::Decipher(in, 32, out, 31, aes)) << aes;
        EXPECT_TRUE(KS_PackSystem::Decipher(in, 48, out, 48, aes)) << aes;
    }
    // XOR repeats the 32-byte key: zero input yields the key twice over 48 bytes... and a half.
    ASSERT_TRUE(KS_PackSystem::Decipher(in, 48, out, 48, false));
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(out[i], KS_PackSystem::kPackKey[i % 32]) << i;
}

}  // namespace

namespace {

// Treats the buffer's bytes as a string of exactly bufSize characters.
std::string Content(const ks::file::KS_FileBuffer& b) { return std::string(reinterpret_cast<const char*>(b.m_Data), b.bufSize); }

// The pack answers first, even for a mixed-case path with '\' separators. A path only on disk and
// a pack entry that fails to read both come from disk. A path in neither leaves the buffer empty
// and logs the pack miss and then the front's failure.
TEST(PackFront, PacksAnswerFirstAndMissesFallBackToDisk)
{
    using ks::file::KS_FileBuffer;
    using ks::file::KS_Pack;
    // Init makes the program's folder the working folder: the fixtures go there.
    KS_Pack::GetInstance()->Init();
    std::filesystem::create_directories("front");
    ASSERT_TRUE(PackWriter::WriteFile("front/both.txt", Bytes("from disk")));
    ASSERT_TRUE(PackWriter::WriteFile("front/disk.txt", Bytes("disk only")));
    ASSERT_TRUE(PackWriter::WriteFile("front/broken.txt", Bytes("disk copy of a broken entry")));
    PackWriter writer(0.4f);
    writer.Add("front/both.txt", Bytes("from pack"), PackWriter::YAPPY | PackWriter::CIPHER);
    writer.Add("front/broken.txt", Bytes("damaged in the pack"));
    std::vector<uint8_t> bytes = writer.Build();
    // Entry 1 announces 1000 unpacked bytes, so reading it fails and the front falls back to the
    // disk copy.
    PackWriter::PutU32(bytes, writer.FieldOffset(1, PackWriter::UNPACKED), 1000);
    ASSERT_TRUE(PackWriter::WriteFile("front.pck", bytes));

    // As the download worker does it: the prefix is the pack's path up to its last '.', and '/'.
    ASSERT_TRUE(KS_PackSystem::GetInstance()->ReloadPackByPath("front.pck", "front/"));

    struct Case {
        const char* path;
        const char* content;
    } cases[] = {
        {"front/both.txt", "from pack"},
        {"front\\Both.TXT", "from pack"},
        {"front/disk.txt", "disk only"},
        {"front/broken.txt", "disk copy of a broken entry"},
    };
    for (const Case& c : cases) {
        KS_FileBuffer buffer;
        EXPECT_TRUE(KS_Pack::GetInstance()->LoadFile(&buffer, c.path)) << c.path;
        EXPECT_EQ(Content(buffer), c.content) << c.path;
    }
    // Capturing starts only now, so the two expected lines come from the final miss alone.
    LogCapture log;
    KS_FileBuffer none;
    EXPECT_FALSE(KS_Pack::GetInstance()->LoadFile(&none, "front/neither.txt"));
    EXPECT_EQ(none.m_Data, nullptr);
    EXPECT_EQ(log.Take(),
              "[ks::file::KS_PackSystem::_GetFileInfoPtr] # Failed to find file in pack [pack : front.pck] "
              "[file : front/neither.txt]\n"
              "[ks::file::KS_Pack::LoadFile] #   Read From File Failed. (front/neither.txt)\n");
}

}  // namespace
