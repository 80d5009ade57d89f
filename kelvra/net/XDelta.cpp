// The kit entry: argument forms, bounds, outputs, one lock, one log line per failure.
#include "net/XDelta.h"

#include "base/K_Lock.h"
#include "base/Logger.h"
#include "file/KS_FileSystem.h"
#include "file/KS_TempFile.h"
#include "net/VCDiffBounds.h"
#include "net/XDeltaDecode.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// xdelta3's command-line entry and its message hook (process-wide).
extern "C" {
int xd3_main_cmdline(int argc, char** argv);
extern void (*xprintf_message_func)(const char* message);
}

namespace ks::net {

using ks::base::K_Lock;
using ks::base::Logger;
using ks::file::KS_FileSystem;
using ks::file::KS_TempFile;

namespace {

constexpr const char* kFunction = "ks::net::XDelta_Main";

// The kit's messages of the running call, for the log line.
std::string g_KitMessages;

void KeepKitMessage(const char* message)
{
    std::string text = message ? message : "";
    if (text.compare(0, 9, "xdelta3: ") == 0)
        text.erase(0, 9);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.empty())
        return;
    if (!g_KitMessages.empty())
        g_KitMessages += "; ";
    g_KitMessages += text;
}

// The kit reads its whole source window at once, and Wine touches every page of a read's
// buffer first: a window no larger than the source saves that for small files. A source that
// fits either way is one block, so the result is the same.
std::string SourceWindow(const char* source)
{
    constexpr uint64_t kSmallest = 512u << 10, kDefault = 64u << 20;
    const uint64_t size = KS_FileSystem::GetFileSize(source);
    uint64_t window = kSmallest;
    while (window < size && window < kDefault)
        window <<= 1;
    return window < kDefault ? std::to_string(window) : std::string();
}

int Run(int argc, const char* const argv[])
{
    bool decode = false, encode = false, force = false;
    const char* source = nullptr;
    const char* files[2] = {nullptr, nullptr};
    int32_t fileCount = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i] ? argv[i] : "";
        if (strcmp(arg, "-d") == 0) {
            decode = true;
        } else if (strcmp(arg, "-e") == 0) {
            encode = true;
        } else if (strcmp(arg, "-f") == 0) {
            force = true;
        } else if (strcmp(arg, "-s") == 0 && i + 1 < argc && argv[i + 1] && *argv[i + 1]) {
            source = argv[++i];
        } else if (arg[0] != '-' && arg[0] && fileCount < 2) {
            files[fileCount++] = arg;
        } else {
            fileCount = -1;
            break;
        }
    }
    if (decode == encode || fileCount != 2) {
        Logger::Report(nullptr, kFunction, "# XDelta usage: -d|-e [-f] [-s source] input output");
        return 1;
    }
    const char* input = files[0];
    const char* output = files[1];

    // Checked here as well as by the kit: a refused output is never touched.
    if (!force && KS_FileSystem::Exists(output)) {
        Logger::Report(nullptr, kFunction, "# XDelta output exists, not overwritten: %s", output);
        return 1;
    }
    // The output is replaced on success: never one of the call's own inputs, under any name.
    if (KS_FileSystem::IsSameFile(output, input) || (source && KS_FileSystem::IsSameFile(output, source))) {
        Logger::Report(nullptr, kFunction, "# XDelta output is one of the inputs, not overwritten: %s", output);
        return 1;
    }
    if (decode) {
        VCDiffBounds bounds;
        if (!bounds.Check(input)) {
            if (bounds.GetErrorWindow() == VCDiffBounds::kHeaderWindow)
                Logger::Report(nullptr, kFunction, "# XDelta decode refused: %s (header of %s)",
                               bounds.GetError(), input);
            else
                Logger::Report(nullptr, kFunction, "# XDelta decode refused: %s (window %u of %s)",
                               bounds.GetError(), bounds.GetErrorWindow(), input);
            return 1;
        }
        std::string message;
        if (!XDelta_DecodeStream(source, input, output, message)) {
            Logger::Report(nullptr, kFunction, "# XDelta decode failed: %s (%s)", message.c_str(), input);
            return 1;
        }
        return 0;
    }

    // Encoding runs the kit's command line into a new file beside the output (made here, so -f),
    // which replaces the output only when the kit succeeded.
    KS_TempFile made;
    if (!made.OpenBeside(output)) {
        Logger::Report(nullptr, kFunction, "# XDelta encode failed: cannot write beside %s (%s)", output, input);
        return 1;
    }
    made.Close();
    std::vector<std::string> texts = {argv[0] && *argv[0] ? argv[0] : "DIFF_File", "-e", "-f"};
    if (source) {
        const std::string window = SourceWindow(source);
        if (!window.empty()) {
            texts.push_back("-B");
            texts.push_back(window);
        }
        texts.push_back("-s");
        texts.push_back(source);
    }
    texts.push_back(input);
    texts.push_back(made.GetPath());
    std::vector<char*> kitArgs;
    for (std::string& text : texts)
        kitArgs.push_back(&text[0]);
    kitArgs.push_back(nullptr);

    g_KitMessages.clear();
    xprintf_message_func = KeepKitMessage;
    const int status = xd3_main_cmdline(static_cast<int>(texts.size()), kitArgs.data());
    xprintf_message_func = nullptr;
    if (status != 0) {
        KS_FileSystem::Delete(made.GetPath());
        Logger::Report(nullptr, kFunction, "# XDelta encode failed: %s (%s)",
                       g_KitMessages.empty() ? "no message" : g_KitMessages.c_str(), input);
        return 1;
    }
    if (!KS_FileSystem::Replace(made.GetPath(), output)) {
        KS_FileSystem::Delete(made.GetPath());
        Logger::Report(nullptr, kFunction, "# XDelta encode failed: cannot replace %s (%s)", output, input);
        return 1;
    }
    return 0;
}

}  // namespace

int XDelta_Main(int argc, const char* const argv[])
{
    // The kit keeps its state in process-wide variables: one call at a time.
    static K_Lock lock;
    K_Lock::Scope hold(lock);
    return Run(argc, argv);
}

bool XDelta_Decode_File(const char* source, const char* patch, const char* output)
{
    if (!source || !*source || !patch || !*patch || !output || !*output)
        return false;
    const char* argv[6] = {"DIFF_File", "-d", "-s", source, patch, output};
    return XDelta_Main(6, argv) == 0;
}

}  // namespace ks::net
