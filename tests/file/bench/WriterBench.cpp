// Cost of a pooled writer's close (temporary file and replace) against one plain
// fopen/fwrite/fclose of the same bytes, and of Set_Zip on JSON-like text.
// Prints the figures; not a test.
#include "base/K_Lock.h"
#include "file/KS_FileWriterManager.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using ks::file::KS_FileWriter;
using ks::file::KS_FileWriterManager;

// Steady clock in seconds since its epoch; only differences are used.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Release is called while the pool's lock is held. The scope drops the lock when the function
// returns.
void Give(KS_FileWriter* w)
{
    KS_FileWriterManager* pool = KS_FileWriterManager::GetInstance();
    ks::base::K_Lock::Scope hold(pool->m_PoolLock);
    pool->Release(w);
}

// Appends in 64-byte pieces, as JSON and user-data saves do.
KS_FileWriter* Fill(const std::string& path, const std::string& data)
{
    KS_FileWriter* w = KS_FileWriterManager::GetInstance()->New();
    w->Create(path.c_str());
    // Writes in 64-byte pieces with a shorter last piece. For example, 1000 bytes is 15 pieces of
    // 64 and one of 40.
    for (size_t at = 0; at < data.size(); at += 64)
        w->Write(data.data() + at, int32_t(std::min<size_t>(64, data.size() - at)));
    return w;
}

std::string JsonLike(size_t size)
{
    std::string text = "{\r\n\t\"!DATA_STRING\"\t:\t{\r\n";
    // Lines are appended until the size is reached, then the text is truncated to exactly size. i
    // * 7919 % 100003 varies the numbers from line to line.
    for (int i = 0; text.size() < size; ++i)
        text += "\t\t\"Key_" + std::to_string(i) + "\"\t:\t\"C:/Quor Games/Launcher/" +
                std::to_string(uint32_t(i) * 7919u % 100003u) + "\",\r\n";
    text.resize(size);
    return text;
}

} // namespace

int main()
{
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    const std::string path = std::string(base) + "ks_writer_bench.dat";

    printf("%10s %8s %14s %14s %14s\n", "size", "rounds", "close ms", "plain ms", "Set_Zip ms");
    // Four sizes: 1 KiB, 64 KiB, 1 MiB and 16 MiB.
    for (size_t size : {1024u, 64u * 1024, 1024u * 1024, 16u * 1024 * 1024}) {
        const std::string data = JsonLike(size);
        // Fewer rounds for larger sizes: 5 at 16 MiB, 20 at 1 MiB, and 200 for the two smaller
        // sizes.
        const int rounds = size >= 16u * 1024 * 1024 ? 5 : size >= 1024 * 1024 ? 20 : 200;
        double close = 0, plain = 0, zip = 0;
        for (int r = 0; r < rounds; ++r) {
            KS_FileWriter* w = Fill(path, data);
            double t0 = Now();
            // MakeBackup is the timed close. The writer is given back before a failure ends the
            // program with 1.
            const bool written = w->MakeBackup();
            close += Now() - t0;
            Give(w);
            if (!written) {
                fprintf(stderr, "close failed for %s\n", path.c_str());
                return 1;
            }

            t0 = Now();
            // The baseline is one plain write of the same bytes to the same path.
            FILE* f = fopen(path.c_str(), "wb");
            fwrite(data.data(), 1, data.size(), f);
            fclose(f);
            plain += Now() - t0;

            // A fresh writer is filled again, because the first was already released to the pool.
            w = Fill(path, data);
            t0 = Now();
            w->Set_Zip();
            zip += Now() - t0;
            Give(w);
        }
        // Totals are divided by rounds, times 1000, giving milliseconds per round.
        printf("%10zu %8d %14.3f %14.3f %14.3f\n", size, rounds, 1000 * close / rounds,
               1000 * plain / rounds, 1000 * zip / rounds);
    }
    // Removes the scratch file left by the last round.
    DeleteFileA(path.c_str());
    return 0;
}
