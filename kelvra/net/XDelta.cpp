// The kit entry: argument vector, files, one lock, one log line per failure.
#include "net/XDelta.h"

#include "base/K_Lock.h"
#include "base/Logger.h"
#include "file/KS_FileSystem.h"
#include "net/VCDiffDecoder.h"
#include "net/VCDiffEncoder.h"
#include "net/VCDiffFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ks::net {

using ks::base::K_Lock;
using ks::base::Logger;

namespace {

constexpr const char* kFunction = "ks::net::XDelta_Main";

// The source of an encode, whole in memory.
bool ReadWhole(const char* path, uint8_t*& data, size_t& size)
{
    VCDiffFile file;
    if (!file.OpenRead(path))
        return false;
    const uint64_t length = file.Size();
    if (length > SIZE_MAX / 2)
        return false;
    size = static_cast<size_t>(length);
    data = static_cast<uint8_t*>(malloc(size ? size : 1));
    if (!data)
        return false;
    for (uint64_t done = 0; done < length;) {
        const uint64_t left = length - done;
        const uint32_t n = left < (1u << 30) ? static_cast<uint32_t>(left) : (1u << 30);
        if (!file.ReadAt(done, data + done, n)) {
            free(data);
            data = nullptr;
            return false;
        }
        done += n;
    }
    return true;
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
    const char* outputPath = files[1];

    VCDiffFile in, sourceFile, output;
    if (!in.OpenRead(input)) {
        Logger::Report(nullptr, kFunction, "# XDelta cannot open %s", input);
        return 1;
    }
    uint8_t* sourceBytes = nullptr;
    size_t sourceSize = 0;
    if (source && !(decode ? sourceFile.OpenRead(source) : ReadWhole(source, sourceBytes, sourceSize))) {
        Logger::Report(nullptr, kFunction, "# XDelta cannot read source %s", source);
        return 1;
    }
    const VCDiffFile::CreateResult created = output.Create(outputPath, force);
    if (created != VCDiffFile::CREATED) {
        free(sourceBytes);
        Logger::Report(nullptr, kFunction,
                       created == VCDiffFile::EXISTS ? "# XDelta output exists, not overwritten: %s"
                                                     : "# XDelta cannot create %s",
                       outputPath);
        return 1;
    }

    bool ok = false;
    if (decode) {
        VCDiffDecoder decoder;
        ok = decoder.Decode(in, source ? &sourceFile : nullptr, output);
        if (!ok) {
            const uint32_t window = decoder.GetErrorWindow();
            if (window == VCDiffDecoder::kHeaderWindow)
                Logger::Report(nullptr, kFunction, "# XDelta decode failed: %s (header of %s)",
                               decoder.GetError(), input);
            else
                Logger::Report(nullptr, kFunction, "# XDelta decode failed: %s (window %u of %s)",
                               decoder.GetError(), window, input);
        }
    } else {
        VCDiffEncoder encoder;
        ok = encoder.Encode(sourceBytes, sourceSize, in, output);
        free(sourceBytes);
        if (!ok)
            Logger::Report(nullptr, kFunction, "# XDelta encode failed: %s (%s)",
                           encoder.GetError(), input);
    }
    output.Close();
    if (!ok) {
        // The output is this call's own (created or overwritten): a partial one goes.
        ks::file::KS_FileSystem::Delete(outputPath);
        return 1;
    }
    return 0;
}

}  // namespace

int XDelta_Main(int argc, const char* const argv[])
{
    // The entry runs one call at a time, like the command-line kit it stands for.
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
