// The delta kit entry: xdelta3's patches of every mode decoded byte for byte, hand-made patches
// for what xdelta3 never writes and for every refusal, the bounds checked before the kit
// allocates, a seeded mutation loop, and the kit's own patches round trip.
#include "net/VCDiffBounds.h"
#include "net/XDelta.h"

#include "NetTestUtil.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

using ks::net::VCDiffBounds;
using nettest::Exists;
using nettest::ReadFile;
using ks::test::TempFolder;

namespace {

const std::string kFixtures = "vcdiff/";

struct FixtureCase {
    std::string name;
    bool decodes;  // else xdelta3 itself cannot decode the patch it wrote
};

// The cases the native fixture step wrote (make_vcdiff_fixtures.py).
std::vector<FixtureCase> FixtureCases()
{
    std::vector<FixtureCase> cases;
    std::ifstream list(kFixtures + "cases.txt");
    std::string name, kind;
    while (list >> name >> kind)
        cases.push_back({name, kind == "decode"});
    return cases;
}

// What one decode through the kit entry gave.
struct Decoded {
    bool ok = false;
    bool outputLeft = false;  // an output file, or any other new file, exists afterwards
    std::string target;
    std::string log;
};

// Every file of a folder with its bytes.
std::map<std::string, std::string> FolderFiles(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return files;
}

// Decodes patch bytes against source bytes through files.
Decoded DecodeBytes(const TempFolder& temp, const std::string& patch, const std::string& source,
                    bool withSource = true)
{
    const std::string patchFile = temp.Write("patch", patch);
    const std::string sourceFile = temp.Write("source", source);
    const std::string out = temp.File("out");
    std::filesystem::remove(out);
    Decoded result;
    {
        kstest::LogCapture log;
        std::vector<const char*> args = {"DIFF_File", "-d", "-f"};
        if (withSource) {
            args.push_back("-s");
            args.push_back(sourceFile.c_str());
        }
        args.push_back(patchFile.c_str());
        args.push_back(out.c_str());
        result.ok = ks::net::XDelta_Main(static_cast<int>(args.size()), args.data()) == 0;
        result.log = log.Take();
    }
    result.outputLeft = FolderFiles(temp.Path()).size() > 2;
    if (Exists(out))
        result.target = ReadFile(out);
    return result;
}

// --- hand-made deltas ------------------------------------------------------------------------

std::string Varint(uint64_t value)
{
    std::string out;
    uint8_t bytes[10];
    int n = 0;
    do {
        bytes[n++] = value & 0x7F;
        value >>= 7;
    } while (value);
    while (n > 1)
        out += static_cast<char>(bytes[--n] | 0x80);
    out += static_cast<char>(bytes[0]);
    return out;
}

std::string Header(uint8_t indicator = 0) { return std::string("\xD6\xC3\xC4\x00", 4) + char(indicator); }

enum : uint8_t { SRC = 1, TGT = 2, ADLER = 4 };

struct Window {
    uint8_t indicator = 0;  // SRC or TGT; ADLER is added unless checksum is off
    uint64_t segLen = 0, segPos = 0;
    std::string target;     // the expected bytes (length and checksum)
    std::string data, inst, addr;
    bool checksum = true;
    uint8_t deltaIndicator = 0;
    int64_t targetLen = -1;  // to lie about the length
    int64_t extraLen = 0;    // to lie about the encoding length

    std::string Bytes() const
    {
        std::string enc = Varint(targetLen >= 0 ? uint64_t(targetLen) : target.size());
        enc += char(deltaIndicator);
        enc += Varint(data.size()) + Varint(inst.size()) + Varint(addr.size());
        if (checksum) {
            const uint32_t a = adler32(adler32(0, Z_NULL, 0),
                                       reinterpret_cast<const Bytef*>(target.data()),
                                       static_cast<uInt>(target.size()));
            for (int shift = 24; shift >= 0; shift -= 8)
                enc += char(a >> shift);
        }
        enc += data + inst + addr;
        std::string out(1, char(indicator | (checksum ? ADLER : 0)));
        if (indicator & (SRC | TGT))
            out += Varint(segLen) + Varint(segPos);
        return out + Varint(enc.size() + extraLen) + enc;
    }
};

// Opcodes of the default code table.
std::string AddOp(uint32_t size) { return size >= 1 && size <= 17 ? std::string(1, char(1 + size)) : "\x01" + Varint(size); }
std::string RunOp(uint32_t size) { return std::string(1, '\0') + Varint(size); }
std::string CopyOp(uint32_t size, int mode)
{
    const int base = 19 + 16 * mode;
    return size >= 4 && size <= 18 ? std::string(1, char(base + size - 3)) : std::string(1, char(base)) + Varint(size);
}

// --- tests -----------------------------------------------------------------------------------

TEST(VCDiff, DecodesXdelta3PatchesOfEveryMode)
{
    const std::vector<FixtureCase> cases = FixtureCases();
    ASSERT_GE(cases.size(), 30u) << "the fixture step wrote no cases";
    TempFolder temp;
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = kFixtures + c.name;
        const std::string out = temp.File(c.name + ".out");
        kstest::LogCapture log;
        const bool ok = ks::net::XDelta_Decode_File((base + ".old").c_str(), (base + ".vcdiff").c_str(), out.c_str());
        const std::string lines = log.Take();
        if (c.decodes) {
            ASSERT_TRUE(ok) << lines;
            EXPECT_TRUE(Exists(out));
            EXPECT_TRUE(ReadFile(out) == ReadFile(base + ".new"));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(lines.find("XDelta decode failed"), std::string::npos) << lines;
            EXPECT_FALSE(Exists(out)) << "a refused decode leaves no output";
        }
    }
}

TEST(VCDiff, DecodesWhatXdelta3NeverWrites)
{
    const std::string source = "0123456789abcdefghijklmnopqrstuvwxyz";
    Window first;  // no segment: the bytes come from the data section
    first.target = "Hello, world!";
    first.data = first.target;
    first.inst = AddOp(13);

    Window overlap;  // a COPY from 3 bytes back repeats them
    overlap.target = "xyzxyzxyzxyzx";
    overlap.data = "xyz";
    overlap.inst = AddOp(3) + CopyOp(10, 1);
    overlap.addr = Varint(3);

    Window caches;  // self, then near (+10 from the last address), then same (its low byte)
    caches.indicator = SRC;
    caches.segLen = source.size();
    caches.target = source.substr(20, 4) + source.substr(30, 5) + source.substr(30, 4) + "qqqqqq";
    caches.data = "q";
    caches.inst = CopyOp(4, 0) + CopyOp(5, 2) + CopyOp(4, 6) + RunOp(6);
    caches.addr = Varint(20) + Varint(10) + std::string(1, char(30));

    Window unchecked;  // no checksum: nothing to check
    unchecked.target = "plain";
    unchecked.data = "plain";
    unchecked.inst = AddOp(5);
    unchecked.checksum = false;

    TempFolder temp;
    const struct {
        const char* name;
        Window window;
    } cases[] = {
        {"adds only", first},
        {"an overlapping COPY", overlap},
        {"every address cache mode", caches},
        {"no checksum", unchecked},
    };
    std::string all, expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = DecodeBytes(temp, Header() + c.window.Bytes(), source);
        ASSERT_TRUE(d.ok) << d.log;
        EXPECT_EQ(d.target, c.window.target);
        all += c.window.Bytes();
        expected += c.window.target;
    }
    // All of them in one patch, after an application header.
    const Decoded d = DecodeBytes(temp, Header(0x04) + Varint(3) + "app" + all, source);
    ASSERT_TRUE(d.ok) << d.log;
    EXPECT_EQ(d.target, expected);
}

TEST(VCDiff, RefusesMalformedAndHostilePatches)
{
    const std::string source = "0123456789";
    auto adding = [](const std::string& text) {
        Window w;
        w.target = w.data = text;
        w.inst = AddOp(static_cast<uint32_t>(text.size()));
        return w;
    };
    auto copying = [](uint64_t segLen, uint64_t segPos, uint64_t address, uint32_t size) {
        Window w;
        w.indicator = SRC;
        w.segLen = segLen;
        w.segPos = segPos;
        w.target = std::string(size, '?');
        w.inst = CopyOp(size, 0);
        w.addr = Varint(address);
        return w;
    };
    Window dataComp = adding("abc"), both = copying(4, 0, 0, 4), unknownBits = adding("abc"),
           huge = adding(""), outside = copying(4, 7, 0, 4), farAway = copying(4, (1ull << 32), 0, 4),
           targetAhead = copying(4, 2, 0, 4), selfAhead = copying(4, 0, 4, 4),
           hereBack = copying(4, 0, 0, 4), addPast = adding("abc"), runEmpty = adding(""),
           pastWindow = adding("abc"), shortFill = adding("abc"), leftover = adding("abc"),
           lengths = adding("abc"), badSum = adding("abc"), wideVarint = adding("abc"),
           paddedVarint = adding("abc"), bigEncoding = adding("abc"), secondaryBomb = adding(""),
           pastEnd = adding("abcdef");
    // A well-formed window that copies from the output decoded so far: the kit does not
    // implement target segments (xdelta3 never writes them).
    Window fromTarget;
    fromTarget.indicator = TGT;
    fromTarget.segLen = 3;
    fromTarget.segPos = 0;
    fromTarget.target = "abc abc";
    fromTarget.data = " ";
    fromTarget.inst = CopyOp(3, 0) + AddOp(1) + CopyOp(3, 0);
    fromTarget.addr = Varint(0) + Varint(0);
    // One COPY that runs from the end of the source segment into the window: RFC 3284 allows
    // it, the kit refuses it (xdelta3 never writes it).
    Window crossing = copying(4, 6, 0, 10);
    crossing.target = "6789678967";
    dataComp.deltaIndicator = 1;
    both.indicator = SRC | TGT;
    unknownBits.indicator = 0x08;
    huge.targetLen = VCDiffBounds::kMaxWindow + 1;
    huge.checksum = false;
    targetAhead.indicator = TGT;
    selfAhead.segLen = 4;  // address 4 == here at the start: nothing there yet
    hereBack.inst = CopyOp(4, 1);
    hereBack.addr = Varint(5);  // 5 back from 4
    addPast.inst = AddOp(4);
    addPast.target = "abc?";
    runEmpty.inst = RunOp(3);
    runEmpty.target = "???";
    pastWindow.targetLen = 2;
    shortFill.targetLen = 4;
    leftover.data = "abcd";
    lengths.extraLen = 1;
    badSum.target = "abd";
    wideVarint.targetLen = 0;  // replaced below by a 5-byte varint over 32 bits
    paddedVarint.targetLen = 0;
    bigEncoding.extraLen = VCDiffBounds::kMaxSection;
    // A compressed data section that says it decodes to 1 GiB.
    secondaryBomb.deltaIndicator = 1;
    secondaryBomb.data = Varint(1u << 30) + "xx";
    secondaryBomb.checksum = false;
    pastEnd.extraLen = 1000;

    auto withTargetLen = [](const Window& w, const std::string& raw) {
        std::string bytes = w.Bytes();
        // indicator, encoding length (1 byte here), then the target length varint (1 byte)
        return bytes.substr(0, 1) + Varint(uint8_t(bytes[1]) - 1 + raw.size()) + raw + bytes.substr(3);
    };

    struct Case {
        const char* name;
        std::string patch;
        const char* error;  // part of the log line
        bool withSource;
    };
    const Case cases[] = {
        {"empty file", "", "not a VCDIFF patch", true},
        {"bad magic", "XYZ\0\0" + adding("a").Bytes(), "not a VCDIFF patch", true},
        {"version 1", std::string("\xD6\xC3\xC4\x01\x00", 5), "version > 0 is not supported", true},
        {"code table", Header(0x02) + Varint(0), "invalid code table size", true},
        {"header bits", Header(0x08), "unrecognized header indicator bits", true},
        {"cut application header", Header(0x04) + Varint(100) + "abc", "ends inside its header", true},
        {"compressed sections", Header() + dataComp.Bytes(), "lzma decoding error", true},
        {"source and target", Header() + both.Bytes(), "unrecognized delta indicator bits", true},
        {"window bits", Header() + unknownBits.Bytes(), "unrecognized window indicator bits", true},
        {"window over 16 MiB", Header() + huge.Bytes(), "over 16 MiB", true},
        {"segment past the source", Header() + outside.Bytes(), "source file too short", true},
        {"64-bit position past the source", Header() + farAway.Bytes(), "source file too short", true},
        {"target segment not decoded yet", Header() + adding("abc").Bytes() + targetAhead.Bytes(), "VCD_TARGET window out of bounds", true},
        {"target segment", Header() + adding("abc").Bytes() + fromTarget.Bytes(), "VCD_TARGET not implemented", true},
        {"COPY across the segment's end", Header() + crossing.Bytes(), "size too large", true},
        {"a header alone", Header(), "nothing to output", true},
        {"no source given", Header() + copying(4, 0, 0, 4).Bytes(), "source input required", false},
        {"COPY of bytes not decoded", Header() + selfAhead.Bytes(), "address too large", true},
        {"COPY before the segment", Header() + hereBack.Bytes(), "address too large", true},
        {"ADD past the data", Header() + addPast.Bytes(), "data underflow", true},
        {"RUN without data", Header() + runEmpty.Bytes(), "data underflow", true},
        {"instruction past the window", Header() + pastWindow.Bytes(), "size too large", true},
        {"window not filled", Header() + shortFill.Bytes(), "wrong window length", true},
        {"data left over", Header() + leftover.Bytes(), "extra data section", true},
        {"section lengths", Header() + lengths.Bytes() + "X", "incorrect encoding length", true},
        {"checksum", Header() + badSum.Bytes(), "checksum mismatch", true},
        {"varint over 32 bits", Header() + withTargetLen(wideVarint, "\x90\x80\x80\x80\x00"),
         "ends inside a window header", true},
        {"varint of 6 bytes", Header() + withTargetLen(paddedVarint, "\x80\x80\x80\x80\x80\x03"),
         "ends inside a window header", true},
        {"encoding over the limit", Header() + bigEncoding.Bytes(), "encoding is too large", true},
        {"window past the end", Header() + pastEnd.Bytes(), "past the end of the patch", true},
        {"compressed section of 1 GiB", Header(0x01) + "\x02" + secondaryBomb.Bytes(),
         "decodes to more than 64 MiB", true},
        {"cut inside a window", (Header() + adding("abcdef").Bytes()).substr(0, 12), "past the end", true},
        {"cut inside a window header", Header() + "\x01\x85", "ends inside a window header", true},
    };
    TempFolder temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = DecodeBytes(temp, c.patch, source, c.withSource);
        EXPECT_FALSE(d.ok);
        EXPECT_FALSE(d.outputLeft) << "a refused patch leaves no output";
        EXPECT_NE(d.log.find(c.error), std::string::npos) << d.log;
    }

    // The kit's own secondary id with plain sections decodes (xdelta3 writes such windows when
    // compressing a section would not pay).
    const Decoded plain = DecodeBytes(temp, Header(0x01) + "\x02" + adding("a").Bytes(), source);
    EXPECT_TRUE(plain.ok) << plain.log;
    EXPECT_EQ(plain.target, "a");
}

// Seeded mutations of real patches of every secondary kind: every result is a clean failure
// that leaves no output, or the right bytes (a cut may also end at a window boundary, which
// leaves a correct prefix).
TEST(VCDiff, MutatedPatchesFailCleanlyOrDecodeRight)
{
    std::mt19937 random(2303);
    int failed = 0, decoded = 0;
    TempFolder temp;
    for (const char* name : {"text-default", "text-djw", "text-fgk", "text-none", "multi-window-lzma",
                             "multi-window-djw", "multi-window-fgk", "no-source", "long-run"}) {
        SCOPED_TRACE(name);
        const std::string base = kFixtures + name;
        const std::string patch = ReadFile(base + ".vcdiff");
        const std::string source = ReadFile(base + ".old");
        const std::string expected = ReadFile(base + ".new");
        ASSERT_FALSE(patch.empty());
        for (int round = 0; round < 120; ++round) {
            std::string mutated = patch;
            const int kind = round % 3;
            const size_t at = random() % mutated.size();
            if (kind == 0) {
                mutated.resize(at);
            } else if (kind == 1) {
                for (int flips = 1 + random() % 3; flips > 0; --flips)
                    mutated[random() % mutated.size()] ^= char(1 << (random() % 8));
            } else {
                const std::string hugeVarint = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F";
                if (random() % 2)
                    mutated.insert(at, hugeVarint);
                else
                    mutated.replace(at, std::min(hugeVarint.size(), mutated.size() - at), hugeVarint);
            }
            const Decoded d = DecodeBytes(temp, mutated, source);
            if (!d.ok) {
                ++failed;
                EXPECT_FALSE(d.outputLeft) << "mutation " << round << " at " << at;
                continue;
            }
            ++decoded;
            if (kind == 0)
                EXPECT_EQ(expected.compare(0, d.target.size(), d.target), 0) << "cut at " << at;
            else
                EXPECT_TRUE(d.target == expected) << "mutation " << round << " at " << at;
        }
    }
    EXPECT_GT(failed, 700);  // most mutations must be caught
    EXPECT_GT(decoded, 0);
}

// The kit's own patches, made through the entry, decode to the target; matches are found.
TEST(VCDiff, KitPatchesRoundTrip)
{
    TempFolder temp;
    for (const FixtureCase& c : FixtureCases()) {
        if (!c.decodes)
            continue;
        const std::string& name = c.name;
        // Its decode is what it is for; encoding 66 MiB here only costs time.
        if (name == "source-over-64mib")
            continue;
        SCOPED_TRACE(name);
        const std::string base = kFixtures + name;
        const std::string old = base + ".old", now = base + ".new";
        const std::string patch = temp.File(name + ".ours");
        const std::string out = temp.File(name + ".out");
        kstest::LogCapture quiet;
        const char* encode[] = {"DIFF_File", "-e", "-s", old.c_str(), now.c_str(), patch.c_str()};
        ASSERT_EQ(ks::net::XDelta_Main(6, encode), 0) << quiet.Take();
        ASSERT_TRUE(ks::net::XDelta_Decode_File(old.c_str(), patch.c_str(), out.c_str())) << quiet.Take();
        EXPECT_TRUE(ReadFile(out) == ReadFile(base + ".new"));
        if (name == "identical" || name == "long-run" || name == "moved-blocks") {
            EXPECT_LT(ReadFile(patch).size(), 1000u) << "matches and runs are found";
        }
    }
}

TEST(VCDiff, KitEntryArgumentsAndOutputs)
{
    TempFolder temp;
    const std::string old = temp.Write("old", std::string(3000, 'a') + "middle" + std::string(3000, 'b'));
    const std::string now = temp.Write("new", std::string(3000, 'a') + "center" + std::string(3000, 'b'));
    const std::string patch = temp.File("p.vcdiff");
    const std::string out = temp.File("out");
    auto kit = [](std::vector<const char*> args) {
        kstest::LogCapture quiet;
        return ks::net::XDelta_Main(static_cast<int>(args.size()), args.data());
    };

    ASSERT_EQ(kit({"DIFF_File", "-e", "-s", old.c_str(), now.c_str(), patch.c_str()}), 0);
    ASSERT_EQ(kit({"DIFF_File", "-d", "-s", old.c_str(), patch.c_str(), out.c_str()}), 0);
    EXPECT_EQ(ReadFile(out), ReadFile(now));

    // An existing output is refused and kept; "-f" overwrites it.
    temp.Write("out", "keep me");
    EXPECT_NE(kit({"DIFF_File", "-d", "-s", old.c_str(), patch.c_str(), out.c_str()}), 0);
    EXPECT_EQ(ReadFile(out), "keep me");
    EXPECT_EQ(kit({"DIFF_File", "-d", "-f", "-s", old.c_str(), patch.c_str(), out.c_str()}), 0);
    EXPECT_EQ(ReadFile(out), ReadFile(now));

    // The source is only ever the one given: a patch's header names its source file (here one
    // that exists beside it), and without -s the patch needs a source it does not get.
    const std::string named = kFixtures + "edited-default.vcdiff";
    ASSERT_TRUE(Exists(kFixtures + "edited-default.old"));
    EXPECT_NE(kit({"DIFF_File", "-d", named.c_str(), temp.File("o8").c_str()}), 0);
    EXPECT_FALSE(Exists(temp.File("o8")));

    // An output that names an input, even with -f, is refused and the input kept.
    const std::string oldBytes = ReadFile(old), patchBytes = ReadFile(patch);
    for (const std::vector<const char*>& args : std::vector<std::vector<const char*>>{
             {"DIFF_File", "-d", "-f", "-s", old.c_str(), patch.c_str(), old.c_str()},
             {"DIFF_File", "-d", "-f", "-s", old.c_str(), patch.c_str(), patch.c_str()},
             {"DIFF_File", "-e", "-f", "-s", old.c_str(), now.c_str(), old.c_str()}}) {
        EXPECT_NE(kit(args), 0);
        EXPECT_EQ(ReadFile(old), oldBytes);
        EXPECT_EQ(ReadFile(patch), patchBytes);
    }

    const std::string missingFolder = temp.File("no/such/out");
    const std::vector<std::vector<const char*>> refused = {
        {"DIFF_File"},
        {"DIFF_File", "-d", patch.c_str()},
        {"DIFF_File", "-d", "-e", "-s", old.c_str(), patch.c_str(), temp.File("o1").c_str()},
        {"DIFF_File", "-s", old.c_str(), patch.c_str(), temp.File("o2").c_str()},
        {"DIFF_File", "-d", "-q", patch.c_str(), temp.File("o3").c_str()},
        {"DIFF_File", "-d", "-s", patch.c_str(), temp.File("o4").c_str()},
        {"DIFF_File", "-d", "-s", temp.File("none").c_str(), patch.c_str(), temp.File("o5").c_str()},
        {"DIFF_File", "-d", "-s", old.c_str(), temp.File("none").c_str(), temp.File("o6").c_str()},
        {"DIFF_File", "-d", "-s", old.c_str(), patch.c_str(), missingFolder.c_str()},
        {"DIFF_File", "-d", "-s", old.c_str(), old.c_str(), temp.File("o7").c_str()},  // not a patch
    };
    for (size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(kit(refused[i]), 0);
        for (const char* o : {"o1", "o2", "o3", "o4", "o5", "o6", "o7"})
            EXPECT_FALSE(Exists(temp.File(o))) << o;
    }
}

// Holds a file open with no sharing, so the kit cannot open it.
class Locked {
public:
    explicit Locked(const std::string& path)
        : m_Handle(path.empty() ? INVALID_HANDLE_VALUE
                                : CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    ~Locked()
    {
        if (m_Handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_Handle);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    bool IsHeld() const { return m_Handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_Handle;
};

// With -f a call writes beside its output and replaces it only at the end: each failure leaves
// an existing output byte for byte, and no file of its own; a success replaces it.
TEST(VCDiff, FailedCallsKeepAnExistingOutput)
{
    TempFolder temp;
    const std::string old = temp.Write("old", std::string(3000, 'a') + "middle" + std::string(3000, 'b'));
    const std::string now = temp.Write("new", std::string(3000, 'a') + "center" + std::string(3000, 'b'));
    const std::string patch = temp.File("patch");
    {
        kstest::LogCapture quiet;
        const char* encode[] = {"DIFF_File", "-e", "-s", old.c_str(), now.c_str(), patch.c_str()};
        ASSERT_EQ(ks::net::XDelta_Main(6, encode), 0) << quiet.Take();
    }
    Window good, bad;
    good.target = good.data = "abc";
    good.inst = AddOp(3);
    bad = good;
    bad.target = "abd";  // checksum mismatch, after the first window was written
    const std::string partial = temp.Write("partial", Header() + good.Bytes() + bad.Bytes());
    const std::string headerOnly = temp.Write("header-only", Header());
    const std::string notPatch = temp.Write("not-a-patch", "plain text, no VCDIFF magic");
    const std::string missing = temp.File("missing");
    const std::string out = temp.Write("out", "the output as it was before");

    struct Case {
        const char* name;
        const char* mode;
        std::string source;  // empty: no -s
        std::string input;   // the patch (-d) or target (-e)
        std::string locked;  // held open with no sharing during the call
        const char* error;
    };
    const Case cases[] = {
        {"decode, patch missing", "-d", old, missing, "", "the patch cannot be read"},
        {"decode, source missing", "-d", missing, patch, "", "cannot open the source"},
        {"decode, patch unreadable", "-d", old, patch, patch, "the patch cannot be read"},
        {"decode, source unreadable", "-d", old, patch, old, "cannot open the source"},
        {"decode, not a patch", "-d", old, notPatch, "", "not a VCDIFF patch"},
        {"decode, second window refused", "-d", old, partial, "", "checksum mismatch"},
        {"decode, header alone", "-d", old, headerOnly, "", "nothing to output"},
        {"decode, no source given", "-d", "", patch, "", "source input required"},
        {"encode, source missing", "-e", missing, now, "", "XDelta encode failed"},
        {"encode, target missing", "-e", old, missing, "", "XDelta encode failed"},
        {"encode, target unreadable", "-e", old, now, now, "XDelta encode failed"},
    };
    const std::map<std::string, std::string> before = FolderFiles(temp.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> args = {"DIFF_File", c.mode, "-f"};
        if (!c.source.empty()) {
            args.push_back("-s");
            args.push_back(c.source.c_str());
        }
        args.push_back(c.input.c_str());
        args.push_back(out.c_str());
        kstest::LogCapture log;
        int status = 0;
        {
            Locked hold(c.locked);
            ASSERT_TRUE(c.locked.empty() || hold.IsHeld());
            status = ks::net::XDelta_Main(static_cast<int>(args.size()), args.data());
        }
        const std::string lines = log.Take();
        EXPECT_NE(status, 0);
        EXPECT_NE(lines.find(c.error), std::string::npos) << lines;
        EXPECT_TRUE(FolderFiles(temp.Path()) == before) << "a failed call changes no file";
    }

    // Success replaces the output, through the same path, and leaves nothing beside it.
    kstest::LogCapture quiet;
    const char* decode[] = {"DIFF_File", "-d", "-f", "-s", old.c_str(), patch.c_str(), out.c_str()};
    ASSERT_EQ(ks::net::XDelta_Main(7, decode), 0) << quiet.Take();
    std::map<std::string, std::string> expected = before;
    expected["out"] = ReadFile(now);
    EXPECT_TRUE(FolderFiles(temp.Path()) == expected);

    const std::string remade = temp.Write("remade", "an older patch");
    const char* encode[] = {"DIFF_File", "-e", "-f", "-s", old.c_str(), now.c_str(), remade.c_str()};
    ASSERT_EQ(ks::net::XDelta_Main(7, encode), 0) << quiet.Take();
    expected["remade"] = ReadFile(patch);
    EXPECT_TRUE(FolderFiles(temp.Path()) == expected);
}

// An output that is one of the inputs under another name, an 8.3 short name or a hard link,
// is refused even with -f, every file left as it was.
TEST(VCDiff, OutputAliasOfAnInputIsRefused)
{
    TempFolder temp;
    const std::string old = temp.Write("old-file-with-a-long-name.bin", std::string(3000, 'a') + "middle");
    const std::string now = temp.Write("new-file-with-a-long-name.bin", std::string(3000, 'a') + "center");
    const std::string patch = temp.File("patch-file-with-a-long-name.vcdiff");
    {
        kstest::LogCapture quiet;
        const char* encode[] = {"DIFF_File", "-e", "-s", old.c_str(), now.c_str(), patch.c_str()};
        ASSERT_EQ(ks::net::XDelta_Main(6, encode), 0) << quiet.Take();
    }
    auto shortName = [](const std::string& path) {
        char buffer[MAX_PATH] = {};
        const DWORD length = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
        return length > 0 && length < MAX_PATH ? std::string(buffer, length) : std::string();
    };
    auto hardLink = [&temp](const std::string& path, const char* name) {
        const std::string link = temp.File(name);
        return CreateHardLinkA(link.c_str(), path.c_str(), nullptr) ? link : std::string();
    };
    const std::string shortOld = shortName(old), shortNew = shortName(now), shortPatch = shortName(patch);
    for (const std::string* name : {&shortOld, &shortNew, &shortPatch}) {
        ASSERT_FALSE(name->empty());
        ASSERT_EQ(name->find("long-name"), std::string::npos) << *name << " is no short name";
        ASSERT_TRUE(Exists(*name)) << *name;
    }
    const std::string linkOld = hardLink(old, "old-link"), linkNew = hardLink(now, "new-link"),
                      linkPatch = hardLink(patch, "patch-link");
    ASSERT_FALSE(linkOld.empty() || linkNew.empty() || linkPatch.empty());

    struct Case {
        const char* name;
        const char* mode;
        const std::string& input;   // the patch (-d) or target (-e)
        const std::string& output;
    };
    const Case cases[] = {
        {"decode into the source's short name", "-d", patch, shortOld},
        {"decode into the patch's short name", "-d", patch, shortPatch},
        {"decode into a hard link of the source", "-d", patch, linkOld},
        {"decode into a hard link of the patch", "-d", patch, linkPatch},
        {"encode into the source's short name", "-e", now, shortOld},
        {"encode into the target's short name", "-e", now, shortNew},
        {"encode into a hard link of the source", "-e", now, linkOld},
        {"encode into a hard link of the target", "-e", now, linkNew},
    };
    const std::map<std::string, std::string> before = FolderFiles(temp.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* args[] = {"DIFF_File", c.mode, "-f", "-s", old.c_str(), c.input.c_str(), c.output.c_str()};
        kstest::LogCapture log;
        EXPECT_NE(ks::net::XDelta_Main(7, args), 0);
        const std::string lines = log.Take();
        EXPECT_NE(lines.find("output is one of the inputs"), std::string::npos) << lines;
        EXPECT_TRUE(FolderFiles(temp.Path()) == before) << "every file as it was";
    }
}

}  // namespace
