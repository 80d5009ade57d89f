// Parse and write throughput of KS_Json on a 5 MB document, next to RapidJSON's DOM on the same text.
#include "file/KS_Json.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cstdio>
#include <string>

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

template <typename F>
double BestSeconds(int runs, F&& f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    size_t written = 0;
    const double ksWrite = BestSeconds(runs, [&] { written = std::string(json.GetJSONString()).size(); });
    const double ksFree = BestSeconds(1, [&] { json.Init(); });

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
