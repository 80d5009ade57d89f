// VCDIFF encoder (RFC 3284, default code table): matches against the source through a hash
// index of its blocks, matches inside the window, runs, and a per-window Adler-32 as xdelta3
// writes it, so that both decoders check the result.
#pragma once
#include "net/VCDiffAddressCache.h"
#include "net/VCDiffStreams.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ks::net {

class VCDiffEncoder {
public:
    static constexpr uint32_t kWindow = 8u << 20;

    VCDiffEncoder();
    ~VCDiffEncoder();
    VCDiffEncoder(const VCDiffEncoder&) = delete;
    VCDiffEncoder& operator=(const VCDiffEncoder&) = delete;

    // Writes a patch that turns source (may be empty) into the whole of target. The source
    // must stay valid during the call.
    bool Encode(const uint8_t* source, size_t sourceSize, VCDiffInput& target,
                VCDiffOutput& patch);
    const char* GetError() const { return m_Error; }

private:
    struct Instruction {
        uint8_t m_Type;
        uint8_t m_Mode;     // COPY
        uint32_t m_Size;
        uint64_t m_Where;   // ADD: offset in the window; RUN: the byte; COPY: source offset, or
                            // window offset when m_InWindow
        bool m_InWindow;
    };

    bool Fail(const char* message);
    void IndexSource();
    void ScanWindow(const uint8_t* window, uint32_t length);
    void EmitAdd(uint32_t from, uint32_t to);
    bool WriteWindow(const uint8_t* window, uint32_t length, VCDiffOutput& patch);

    const uint8_t* m_Source = nullptr;
    size_t m_SourceSize = 0;
    std::vector<uint32_t> m_SourceIndex;  // hash -> block number + 1
    uint32_t m_SourceBits = 0;
    std::vector<uint32_t> m_WindowIndex;  // hash -> window offset + 1
    uint32_t m_WindowBits = 0;
    std::vector<Instruction> m_Instructions;
    VCDiffAddressCache m_Cache;
    std::string m_Data, m_Inst, m_Addr, m_Bytes;
    const char* m_Error = nullptr;
};

}  // namespace ks::net
