// File textures: read, decode, upload; lazy re-creation on bind.
#include "renderer/KS_FileTexture.h"

#include "base/K_MemoryManager.h"
#include "base/Logger.h"
#include "base/ProcessBudget.h"
#include "file/KS_FileReader.h"
#include "file/KS_FileReaderManager.h"
#include "img/KSLoadIMG.h"
#include "renderer/KSS_GLTable.h"
#include "renderer/KSS_RenderGlobals.h"

#include <string>

namespace ks::renderer {

using ks::base::K_MemoryManager;
using ks::base::Logger;
using ks::base::ProcessBudget;
using ks::file::KS_FileReader;
using ks::file::KS_FileReaderManager;
using ks::img::KSLoadIMG;

namespace {

// READ_NO_FILE covers both a missing reader and a file that cannot be opened; READ_NOT_DECODED
// means the file was read but the decoder failed.
enum ReadResult { READ_DECODED, READ_NO_FILE, READ_NOT_DECODED };

// The whole file through a pooled reader, decoded by the process-wide decoder.
ReadResult ReadAndDecode(const char* path, bool premultiply)
{
    KS_FileReaderManager* readers = KS_FileReaderManager::GetInstance();
    KS_FileReader* reader = readers ? readers->New() : nullptr;
    if (!reader)
        return READ_NO_FILE;
    ReadResult result = READ_NO_FILE;
    // The reader goes back to the pool on every path, but the decoded picture stays in the decoder
    // singleton, whose fields callers read next and later Trim.
    if (reader->Create(path)) {
        KSLoadIMG* decoder = KSLoadIMG::GetInstance();
        result = decoder && decoder->Decode(reader->GetBuffer(), reader->GetSize(), premultiply)
                     ? READ_DECODED
                     : READ_NOT_DECODED;
    }
    readers->Release(reader);
    return result;
}

// Whether the process budget refused the read's result: its decode found no room for the
// decoder's buffers, or a decoded picture finds none for `weight` (taken otherwise). A refusal
// gives the decoder's buffers back and logs its line.
bool Refused(ReadResult read, int64_t weight, const char* function, const char* what, const std::string& name)
{
    KSLoadIMG* image = KSLoadIMG::GetInstance();
    // For READ_NO_FILE this never refuses. When it returns false for a decoded picture, `weight`
    // has been taken from the budget, and the caller records it in m_Weight so that Forget gives
    // it back.
    if ((read == READ_NOT_DECODED && image->m_Refused) || (read == READ_DECODED && !ProcessBudget::Take(weight))) {
        image->Trim();
        ProcessBudget::Report(function, what, name.c_str());
        return true;
    }
    return false;
}

}  // namespace

KS_FileTexture::KS_FileTexture()
    : m_PixelFormat(0), m_Premultiply(false), m_NeedsRecreate(false), m_Weight(0), m_KeptTried(false)
{
    m_Kind = KIND_FILE;
}

KS_FileTexture::~KS_FileTexture() { Forget(); }

void KS_FileTexture::Forget()
{
    // m_Weight holds both the GL texture's bytes and the kept pixels' bytes, so a single Give
    // returns both after both are freed.
    DeleteTexture();
    K_MemoryManager* memory = m_Kept.m_Data ? K_MemoryManager::GetInstance() : nullptr;
    if (memory)
        memory->Free(m_Kept.m_Data);
    m_Kept = KSS_Pixels();
    m_KeptTried = false;
    ProcessBudget::Give(m_Weight);
    m_Weight = 0;
}

void KS_FileTexture::Reset()
{
    Forget();
    m_Filter = 0;
    m_Wrap = 0;
    m_Premultiply = false;
    m_NeedsRecreate = false;
    KS_Texture::Reset();
}

void KS_FileTexture::Bind()
{
    // The flag is cleared before Create, so a create that fails is not tried again on every bind.
    if (m_NeedsRecreate) {
        m_NeedsRecreate = false;
        // A copy is taken because Create reassigns m_Name, which a pointer into m_Name itself
        // would not survive.
        const std::string path = m_Name;
        Create(path.c_str(), m_Filter, m_Wrap, m_PixelFormat, m_Premultiply);
    }
    KS_Texture::Bind();
}

bool KS_FileTexture::Create(const char* path, int32_t filter, int32_t wrap, int32_t pixelFormat,
                            bool premultiply)
{
    static const char kFunction[] = "ks::renderer::KS_FileTexture::Create";
    // Drops any earlier texture, kept pixels and budget first, so a texture can be created again
    // over an existing one.
    Forget();
    m_Kind = KIND_FILE;
    m_Name = path ? path : "";
    m_PixelFormat = pixelFormat;
    m_Filter = filter;
    m_Wrap = wrap;
    m_Premultiply = premultiply;
    const ReadResult read = ReadAndDecode(m_Name.c_str(), premultiply);
    if (read == READ_NO_FILE) {
        Logger::Report(nullptr, kFunction, "# Failed to create file [%s]", m_Name.c_str());
        return false;
    }
    KSLoadIMG* image = KSLoadIMG::GetInstance();
    // The GL texture's bytes: a grey picture is one byte a pixel.
    const int64_t weight = int64_t{image->m_Pow2Width} * image->m_Pow2Height * (image->m_ColourType == 0 ? 1 : 4);
    if (Refused(read, weight, kFunction, "texture refused", m_Name))
        return false;
    // Reached only when the decode failed without a budget refusal.
    if (read == READ_NOT_DECODED) {
        image->Trim();
        Logger::Report(nullptr, kFunction, "# Failed to KS_FileTexture::Create [%s]", m_Name.c_str());
        return false;
    }
    m_Weight = weight;
    SetSizes(static_cast<float>(image->m_Width), static_cast<float>(image->m_Height),
             static_cast<float>(image->m_Pow2Width), static_cast<float>(image->m_Pow2Height));
    // A grey picture overrides the caller's pixel format with format 4 for the upload.
    if (image->m_ColourType == 0)
        m_PixelFormat = 4;

    GenTexture();
    BindName();
    SetFilter(filter);
    SetWrap(wrap);
    const KSS_GLPixelFormat format = GLPixelFormatOf(m_PixelFormat);
    SetPackedRows();
    GL().TexImage2D(GL_TEXTURE_2D, 0, format.m_InternalFormat, static_cast<GLsizei>(image->m_Pow2Width),
                    static_cast<GLsizei>(image->m_Pow2Height), 0, format.m_Format, format.m_Type,
                    image->m_Pixels);
    // Create binds its own texture outside the draw operations, so the last-bound record is
    // cleared.
    ForgetLastBoundTextures();
    image->Trim();
    return true;
}

uint8_t* KS_FileTexture::LoadPng_RGBA(const char* path)
{
    static const char kFunction[] = "ks::renderer::KS_FileTexture::LoadPng_RGBA";
    const char* name = path ? path : "";
    // Decoded without premultiplying and with no budget check; on success the returned pointer is
    // the decoder's own buffer, not a copy.
    switch (ReadAndDecode(name, false)) {
    case READ_DECODED:
        return KSLoadIMG::GetInstance()->m_Pixels;
    case READ_NO_FILE:
        Logger::Report(nullptr, kFunction, "# Failed to create file [%s]", name);
        return nullptr;
    default:
        Logger::Report(nullptr, kFunction, "# Failed to LoadPng_RGBA [%s]", name);
        return nullptr;
    }
}

const KS_FileTexture::KSS_Pixels& KS_FileTexture::Pixels()
{
    static const char kFunction[] = "ks::renderer::KS_FileTexture::Pixels";
    // Read once: after one attempt, even a failed one, the same result comes back until Forget
    // clears m_KeptTried.
    if (m_Kept.m_Data || m_KeptTried)
        return m_Kept;
    m_KeptTried = true;
    const ReadResult read = ReadAndDecode(m_Name.c_str(), false);
    KSLoadIMG* image = KSLoadIMG::GetInstance();
    const uint64_t pixels = uint64_t{image->m_Pow2Width} * image->m_Pow2Height;
    // RGBA results are kept in the decoder's own buffer; a grey one is widened into a new one.
    const bool grey = image->m_ColourType == 0;
    // Only a grey picture needs a new buffer, four bytes per padded pixel, so only that weight
    // goes through Refused. An RGBA buffer is taken from the decoder and counted afterwards.
    const int64_t weight = grey ? static_cast<int64_t>(pixels * 4) : 0;
    if (Refused(read, weight, kFunction, "pixels refused", m_Name))
        return m_Kept;
    if (read != READ_DECODED) {
        Logger::Report(nullptr, kFunction, read == READ_NO_FILE ? "# Failed to create file [%s]" : "# Failed to decode [%s]",
                       m_Name.c_str());
        image->Trim();
        return m_Kept;
    }
    uint8_t* kept = nullptr;
    if (grey) {
        kept = K_MemoryManager::GetInstance()->Alloc(static_cast<uint32_t>(pixels * 4));
        if (!kept) {
            // The weight Refused took is given back, since no buffer will hold it.
            ProcessBudget::Give(weight);
            image->Trim();
            return m_Kept;
        }
        for (uint64_t i = 0; i < pixels; ++i) {
            kept[i * 4] = kept[i * 4 + 1] = kept[i * 4 + 2] = 0;
            // Grey becomes black with the grey value as alpha: byte 200 turns into 0, 0, 0, 200.
            kept[i * 4 + 3] = image->m_Pixels[i];
        }
        m_Weight += weight;
    } else {
        uint32_t bytes = 0;
        kept = image->TakePixels(bytes);
        // The decoder reports how many bytes it handed over, and that many are added to the
        // texture's weight.
        m_Weight += bytes;
    }
    m_Kept = {kept, image->m_Width, image->m_Height, image->m_Pow2Width, image->m_Pow2Height};
    image->Trim();
    return m_Kept;
}

}  // namespace ks::renderer
