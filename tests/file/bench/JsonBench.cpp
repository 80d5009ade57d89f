// KS_Json against RapidJSON's DOM on the same texts: parse and free times in alternating rounds,
// their medians and bests, and each tree's bytes per byte of text; KS_Json's write time beside. Two documents: a 5 MB
// server answer and 5 MB shaped like the engine's own files. Both parsers take their memory from
// the same heap (BenchHeap.h). Prints the figures; not a test.
// Pin it and say how busy the machine was: taskset -c 0,1 scripts/wine-run bench_file_json.exe
#include "BenchHeap.h"
#include "support/MachineState.h"
#include "file/KS_Json.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// RapidJSON's blocks from the heap KS_Json's come from.
class BenchAllocator {
public:
    // Tells RapidJSON's pool allocator that its chunks must be handed back through Free.
    static const bool kNeedFree = true;
    // A zero-size request gives null without touching the heap.
    void* Malloc(size_t size) { return size ? kstest::HeapTake(size) : nullptr; }
    void* Realloc(void* original, size_t originalSize, size_t newSize)
    {
        // A new size of 0 releases the original block.
        if (newSize == 0) {
            kstest::HeapGive(original);
            return nullptr;
        }
        // There is no growth in place: a new block always receives the smaller of the two sizes,
        // and when HeapTake fails the original is kept and null returned.
        void* moved = kstest::HeapTake(newSize);
        if (moved && original) {
            std::memcpy(moved, original, std::min(originalSize, newSize));
            kstest::HeapGive(original);
        }
        return moved;
    }
    static void Free(void* memory) { kstest::HeapGive(memory); }
};
using RapidDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<BenchAllocator>, BenchAllocator>;

constexpr size_t kTextBytes = 5 * 1024 * 1024;
// An odd count, so the median is the single middle timing.
constexpr int kRounds = 21;

// A server answer: one list of records with texts, numbers, bools and small lists.
std::string AnswerDocument(size_t targetBytes)
{
    std::string text = "{\"version\":3,\"files\":[";
    // Records are added until the text reaches the target, so it ends a little over it.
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

// Text laid out as the engine writes its files: one member per line, a TAB per level, CR LF.
class Layout {
public:
    // Public so EngineDocument can watch the text grow.
    std::string m_Text;

    // After the key and bracket the depth rises by one, and m_First keeps a comma off the
    // container's first item.
    void Open(const char* key, char bracket)
    {
        Item(key);
        m_Text += bracket;
        ++m_Depth;
        m_First = true;
    }
    void Close(char bracket)
    {
        // The depth drops before the new line, so the closing bracket takes its opener's indent;
        // m_First is cleared so a following sibling gets its comma.
        --m_Depth;
        NewLine();
        m_Text += bracket;
        m_First = false;
    }
    // The comma operator runs Item before the value is appended.
    void Number(const char* key, long value) { Item(key), m_Text += std::to_string(value); }
    void Text(const char* key, const std::string& value) { Item(key), m_Text += '"' + value + '"'; }
    void Bool(const char* key, bool value) { Item(key), m_Text += value ? "true" : "false"; }

private:
    void Item(const char* key)
    {
        if (!m_First)
            m_Text += ',';
        m_First = false;
        NewLine();
        if (key)
            m_Text += '"' + std::string(key) + "\":";
    }
    void NewLine()
    {
        // No line break before the first bracket, so the text starts with '{'.
        if (m_Text.empty())
            return;
        m_Text += "\r\n";
        // One TAB per level of depth.
        m_Text.append(static_cast<size_t>(m_Depth), '\t');
    }
    int m_Depth = 0;
    bool m_First = true;
};

// Scenes of nested nodes, event tables and string tables: many small objects with short keys,
// numbers and short texts.
std::string EngineDocument(size_t targetBytes)
{
    static const char* const kWords[] = {"Install", "Next", "Back", "Cancel", "Folder", "Space", "Licence",
                                         "Agree",   "Done", "Start", "Repair", "Remove", "Update", "Close"};
    Layout out;
    out.Open(nullptr, '{');
    // Below depth 3 each node writes three children with ids id*4+1 to id*4+3, so a tree started
    // at depth 0 holds 1+3+9+27 = 40 nodes.
    std::function<void(int, int)> node = [&](int id, int depth) {
        out.Open(nullptr, '{');
        out.Number("ID", id);
        out.Text("Name", std::string("node_") + std::to_string(id));
        out.Number("Type", id % 9);
        out.Number("X", id * 7 % 1280);
        out.Number("Y", id * 13 % 720);
        out.Number("W", 32 + id % 300);
        out.Number("H", 16 + id % 90);
        out.Text("Color", "FF" + std::to_string(100000 + id % 900000));
        out.Bool("Visible", id % 4 != 0);
        // Event is 0 unless id is a multiple of 5.
        out.Number("Event", id % 5 ? 0 : 3000 + id % 40);
        out.Open("Children", '[');
        if (depth < 3)
            for (int i = 0; i < 3; ++i)
                node(id * 4 + i + 1, depth + 1);
        out.Close(']');
        out.Close('}');
    };
    // Scenes are added until the target size is reached; each holds a 40-node tree rooted at id
    // part*100, 20 UI events and 30 strings in each of two languages.
    for (int part = 0; out.m_Text.size() < targetBytes; ++part) {
        const std::string scene = "scene_" + std::to_string(part);
        out.Open(scene.c_str(), '{');
        out.Open("Nodes", '[');
        node(part * 100, 0);
        out.Close(']');
        out.Open("UI Event", '[');
        for (int e = 0; e < 20; ++e) {
            out.Open(nullptr, '{');
            out.Number("ID", 3000 + e);
            out.Number("Type", e % 2 ? 34 : 1);
            out.Number("Start", e % 3);
            out.Number("End", 0);
            out.Number("Param", e * 10);
            out.Number("Param2", 0);
            // e % 14 picks from the 14 words.
            out.Text("Text", std::string("main_install.On") + kWords[e % 14]);
            out.Close('}');
        }
        out.Close(']');
        out.Open("string", '{');
        for (const char* language : {"en", "ko"}) {
            out.Open(language, '{');
            for (int k = 1; k <= 30; ++k) {
                char key[32];
                std::snprintf(key, sizeof(key), "Launcher_Install_%02d", k);
                out.Text(key, std::string(kWords[k % 14]) + " " + kWords[(k * 5) % 14]);
            }
            out.Close('}');
        }
        out.Close('}');
        out.Close('}');
    }
    // Closes the outermost '{' opened before the loop.
    out.Close('}');
    return out.m_Text;
}

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Median and best of a series of timings in milliseconds.
struct Series {
    std::vector<double> m_Times;
    double Median() const
    {
        std::vector<double> sorted = m_Times;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        // With an even count the two middle timings are averaged; with 21 rounds it is sorted[10].
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    double Best() const { return *std::min_element(m_Times.begin(), m_Times.end()); }
};

void PrintRow(const char* name, const Series& series, size_t bytes)
{
    std::printf("  %-44s %9.2f %9.2f", name, series.Median(), series.Best());
    // MB/s comes from the median; rows passing 0 bytes, the frees, print no rate.
    if (bytes)
        std::printf(" %9.1f", static_cast<double>(bytes) / (1024.0 * 1024.0) / (series.Median() / 1000.0));
    std::printf("\n");
}

using Clock = std::chrono::steady_clock;

// A parse into a new document, and the free of its tree, each timed on its own.
template <class Document, class Parse>
void ParseAndFree(Series& parse, Series& free, Parse&& run)
{
    // The document is made before t0, so only the parse falls between t0 and t1 and only the
    // tree's release between t1 and t2.
    auto document = std::make_unique<Document>();
    const auto t0 = Clock::now();
    run(*document);
    const auto t1 = Clock::now();
    document.reset();
    const auto t2 = Clock::now();
    parse.m_Times.push_back(Milliseconds(t1 - t0));
    free.m_Times.push_back(Milliseconds(t2 - t1));
}

bool Measure(const char* title, const std::string& text)
{
    std::printf("\n%s: %zu bytes of text, %d rounds of each, alternating\n", title, text.size(), kRounds);

    // The tree's own bytes: what a parsed document keeps, and the most the parse had at once.
    size_t treeBytes = 0, peakBytes = 0;
    {
        // The peak is reset to the live count, so PeakHeapBytes minus before is the most the parse
        // held at once; both documents are destroyed at the end of their blocks.
        const size_t before = kstest::LiveHeapBytes();
        kstest::ResetPeakHeapBytes();
        ks::file::KS_Json json;
        json.ParseString(text.c_str());
        treeBytes = kstest::LiveHeapBytes() - before;
        peakBytes = kstest::PeakHeapBytes() - before;
    }
    size_t rapidBytes = 0, rapidPeak = 0;
    {
        const size_t before = kstest::LiveHeapBytes();
        kstest::ResetPeakHeapBytes();
        RapidDocument doc;
        doc.Parse(text.c_str());
        // A document RapidJSON refuses stops the measurement before any timing.
        if (doc.HasParseError()) {
            std::printf("RapidJSON refused the document\n");
            return false;
        }
        rapidBytes = kstest::LiveHeapBytes() - before;
        rapidPeak = kstest::PeakHeapBytes() - before;
    }

    Series ksParse, rjParse, ksFree, rjFree, ksAgain, rjAgain, ksWrite;
    ks::file::KS_Json ksKept;
    RapidDocument rjKept;
    size_t ksWritten = 0;
    // KS_Json and RapidJSON take turns within each round, so changes in machine load fall on both.
    for (int round = 0; round < kRounds; ++round) {
        ParseAndFree<ks::file::KS_Json>(ksParse, ksFree, [&](ks::file::KS_Json& json) { json.ParseString(text.c_str()); });
        ParseAndFree<RapidDocument>(rjParse, rjFree, [&](RapidDocument& doc) { doc.Parse(text.c_str()); });
        {
            const auto t0 = Clock::now();
            // The same KS_Json object is parsed again, replacing the previous round's tree.
            ksKept.ParseString(text.c_str());
            ksAgain.m_Times.push_back(Milliseconds(Clock::now() - t0));
        }
        {
            const auto t0 = Clock::now();
            // The root is nulled before the pool is cleared, since its values live in the pool's
            // chunks; the new parse then starts from an empty pool.
            rjKept.SetNull();
            rjKept.GetAllocator().Clear();
            rjKept.Parse(text.c_str());
            rjAgain.m_Times.push_back(Milliseconds(Clock::now() - t0));
        }
        {
            const auto t0 = Clock::now();
            // The written text's length is kept for the write row's MB/s.
            ksWritten = std::string(ksKept.GetJSONString()).size();
            ksWrite.m_Times.push_back(Milliseconds(Clock::now() - t0));
        }
    }

    std::printf("  %-44s %9s %9s %9s\n", "", "median ms", "best ms", "MB/s");
    PrintRow("KS_Json   parse into a new document", ksParse, text.size());
    PrintRow("RapidJSON parse into a new document", rjParse, text.size());
    PrintRow("KS_Json   free the tree", ksFree, 0);
    PrintRow("RapidJSON free the tree", rjFree, 0);
    PrintRow("KS_Json   parse over the previous tree", ksAgain, text.size());
    PrintRow("RapidJSON parse over the previous tree", rjAgain, text.size());
    PrintRow("KS_Json   write (engine layout)", ksWrite, ksWritten);
    const double mb = 1024.0 * 1024.0;
    const double size = static_cast<double>(text.size());
    std::printf("  tree: KS_Json %.1f MB (%.2f bytes per byte of text, %.2f at the parse's peak); "
                "RapidJSON %.1f MB (%.2f, %.2f)\n",
                treeBytes / mb, treeBytes / size, peakBytes / size, rapidBytes / mb, rapidBytes / size,
                rapidPeak / size);
    // A ratio above 1 means KS_Json's median is slower than RapidJSON's.
    std::printf("  parse time KS_Json / RapidJSON, ratio of medians: %.2f (new document), %.2f (over the previous)\n",
                ksParse.Median() / rjParse.Median(), ksAgain.Median() / rjAgain.Median());
    return true;
}

}  // namespace

int main()
{
    // The machine's state is printed before and after, so a change in load during the run shows.
    std::printf("%s\n", kstest::MachineState().c_str());
    const bool answer = Measure("server answer", AnswerDocument(kTextBytes));
    const bool engine = Measure("engine files", EngineDocument(kTextBytes));
    std::printf("\n%s\n", kstest::MachineState().c_str());
    // Exits with 1 when RapidJSON refused either document.
    return answer && engine ? 0 : 1;
}
