// The kit's decoder fed from files: the source read in place through mapped views (no copy into
// a buffer of its own), the patch in pieces, the output written as each window completes.
#include "net/XDeltaDecode.h"

#include "file/KS_FileView.h"
#include "file/KS_TempFile.h"
#include "net/VCDiffFile.h"

#include <cstdint>
#include <vector>

#include <windows.h>  // the kit's header includes it; here first, outside its C block
#define SIZEOF_SIZE_T __SIZEOF_SIZE_T__
extern "C" {
#include <xdelta3.h>
const char* xd3_mainerror(int error);
}

namespace ks::net {

using ks::file::KS_FileView;
using ks::file::KS_TempFile;

namespace {

// Source views: blocks of up to 64 MiB (the kit's default source window), the last few kept.
constexpr uint32_t kLargestBlock = 64u << 20;
constexpr int kViews = 4;
// The kit's window for reading the patch: 8 MiB at most.
constexpr uint32_t kPatchPiece = XD3_DEFAULT_WINSIZE;
// A block past the end of the source has no bytes, but the kit wants a pointer.
const uint8_t kNoBytes[1] = {0};

struct SourceViews {
    struct View {
        xoff_t block = 0;
        const uint8_t* bytes = nullptr;
        uint64_t used = 0;
    };
    KS_FileView file;
    View views[kViews];
    uint64_t clock = 0;

    ~SourceViews()
    {
        for (View& view : views)
            KS_FileView::Unmap(view.bytes);
    }
};

uint32_t BlockSize(uint64_t sourceSize)
{
    uint32_t size = KS_FileView::Granularity();
    while (size < sourceSize && size < kLargestBlock)
        size <<= 1;
    return size;
}

int GetBlock(xd3_stream* stream, xd3_source* source, xoff_t block)
{
    auto* views = static_cast<SourceViews*>(source->ioh);
    const uint64_t offset = static_cast<uint64_t>(block) * source->blksize;
    source->curblkno = block;
    if (offset >= views->file.Size()) {
        source->curblk = kNoBytes;
        source->onblk = 0;
        return 0;
    }
    const uint64_t left = views->file.Size() - offset;
    const uint32_t length = left < source->blksize ? static_cast<uint32_t>(left) : source->blksize;
    SourceViews::View* view = &views->views[0];
    for (SourceViews::View& candidate : views->views) {
        if (candidate.bytes && candidate.block == block) {
            view = &candidate;
            break;
        }
        if (candidate.used < view->used)
            view = &candidate;
    }
    if (!view->bytes || view->block != block) {
        KS_FileView::Unmap(view->bytes);
        view->bytes = views->file.Map(offset, length);
        view->block = block;
        if (!view->bytes) {
            stream->msg = "source block cannot be mapped";
            return XD3_INTERNAL;
        }
    }
    view->used = ++views->clock;
    source->curblk = view->bytes;
    source->onblk = length;
    return 0;
}

// The output, written beside its path from the patch's first bytes on; it takes the path only
// when the whole patch is applied.
struct Output {
    const char* path;
    KS_TempFile file;

    bool Write(const uint8_t* bytes, usize_t count)
    {
        return (file.IsOpen() || file.OpenBeside(path)) && file.Write(bytes, count);
    }
};

// The kit's own form of a library error: its message and the error's name.
std::string KitError(xd3_stream& stream, int error)
{
    return std::string(xd3_errstring(&stream)) + ": " + xd3_mainerror(error);
}

bool Decode(xd3_stream& stream, SourceViews* views, const char* sourcePath, VCDiffFile& patch, Output& output,
            std::string& message)
{
    xd3_source source = {};
    std::vector<uint8_t> piece(patch.Size() < kPatchPiece ? static_cast<size_t>(patch.Size()) : kPatchPiece);
    if (piece.size() < XD3_ALLOCSIZE)
        piece.resize(XD3_ALLOCSIZE);
    uint64_t offset = 0;
    int64_t got = 0;
    do {
        got = patch.ReadAt(offset, piece.data(), static_cast<uint32_t>(piece.size()));
        if (got < 0) {
            message = "patch read failed";
            return false;
        }
        offset += static_cast<uint64_t>(got);
        if (got < static_cast<int64_t>(piece.size()))
            stream.flags |= XD3_FLUSH;
        xd3_avail_input(&stream, piece.data(), static_cast<usize_t>(got));
        if (got == 0 && stream.current_window > 0)
            break;
        for (bool more = true; more;) {
            const int result = xd3_decode_input(&stream);
            switch (result) {
            case XD3_INPUT:
                more = false;
                break;
            case XD3_GOTHEADER:
                if (views) {
                    source.blksize = BlockSize(views->file.Size());
                    source.name = sourcePath;
                    source.ioh = views;
                    source.max_winsize = source.blksize;
                    source.curblkno = static_cast<xoff_t>(-1);
                    const int set = xd3_set_source_and_size(&stream, &source, views->file.Size());
                    if (set != 0) {
                        message = KitError(stream, set);
                        return false;
                    }
                }
                break;
            case XD3_WINSTART:
            case XD3_WINFINISH:
                break;
            case XD3_OUTPUT:
                if (!output.Write(stream.next_out, stream.avail_out)) {
                    message = "write failed";
                    return false;
                }
                xd3_consume_output(&stream);
                break;
            default:
                message = KitError(stream, result);
                return false;
            }
        }
    } while (got == static_cast<int64_t>(piece.size()));

    if (!output.file.IsOpen()) {
        message = "nothing to output";
        return false;
    }
    const int closed = xd3_close_stream(&stream);
    if (closed != 0) {
        message = KitError(stream, closed);
        return false;
    }
    if (!output.file.ReplaceTarget(output.path)) {
        message = std::string("cannot replace the output: ") + output.path;
        return false;
    }
    // Every byte went out through WriteFile: the close has nothing left to fail on.
    output.file.Close();
    return true;
}

}  // namespace

bool XDelta_DecodeStream(const char* source, const char* patch, const char* output, std::string& message)
{
    VCDiffFile patchFile;
    if (!patchFile.OpenRead(patch)) {
        message = std::string("cannot open the patch: ") + patch;
        return false;
    }
    SourceViews views;
    if (source && !views.file.Open(source)) {
        message = std::string("cannot open the source: ") + source;
        return false;
    }
    xd3_config config = {};
    config.winsize = XD3_DEFAULT_WINSIZE;
    config.getblk = GetBlock;
    // As the kit's command line decodes: checksums verified, LZMA when a header names no
    // secondary compressor.
    config.flags = XD3_ADLER32 | XD3_SEC_LZMA;
    xd3_stream stream = {};
    const int configured = xd3_config_stream(&stream, &config);
    if (configured != 0) {
        message = KitError(stream, configured);
        xd3_free_stream(&stream);
        return false;
    }
    Output out{output};
    const bool done = Decode(stream, source ? &views : nullptr, source, patchFile, out, message);
    xd3_free_stream(&stream);
    if (!done)
        out.file.Discard();
    return done;
}

}  // namespace ks::net
