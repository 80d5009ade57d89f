// Yappy block decoding, as the pack writer produces it.
#pragma once
#include <cstdint>

namespace ks::file {

class KS_Yappy {
public:
    // Per control byte (32 to 255): low byte the match length, second byte the
    // high part of the match offset. Bytes below 32 (literal runs) hold 0.
    // Built once on first use and kept for the process.
    static const uint32_t* GetTables();

    // Decodes [src, srcEnd) into [dst, dstEnd). The target must carry 32 spare
    // bytes beyond the decoded length: copies run in 16-byte steps and may write
    // past the end of a token (never past dstEnd). A token that needs more input
    // than is left fails. On success *dstReached is the end of the decoded data.
    static bool UnCompressRevised(const uint8_t* src, const uint8_t* srcEnd, uint8_t* dst,
                                  uint8_t* dstEnd, uint8_t** dstReached);
};

}  // namespace ks::file
