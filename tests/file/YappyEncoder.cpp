// Test tool: greedy Yappy encoder.
#include "YappyEncoder.h"

#include "file/KS_Yappy.h"

#include <cstring>
#include <unordered_map>

namespace kstest {

namespace {

// A literal token is written as a length byte followed by up to 32 bytes; a match token is two
// bytes.
struct Token {
    bool literal;
    std::vector<uint8_t> bytes;  // literal bytes, or {control, offset low}
};

// control[high][length] = control byte, 0 when the format has no such pair.
struct Controls {
    // Indexed by the offset's high part (0 to 15) and the match length; only lengths 4 to 32 are
    // filled.
    uint8_t control[16][33] = {};
    Controls()
    {
        // Bytes from 32 up are match codes: the table holds each code's length in the low byte and
        // its offset high part in the next byte, and this loop inverts that into a lookup by pair.
        const uint32_t* info = ks::file::KS_Yappy::GetTables();
        for (int c = 32; c < 256; ++c)
            control[(info[c] >> 8) & 0xFF][info[c] & 0xFF] = static_cast<uint8_t>(c);
    }
};

size_t StreamSize(const std::vector<Token>& tokens)
{
    size_t n = 0;
    for (const Token& t : tokens)
        n += t.literal ? t.bytes.size() + 1 : 2;
    return n;
}

}  // namespace

std::vector<uint8_t> YappyEncode(const std::vector<uint8_t>& data, bool multipleOf16)
{
    // Built once, on the first call.
    static const Controls controls;
    std::vector<Token> tokens;
    std::vector<uint8_t> pending;
    auto flush = [&] {
        // Runs are cut at 32 bytes because the length byte holds the count minus one (0 to 31);
        // for example, 70 pending bytes become runs of 32, 32 and 6.
        for (size_t i = 0; i < pending.size(); i += 32) {
            const size_t n = pending.size() - i < 32 ? pending.size() - i : 32;
            tokens.push_back({true, std::vector<uint8_t>(pending.begin() + i, pending.begin() + i + n)});
        }
        pending.clear();
    };

    std::unordered_map<uint32_t, size_t> last;  // 4-byte prefix -> latest position
    const size_t n = data.size();
    size_t i = 0;
    while (i < n) {
        size_t bestLen = 0, bestOff = 0;
        uint8_t bestControl = 0;
        if (i + 4 <= n) {
            uint32_t h;
            std::memcpy(&h, &data[i], 4);
            auto it = last.find(h);
            // 4095 is the largest offset a high part of at most 15 and a low byte can express.
            if (it != last.end() && i - it->second <= 4095) {
                const size_t off = i - it->second;
                size_t len = 0;
                // The length stops at 32, at the end of the data and at the offset, so every
                // copied byte lies before position i.
                while (i + len < n && len < 32 && len < off && data[i + len] == data[it->second + len])
                    ++len;
                // Takes the longest length from len down to 4 that has a control byte for this
                // offset's high part; when none does, the position stays a literal.
                for (size_t l = len; l >= 4; --l)
                    if (controls.control[off >> 8][l]) {
                        bestLen = l;
                        bestOff = off;
                        bestControl = controls.control[off >> 8][l];
                        break;
                    }
            }
            // The newest position replaces the older one, so the nearest earlier occurrence is the
            // one tried.
            last[h] = i;
        }
        if (bestLen) {
            flush();
            tokens.push_back({false, {bestControl, static_cast<uint8_t>(bestOff & 0xFF)}});
            // Positions inside the match are recorded too, so later data can match against them.
            for (size_t k = 1; k < bestLen && i + k + 4 <= n; ++k) {
                uint32_t h;
                std::memcpy(&h, &data[i + k], 4);
                last[h] = i + k;
            }
            i += bestLen;
        } else {
            pending.push_back(data[i++]);
        }
    }
    flush();

    if (multipleOf16) {
        // Splitting a literal run costs one control byte and changes nothing else.
        for (size_t t = 0; StreamSize(tokens) % 16 != 0 && t < tokens.size();) {
            if (tokens[t].literal && tokens[t].bytes.size() >= 2) {
                Token tail{true, std::vector<uint8_t>(tokens[t].bytes.begin() + 1, tokens[t].bytes.end())};
                tokens[t].bytes.resize(1);
                tokens.insert(tokens.begin() + t + 1, tail);
            }
            ++t;
        }
        // Too few literal bytes to split leaves the size off a multiple of 16, and the empty
        // result signals that.
        if (StreamSize(tokens) % 16 != 0)
            return {};
    }

    std::vector<uint8_t> out;
    for (const Token& t : tokens) {
        if (t.literal)
            out.push_back(static_cast<uint8_t>(t.bytes.size() - 1));
        out.insert(out.end(), t.bytes.begin(), t.bytes.end());
    }
    return out;
}

}  // namespace kstest
