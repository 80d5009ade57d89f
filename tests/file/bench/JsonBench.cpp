// Parse and write throughput of KS_Json on a 5 MB document, next to RapidJSON's DOM on the same text.
#include "file/KS_Json.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

// Heap bytes in use, counted through the global allocation functions: KS_Json's tree comes from
// them (RapidJSON's from malloc, which is not counted).
namespace {
size_t g_LiveBytes = 0;
constexpr size_t kHeader = 16;  // keeps the block aligned for any fundamental type
}  // namespace

void* operator new(size_t size)
{
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block)
        throw std::bad_alloc();
    *reinterpret_cast<size_t*>(block) = size;
    g_LiveBytes += size;
    return block + kHeader;
}

void operator delete(void* memory) noexcept
{
    if (!memory)
        return;
    auto* block = static_cast<unsigned char*>(memory) - kHeader;
    g_LiveBytes -= *reinterpret_cast<size_t*>(block);
    std::free(block);
}

void operator delete(void* memory, size_t) noexcept { operator delete(memory); }

// Polymorphic pools ask for their alignment explicitly; none asks for more than the header keeps.
void* operator new(size_t size, std::align_val_t) { return operator new(size); }
void operator delete(void* memory, std::align_val_t) noexcept { operator delete(memory); }
void operator delete(void* memory, size_t, std::align_val_t) noexcept { operator delete(memory); }

namespace {

// An answer-like document: a list of records with texts, numbers, bools and small lists.
std::string MakeDocument(size_t targetBytes)
{
    std::string text = "{\"version\":3,\"files\":[";
    for (int i = 0; text.size() < targetBytes; ++i) {
        if (i)
            text += ',';
        char record[512];
        std::snprintf(record, sizeof(record),
                      "{\"id\":%d,\"name\":\"data/ui/texture_%05d.png\",\"size\":%d,\"crc\":\"%08X\","
                      "\"scale\":%d.%03d,\"enabled\":%s,\"tags\":[\"ui\",\"atlas\",\"lang_%d\"],"
                      "\"rect\":[%d,%d,%d,%d],\"owner\":{\"team\":\"client\",\"build\":%d}}",
                      i, i, 1000 + i * 7, static_cast<unsigned>(i) * 2654435761u, i % 10, i % 1000,
                      i % 3 ? "true" : "false", i % 7, i % 640, i % 480, 32 + i % 64, 32 + i % 48, i / 10);
        text += record;
    }
    text += "]}";
    return text;
}

// A run that returns a duration has timed itself; others are timed whole.
template <typename F>
double BestSeconds(int runs, F&& f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        double s = 0.0;
        if constexpr (std::is_void_v<decltype(f())>) {
            const auto start = std::chrono::steady_clock::now();
            f();
            s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } else {
            s = std::chrono::duration<double>(f()).count();
        }
        if (s < best)
            best = s;
    }
    return best;
}

double MBps(size_t bytes, double seconds) { return static_cast<double>(bytes) / (1024.0 * 1024.0) / seconds; }

}  // namespace

int main()
{
    const std::string text = MakeDocument(5 * 1024 * 1024);
    const int runs = 7;
    std::printf("document: %zu bytes, best of %d runs\n", text.size(), runs);

    ks::file::KS_Json json;
    const double ksParse = BestSeconds(runs, [&] { json.ParseString(text.c_str()); });
    // A document used once: a new one per parse, freed after the clock stops.
    std::unique_ptr<ks::file::KS_Json> fresh;
    const double ksFreshParse = BestSeconds(runs, [&] {
        fresh.reset();
        const auto start = std::chrono::steady_clock::now();
        fresh = std::make_unique<ks::file::KS_Json>();
        fresh->ParseString(text.c_str());
        return std::chrono::steady_clock::now() - start;
    });
    fresh.reset();
    const size_t before = g_LiveBytes;
    {
        ks::file::KS_Json once;
        once.ParseString(text.c_str());
        std::printf("KS_Json   tree %.1f MB for %.1f MB of text\n", (g_LiveBytes - before) / (1024.0 * 1024.0),
                    text.size() / (1024.0 * 1024.0));
    }
    size_t written = 0;
    const double ksWrite = BestSeconds(runs, [&] { written = std::string(json.GetJSONString()).size(); });
    const double ksFree = BestSeconds(1, [&] { json.Init(); });
    std::printf("KS_Json   parse into a new document each time %8.1f MB/s\n", MBps(text.size(), ksFreshParse));

    rapidjson::Document doc;
    const double rjParse = BestSeconds(runs, [&] {
        doc.SetNull();
        doc.GetAllocator().Clear();
        doc.Parse(text.c_str());
    });
    if (doc.HasParseError()) {
        std::printf("RapidJSON refused the document\n");
        return 1;
    }
    size_t rjBytes = 0;
    const double rjWrite = BestSeconds(runs, [&] {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        doc.Accept(writer);
        rjBytes = buffer.GetSize();
    });
    size_t rjPrettyBytes = 0;
    const double rjPretty = BestSeconds(runs, [&] {
        rapidjson::StringBuffer buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.SetIndent('\t', 1);
        doc.Accept(writer);
        rjPrettyBytes = buffer.GetSize();
    });

    std::printf("KS_Json   parse %8.1f MB/s   write %8.1f MB/s (%zu bytes out)   free %.1f ms\n",
                MBps(text.size(), ksParse), MBps(written, ksWrite), written, ksFree * 1000.0);
    std::printf("RapidJSON parse %8.1f MB/s   write %8.1f MB/s (%zu bytes out)   pretty %8.1f MB/s (%zu bytes out)\n",
                MBps(text.size(), rjParse), MBps(rjBytes, rjWrite), rjBytes, MBps(rjPrettyBytes, rjPretty),
                rjPrettyBytes);
    std::printf("parse time KS_Json / RapidJSON: %.2f\n", ksParse / rjParse);
    return 0;
}
