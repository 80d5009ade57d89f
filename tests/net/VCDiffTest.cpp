// The VCDIFF codec: xdelta3's deltas decoded byte for byte, hand-made deltas for what xdelta3
// never writes and for every refusal, a seeded mutation loop, and the encoder's round trips.
#include "net/VCDiffDecoder.h"
#include "net/VCDiffEncoder.h"
#include "net/XDelta.h"

#include "NetTestUtil.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "VCDiffMemory.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using kstest::MemoryInput;
using kstest::MemoryOutput;
using kstest::MemorySource;
using ks::net::VCDiffDecoder;
using ks::net::VCDiffEncoder;
using nettest::Exists;
using nettest::ReadFile;
using ks::test::TempFolder;

namespace {

const std::string kFixtures = "vcdiff/";

struct FixtureCase {
    std::string name;
    bool decodes;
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

// Decodes in memory; the error text on failure.
bool DecodeMemory(const std::string& patch, const std::string& source, std::string& target,
                  std::string* error = nullptr, bool withSource = true)
{
    MemoryInput in(patch);
    MemorySource src(source);
    MemoryOutput out;
    VCDiffDecoder decoder;
    const bool ok = decoder.Decode(in, withSource ? &src : nullptr, out);
    target = out.Bytes();
    if (error)
        *error = decoder.GetError() ? decoder.GetError() : "";
    return ok;
}

std::string EncodeMemory(const std::string& source, const std::string& target)
{
    MemoryInput in(target);
    MemoryOutput out;
    VCDiffEncoder encoder;
    EXPECT_TRUE(encoder.Encode(reinterpret_cast<const uint8_t*>(source.data()), source.size(), in, out));
    return out.Bytes();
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

TEST(VCDiff, DecodesXdelta3DeltasByteForByte)
{
    const std::vector<FixtureCase> cases = FixtureCases();
    ASSERT_GE(cases.size(), 10u) << "the fixture step wrote no cases";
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
            EXPECT_TRUE(ReadFile(out) == ReadFile(base + ".new"));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(lines.find("secondary compression is not supported"), std::string::npos) << lines;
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

    Window fromTarget;  // copies from the output decoded so far
    fromTarget.indicator = TGT;
    fromTarget.segLen = 5;
    fromTarget.segPos = 7;
    fromTarget.target = "world world";
    fromTarget.data = " ";
    fromTarget.inst = CopyOp(5, 0) + AddOp(1) + CopyOp(5, 0);
    fromTarget.addr = Varint(0) + Varint(0);

    Window crossing;  // one COPY runs from the end of the source segment into the window
    crossing.indicator = SRC;
    crossing.segLen = 4;
    crossing.segPos = 10;
    crossing.target = "abcdabcdab";
    crossing.inst = CopyOp(10, 0);
    crossing.addr = Varint(0);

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

    const std::string patch = Header(0x04) + Varint(3) + "app" + first.Bytes() + fromTarget.Bytes() +
                              crossing.Bytes() + overlap.Bytes() + caches.Bytes() + unchecked.Bytes();
    const std::string expected = first.target + fromTarget.target + crossing.target +
                                 overlap.target + caches.target + unchecked.target;
    std::string target, error;
    ASSERT_TRUE(DecodeMemory(patch, source, target, &error)) << error;
    EXPECT_EQ(target, expected);

    // The same through files: the output is read back for the target segment.
    TempFolder temp;
    const std::string out = temp.File("out");
    ASSERT_TRUE(ks::net::XDelta_Decode_File(temp.Write("source", source).c_str(),
                                            temp.Write("patch", patch).c_str(), out.c_str()));
    EXPECT_EQ(ReadFile(out), expected);

    // A header alone is an empty target.
    ASSERT_TRUE(DecodeMemory(Header(), "", target, &error)) << error;
    EXPECT_EQ(target, "");
}

TEST(VCDiff, RefusesMalformedAndUnsupportedDeltas)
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
           paddedVarint = adding("abc"), bigEncoding = adding("abc");
    dataComp.deltaIndicator = 1;
    both.indicator = SRC | TGT;
    unknownBits.indicator = 0x08;
    huge.targetLen = VCDiffDecoder::kMaxWindow + 1;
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
    bigEncoding.extraLen = VCDiffDecoder::kMaxEncoding;

    auto withTargetLen = [](const Window& w, const std::string& raw) {
        std::string bytes = w.Bytes();
        // indicator, encoding length (1 byte here), then the target length varint (1 byte)
        return bytes.substr(0, 1) + Varint(uint8_t(bytes[1]) - 1 + raw.size()) + raw + bytes.substr(3);
    };

    struct Case {
        const char* name;
        std::string patch;
        const char* error;  // part of the decoder's message
        bool withSource;
    };
    const Case cases[] = {
        {"empty file", "", "not a VCDIFF patch", true},
        {"bad magic", "XYZ\0\0" + adding("a").Bytes(), "not a VCDIFF patch", true},
        {"version 1", std::string("\xD6\xC3\xC4\x01\x00", 5), "version", true},
        {"secondary compressor", Header(0x01) + "\x02" + adding("a").Bytes(), "secondary compression", true},
        {"code table", Header(0x02) + Varint(0), "code table", true},
        {"header bits", Header(0x08), "header indicator", true},
        {"cut application header", Header(0x04) + Varint(100) + "abc", "ends inside its header", true},
        {"compressed sections", Header() + dataComp.Bytes(), "secondary compression", true},
        {"source and target", Header() + both.Bytes(), "both", true},
        {"window bits", Header() + unknownBits.Bytes(), "window indicator", true},
        {"window over 16 MiB", Header() + huge.Bytes(), "16 MiB", true},
        {"segment past the source", Header() + outside.Bytes(), "outside the source", true},
        {"64-bit position past the source", Header() + farAway.Bytes(), "outside the source", true},
        {"target segment not decoded yet", Header() + adding("abc").Bytes() + targetAhead.Bytes(),
         "outside the decoded output", true},
        {"no source given", Header() + copying(4, 0, 0, 4).Bytes(), "needs a source", false},
        {"COPY of bytes not decoded", Header() + selfAhead.Bytes(), "not yet decoded", true},
        {"COPY before the segment", Header() + hereBack.Bytes(), "before the segment", true},
        {"ADD past the data", Header() + addPast.Bytes(), "past the data section", true},
        {"RUN without data", Header() + runEmpty.Bytes(), "past the data section", true},
        {"instruction past the window", Header() + pastWindow.Bytes(), "past the target window", true},
        {"window not filled", Header() + shortFill.Bytes(), "do not fill", true},
        {"data left over", Header() + leftover.Bytes(), "not used up", true},
        {"section lengths", Header() + lengths.Bytes() + "X", "do not match", true},
        {"checksum", Header() + badSum.Bytes(), "Adler-32", true},
        {"varint over 32 bits", Header() + withTargetLen(wideVarint, "\x90\x80\x80\x80\x00"),
         "target window length", true},
        {"varint of 6 bytes", Header() + withTargetLen(paddedVarint, "\x80\x80\x80\x80\x80\x03"),
         "target window length", true},
        {"encoding over the limit", Header() + bigEncoding.Bytes(), "too large", true},
        {"cut inside a window", (Header() + adding("abcdef").Bytes()).substr(0, 12), "ends inside a window", true},
        {"cut inside a window header", Header() + "\x01\x85", "ends inside a window header", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string target, error;
        EXPECT_FALSE(DecodeMemory(c.patch, source, target, &error, c.withSource));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// Seeded mutations of real deltas: every result is a clean failure or the right bytes (a cut
// may also end at a window boundary, which leaves a correct prefix).
TEST(VCDiff, MutatedDeltasFailCleanlyOrDecodeRight)
{
    std::mt19937 random(2303);
    int failed = 0, decoded = 0;
    for (const char* name : {"edited", "text", "multi-window", "no-source", "long-run", "moved-blocks"}) {
        SCOPED_TRACE(name);
        const std::string base = kFixtures + name;
        const std::string patch = ReadFile(base + ".vcdiff");
        const std::string source = ReadFile(base + ".old");
        const std::string expected = ReadFile(base + ".new");
        ASSERT_FALSE(patch.empty());
        for (int round = 0; round < 300; ++round) {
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
            std::string target;
            if (!DecodeMemory(mutated, source, target)) {
                ++failed;
                continue;
            }
            ++decoded;
            if (kind == 0)
                EXPECT_EQ(expected.compare(0, target.size(), target), 0) << "cut at " << at;
            else
                EXPECT_TRUE(target == expected) << "mutation " << round << " at " << at;
        }
    }
    EXPECT_GT(failed, 1000);  // most mutations must be caught
    EXPECT_GT(decoded, 0);
}

TEST(VCDiff, EncoderOutputDecodesAndFindsMatches)
{
    const std::vector<FixtureCase> cases = FixtureCases();
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = ReadFile(kFixtures + c.name + ".old");
        const std::string target = ReadFile(kFixtures + c.name + ".new");
        const std::string patch = EncodeMemory(source, target);
        std::string decoded, error;
        ASSERT_TRUE(DecodeMemory(patch, source, decoded, &error)) << error;
        EXPECT_TRUE(decoded == target);
        if (c.name == "identical" || c.name == "long-run" || c.name == "moved-blocks") {
            EXPECT_LT(patch.size(), 1000u) << "matches and runs are found";
        }
        if (c.name == "edited" || c.name == "text") {
            EXPECT_LT(patch.size(), target.size() / 20) << "matches around the edits are found";
        }
    }

    // Several windows, each with its own source segment.
    std::mt19937 random(7);
    std::string source(VCDiffEncoder::kWindow + 300000, '\0');
    for (char& b : source)
        b = char(random());
    std::string target = source.substr(5000) + source.substr(0, 5000);
    target[VCDiffEncoder::kWindow - 3] ^= 1;
    target.insert(1234567, "inserted");
    const std::string patch = EncodeMemory(source, target);
    std::string decoded, error;
    ASSERT_TRUE(DecodeMemory(patch, source, decoded, &error)) << error;
    EXPECT_TRUE(decoded == target);
    EXPECT_LT(patch.size(), 2000u);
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

}  // namespace
