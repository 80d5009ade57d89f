// Yappy decoding: control tables and the block decoder.
#include "file/KS_Yappy.h"

#include "base/Logger.h"

#include <cstring>

namespace ks::file {

namespace {

constexpr const char* kFunction = "KS_Yappy::UnCompressRevised";

struct YappyTables {
    uint32_t info[256] = {};

    YappyTables()
    {
        // Which (length row, offset column) cells the format uses; each used cell,
        // row by row, takes the next control byte from 32 upwards.
        bool used[29][16] = {};
        uint64_t step = 1 << 16;
        for (int j = 0; j < 16; ++j) {
            step = (step * 67537) >> 16;
            for (uint64_t value = 65535; value < (29u << 16); value = (value * step) >> 16)
                used[value >> 16][j] = true;
        }
        uint32_t next = 32;
        for (uint32_t i = 0; i < 29; ++i)
            for (uint32_t j = 0; j < 16; ++j)
                if (used[i][j] && next < 256)
                    info[next++] = (i + 4) + (j << 8);
    }
};

}  // namespace

const uint32_t* KS_Yappy::GetTables()
{
    static const YappyTables tables;
    return tables.info;
}

bool KS_Yappy::UnCompressRevised(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst,
                                 uint8_t* dstEnd, uint8_t** dstReached)
{
    const uint32_t* info = GetTables();
    uint8_t* const dstStart = dst;
    while (src < srcEnd) {
        if (dstEnd - dst < 16) {
            ks::base::Logger::Report(nullptr, kFunction,
                                     "# Invalid offset!! (pbyDestinationCurrent + 16) > pbyDestinationEnd");
            return false;
        }
        const uint32_t c = *src;
        const size_t left = static_cast<size_t>(srcEnd - src) - 1;  // bytes after the control byte
        if (c < 32) {
            // A literal run of c + 1 bytes that must lie wholly in the input.
            const size_t run = c + 1;
            if (run > left) {
                ks::base::Logger::Report(nullptr, kFunction,
                                         "# Invalid offset!! (pbySourceCurrent + %u) > pbySourceEnd",
                                         static_cast<unsigned>(run + 1));
                return false;
            }
            if (c > 15 && dstEnd - dst < 32) {
                ks::base::Logger::Report(nullptr, kFunction,
                                         "# Invalid offset!! (pbyDestinationCurrent + 32) > pbyDestinationEnd");
                return false;
            }
            // Whole 16-byte steps, as far as the input reaches: the spill past the
            // run is what a following short-offset match reads back.
            std::memcpy(dst, src + 1, left < 16 ? left : 16);
            if (c > 15)
                std::memcpy(dst + 16, src + 17, left - 16 < 16 ? left - 16 : 16);
            dst += run;
            src += run + 1;
            continue;
        }
        if (left < 1) {
            ks::base::Logger::Report(nullptr, kFunction,
                                     "# Invalid offset!! (pbySourceCurrent + 2) > pbySourceEnd");
            return false;
        }
        if (dst == dstStart) {
            ks::base::Logger::Report(nullptr, kFunction, "# Invalid offset!! pbyDestinationCurrent == pbyDestination");
            return false;
        }
        const uint32_t length = info[c] & 0xFF;
        const size_t offset = ((info[c] >> 8) & 0xFF) * 256 + src[1];
        if (static_cast<size_t>(dst - dstStart) < offset) {
            ks::base::Logger::Report(nullptr, kFunction,
                                     "# Invalid offset!! (pbyDestinationCurrent - offset) < pbyDestination");
            return false;
        }
        if (length > 16 && dstEnd - dst < 32)
            return false;
        // Each 16-byte step reads all its bytes before writing any: an offset
        // shorter than the step repeats what the target held, not the new bytes.
        uint8_t chunk[16];
        std::memcpy(chunk, dst - offset, 16);
        std::memcpy(dst, chunk, 16);
        if (length > 16) {
            std::memcpy(chunk, dst - offset + 16, 16);
            std::memcpy(dst + 16, chunk, 16);
        }
        dst += length;
        src += 2;
    }
    *dstReached = dst;
    return true;
}

}  // namespace ks::file
