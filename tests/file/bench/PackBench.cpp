// Pack figures: registration of a large directory, whole-entry reads through the
// pack system, and the two decoding passes on their own.
#include "../PackWriter.h"
#include "../YappyEncoder.h"
#include "base/K_MemoryManager.h"
#include "file/KS_PackSystem.h"
#include "file/KS_Yappy.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using ks::file::KS_PackSystem;

namespace {

// Returns the performance counter in seconds. The frequency is queried on every call.
double Now()
{
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// Script-like text with some variety, so that Yappy finds matches but not only matches.
std::vector<uint8_t> Text(size_t n, uint32_t seed)
{
    std::string s;
    // Mixes the seed so each entry gets its own text. The arithmetic is unsigned, so x wraps
    // modulo 2^32.
    uint32_t x = seed * 2654435761u + 1;
    while (s.size() < n) {
        // A linear congruential step. The low part (x % 1000) and the top 12 bits (x >> 20) vary
        // the numbers in each line.
        x = x * 1664525u + 1013904223u;
        s += "Model_Choice(root, " + std::to_string(x % 1000) + ") -- node " + std::to_string(x >> 20) + "\r\n";
    }
    // Truncates the last line so the text is exactly n bytes.
    s.resize(n);
    return std::vector<uint8_t>(s.begin(), s.end());
}

}  // namespace

int main()
{
    const int entries = 2000;
    kstest::PackWriter writer(0.4f);
    size_t total = 0;
    for (int i = 0; i < entries; ++i) {
        // Sizes cycle through 4096 to 65536 in steps of 4096 every 16 entries. For example, entry
        // 17 gets 4096 + 1 * 4096 = 8192 bytes.
        const std::vector<uint8_t> data = Text(4096 + (i % 16) * 4096, static_cast<uint32_t>(i));
        total += data.size();
        writer.Add("bench/file" + std::to_string(i) + ".lua", data, kstest::PackWriter::YAPPY | kstest::PackWriter::CIPHER);
    }
    if (!writer.Write("bench.pck")) {
        std::printf("cannot write bench.pck\n");
        return 1;
    }

    KS_PackSystem packs;
    packs.Init();
    const int rounds = 20;
    double t0 = Now();
    // Registration is repeated 20 times on the same pack and averaged per round.
    for (int r = 0; r < rounds; ++r)
        packs.ReloadPackByPath("bench.pck", "bench/");
    const double registerMs = (Now() - t0) * 1000.0 / rounds;

    ks::base::K_MemoryManager* memory = ks::base::K_MemoryManager::GetInstance();
    t0 = Now();
    size_t read = 0;
    for (const kstest::PackWriter::Entry& e : writer.entries()) {
        uint8_t* data = nullptr;
        uint32_t size = 0;
        // The buffer LoadFile returns is given back to the memory manager. Failed loads add
        // nothing, so read can end below total, and the line prints both.
        if (packs.LoadFile(data, size, e.path.c_str())) {
            read += size;
            memory->Free(data);
        }
    }
    const double readS = Now() - t0;

    // 4 << 20 is 4194304 bytes of text for the single-pass figures.
    const std::vector<uint8_t> big = Text(4 << 20, 7);
    const std::vector<uint8_t> stream = kstest::YappyEncode(big);
    // The target has 32 bytes of room beyond the decoded size.
    std::vector<uint8_t> target(big.size() + 32);
    uint8_t* reached = nullptr;
    t0 = Now();
    // Ten decodes into the same target, averaged below. The outcome and reached are not checked,
    // only timed.
    for (int r = 0; r < 10; ++r)
        ks::file::KS_Yappy::UnCompressRevised(stream.data(), stream.data() + stream.size(), target.data(),
                                              target.data() + target.size(), &reached);
    const double yappyS = (Now() - t0) / 10;

    std::vector<uint8_t> plain(big.size());
    t0 = Now();
    // The plain text itself is run through Decipher, once per mode. Only the time matters and the
    // output is never read. The true run is printed as AES and the false run as XOR.
    KS_PackSystem::Decipher(big.data(), static_cast<int32_t>(big.size()), plain.data(),
                            static_cast<int32_t>(plain.size()), true);
    const double aesS = Now() - t0;
    t0 = Now();
    KS_PackSystem::Decipher(big.data(), static_cast<int32_t>(big.size()), plain.data(),
                            static_cast<int32_t>(plain.size()), false);
    const double xorS = Now() - t0;

    const double mb = 1024.0 * 1024.0;
    std::printf("register %d entries: %.2f ms\n", entries, registerMs);
    std::printf("read all entries (v0.4, Yappy + AES): %.1f MB in %.3f s = %.0f MB/s (%zu of %zu bytes)\n",
                read / mb, readS, read / mb / readS, read, total);
    // The ratio is encoded size over plain size, so values below 1 mean the stream is smaller.
    std::printf("Yappy decode: %.0f MB/s (ratio %.2f)\n", big.size() / mb / yappyS,
                static_cast<double>(stream.size()) / big.size());
    std::printf("AES-256 ECB decipher: %.0f MB/s\n", big.size() / mb / aesS);
    std::printf("XOR decipher: %.0f MB/s\n", big.size() / mb / xorS);
    return 0;
}
