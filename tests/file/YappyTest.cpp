/*
 * Checks KS_Yappy's revised decoder and its control-byte table with gtest: the table's shape,
 * hand-made streams, round trips through the greedy test encoder, malformed streams with the
 * messages they log, and that input past the given end is never read. Decode runs each stream into
 * a zeroed target whose first 'room' bytes are usable, followed by 64 guard bytes of 0xCC that are
 * checked after the call, and captures the decoder's log. On success the output is the target up
 * to the end pointer the decoder reports back.
 */
#include "PackTestUtil.h"
#include "YappyEncoder.h"
#include "file/KS_Yappy.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

using ks::file::KS_Yappy;

namespace {

struct Decoded {
    bool ok = false;
    std::vector<uint8_t> out;
    std::string log;
};

// Decodes into a zeroed block of 'room' bytes followed by a guard that must stay intact.
Decoded Decode(const std::vector<uint8_t>& in, size_t room)
{
    // The decoder is given target.data() + room as its end, so the 64 extra bytes lie outside what
    // it may write.
    std::vector<uint8_t> target(room + 64, 0);
    std::fill(target.begin() + room, target.end(), 0xCC);
    uint8_t* reached = nullptr;
    kstest::LogCapture log;
    Decoded d;
    d.ok = KS_Yappy::UnCompressRevised(in.data(), in.data() + in.size(), target.data(), target.data() + room,
                                       &reached);
    d.log = log.Take();
    for (size_t i = room; i < target.size(); ++i)
        EXPECT_EQ(target[i], 0xCC) << "wrote past the target end at " << i;
    if (d.ok)
        d.out.assign(target.data(), reached);
    return d;
}

std::vector<uint8_t> V(std::initializer_list<int> bytes)
{
    std::vector<uint8_t> v;
    for (int b : bytes)
        v.push_back(static_cast<uint8_t>(b));
    return v;
}

TEST(Yappy, TablesCoverEveryControlByteOnce)
{
    const uint32_t* info = KS_Yappy::GetTables();
    std::set<uint32_t> cells;
    // Codes 32 to 255 make 224 codes, each with a length of 4 to 32, a high part of at most 15 and
    // nothing in bits 16 and up.
    for (int c = 32; c < 256; ++c) {
        const uint32_t length = info[c] & 0xFF, high = (info[c] >> 8) & 0xFF;
        EXPECT_GE(length, 4u) << c;
        EXPECT_LE(length, 32u) << c;
        EXPECT_LE(high, 15u) << c;
        EXPECT_EQ(info[c] >> 16, 0u) << c;
        cells.insert(info[c]);
    }
    // 224 distinct values mean that no two control bytes share a length and high-part pair.
    EXPECT_EQ(cells.size(), 224u);
    // Spot checks: code 32 is length 4 with high part 0, code 33 is length 4 with high part 1, and
    // code 255 is length 32 with high part 2.
    EXPECT_EQ(info[32], 4u + (0u << 8));
    EXPECT_EQ(info[33], 4u + (1u << 8));
    EXPECT_EQ(info[255], 32u + (2u << 8));
}

TEST(Yappy, DecodesHandMadeStreams)
{
    // A literal's length byte is its count minus one: in "literal then match", 3 announces four
    // bytes, then control 32 (length 4, high part 0) with low byte 4 copies "abcd" from 4 bytes
    // back.
    struct Case {
        const char* name;
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
    } cases[] = {
        {"literal", V({2, 'a', 'b', 'c'}), V({'a', 'b', 'c'})},
        {"literal then match", V({3, 'a', 'b', 'c', 'd', 32, 4}), V({'a', 'b', 'c', 'd', 'a', 'b', 'c', 'd'})},
        {"empty input", {}, {}},
        // Control 33 is length 4 with offset high part 1: offset 256 + 0.
        {"offset high part", [] {
             std::vector<uint8_t> in;
             // Eight literal runs of 32 bytes (length byte 31) write the values 0 to 255, then
             // control 33 with low byte 0 copies 4 bytes from 256 back, which are 0 to 3.
             for (int run = 0; run < 8; ++run) {
                 in.push_back(31);
                 for (int i = 0; i < 32; ++i)
                     in.push_back(static_cast<uint8_t>(run * 32 + i));
             }
             in.push_back(33);
             in.push_back(0);
             return in;
         }(),
         [] {
             std::vector<uint8_t> out;
             for (int i = 0; i < 256; ++i)
                 out.push_back(static_cast<uint8_t>(i));
             for (int i = 0; i < 4; ++i)
                 out.push_back(static_cast<uint8_t>(i));
             return out;
         }()},
        // A match closer than 16 bytes copies what the target held beyond the
        // decoded end: here the spill of the literal step (its own token bytes).
        {"short offset reads the spill", V({0, 'a', 32, 1}), V({'a', 'a', 32, 1, 0})},
    };
    for (const Case& c : cases) {
        // Room is 32 bytes beyond the expected output, since the decoder checks for 16 or 32 bytes
        // past its current position before each step.
        const Decoded d = Decode(c.in, c.out.size() + 32);
        EXPECT_TRUE(d.ok) << c.name << ": " << d.log;
        EXPECT_EQ(d.out, c.out) << c.name;
    }
}

TEST(Yappy, EncoderRoundTrips)
{
    // A fixed seed gives the same inputs on every run.
    std::mt19937 rng(9);
    auto random = [&](size_t n) {
        std::vector<uint8_t> v(n);
        for (auto& b : v)
            b = static_cast<uint8_t>(rng());
        return v;
    };
    std::string text;
    while (text.size() < 20000)
        text += "local function OnAgree(self, root) Model_Choice(root, 1) end -- ";
    // The inputs cover empty data, both sides of the 32-byte literal run limit, a long run of
    // zeros, repetitive text, and random data longer than the 4095-byte offset limit.
    std::vector<std::vector<uint8_t>> inputs = {
        {}, random(1), random(31), random(32), random(33), std::vector<uint8_t>(5000, 0),
        std::vector<uint8_t>(text.begin(), text.end()), random(70000),
    };
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::vector<uint8_t> packed = kstest::YappyEncode(inputs[i]);
        const Decoded d = Decode(packed, inputs[i].size() + 32);
        EXPECT_TRUE(d.ok) << "input " << i << ": " << d.log;
        EXPECT_EQ(d.out, inputs[i]) << "input " << i;
    }
    // The text compresses well: the encoder must really use matches.
    EXPECT_LT(kstest::YappyEncode(inputs[6]).size(), inputs[6].size() / 4);
}

TEST(Yappy, MalformedStreamsFailWithTheirMessage)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> in;
        size_t room;
        const char* message;  // null: fails without a line
    } cases[] = {
        {"match first", V({32, 1}), 64, "# Invalid offset!! pbyDestinationCurrent == pbyDestination"},
        {"offset before the start", V({1, 'a', 'b', 32, 3}), 64,
         "# Invalid offset!! (pbyDestinationCurrent - offset) < pbyDestination"},
        {"no room for a step", V({0, 'a'}), 15, "# Invalid offset!! (pbyDestinationCurrent + 16) > pbyDestinationEnd"},
        {"no room for a long literal", [] {
             // A length byte of 16 announces 17 bytes; with 31 bytes of room the decoder must
             // refuse with the +32 message.
             std::vector<uint8_t> in{16};
             in.resize(18, 'x');
             return in;
         }(),
         31, "# Invalid offset!! (pbyDestinationCurrent + 32) > pbyDestinationEnd"},
        {"literal past the input", V({5, 'a', 'b'}), 64, "# Invalid offset!! (pbySourceCurrent + 7) > pbySourceEnd"},
        {"match without its offset byte", V({0, 'a', 32}), 64,
         "# Invalid offset!! (pbySourceCurrent + 2) > pbySourceEnd"},
        {"long match without room", V({3, 'a', 'b', 'c', 'd', 181, 4}), 30, nullptr},
    };
    for (const Case& c : cases) {
        // Every case must fail; when a message is given the log must contain it behind the
        // function's prefix, otherwise the log must be empty.
        const Decoded d = Decode(c.in, c.room);
        EXPECT_FALSE(d.ok) << c.name;
        if (c.message)
            EXPECT_NE(d.log.find(std::string("[KS_Yappy::UnCompressRevised] ") + c.message), std::string::npos)
                << c.name << ": " << d.log;
        else
            EXPECT_EQ(d.log, "") << c.name;
    }
}

TEST(Yappy, NeverReadsPastTheInput)
{
    // Bytes after the end of the stream are poison: a literal step that copied
    // past its input would carry them into the target's spill area.
    std::vector<uint8_t> buffer = V({2, 'a', 'b', 'c'});
    // Everything after the first four bytes is 0xEE, but the end passed to the decoder is buffer +
    // 4.
    buffer.resize(40, 0xEE);
    std::vector<uint8_t> target(64, 0);
    uint8_t* reached = nullptr;
    ASSERT_TRUE(KS_Yappy::UnCompressRevised(buffer.data(), buffer.data() + 4, target.data(),
                                            target.data() + target.size(), &reached));
    // A length byte of 2 announces exactly three bytes.
    EXPECT_EQ(reached - target.data(), 3);
    // The whole target is checked, including the spill area past byte 3.
    for (uint8_t b : target)
        EXPECT_NE(b, 0xEE);
}

}  // namespace
