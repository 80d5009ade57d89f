// CRC-32 throughput of a 256 MB file through KS_FileSystem against zlib's crc32 of the
// same bytes in memory. Prints the figures; not a test.
#include "file/KS_FileSystem.h"

#include <windows.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t kSize = 256u * 1024 * 1024;
constexpr int kRounds = 10;

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

}  // namespace

int main()
{
    std::vector<uint8_t> bytes(kSize);
    // A fixed linear congruential generator fills the buffer the same way on every run, taking
    // bits 16 to 23 of each state.
    uint32_t x = 12345;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }

    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    const std::string path = std::string(base) + "ks_crc_bench.bin";
    FILE* f = fopen(path.c_str(), "wb");
    // When the file cannot be written, the program exits with 1 before any timing.
    if (!f || fwrite(bytes.data(), 1, kSize, f) != kSize) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    fclose(f);

    double bestMemory = 1e9, bestFile = 1e9;
    uint32_t memoryCrc = 0, fileCrc = 0;
    // Each round times the in-memory CRC and then the file's; only the smallest time of the 10
    // rounds is kept for each.
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        memoryCrc = static_cast<uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(kSize)));
        auto t1 = std::chrono::steady_clock::now();
        fileCrc = ks::file::KS_FileSystem::GetFileCRC(path.c_str());
        auto t2 = std::chrono::steady_clock::now();
        bestMemory = std::min(bestMemory, Seconds(t1 - t0));
        bestFile = std::min(bestFile, Seconds(t2 - t1));
    }
    DeleteFileA(path.c_str());

    const double mb = kSize / (1024.0 * 1024.0);
    printf("CRC-32 of %.0f MB, best of %d rounds\n", mb, kRounds);
    printf("  zlib crc32 in memory:         %8.1f MB/s  (%08X)\n", mb / bestMemory, memoryCrc);
    printf("  KS_FileSystem::GetFileCRC:    %8.1f MB/s  (%08X)\n", mb / bestFile, fileCrc);
    // 100 % means reading the file is as fast as the in-memory CRC; 50 % means it is half as fast.
    printf("  file / memory:                %8.1f %%\n", 100.0 * bestMemory / bestFile);
    // Exits with 2 when the two CRCs differ.
    return memoryCrc == fileCrc ? 0 : 2;
}
