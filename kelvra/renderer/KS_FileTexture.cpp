// File textures: read, decode, upload; lazy re-creation on bind.
#include "renderer/KS_FileTexture.h"

#include "base/Logger.h"
#include "file/KS_FileReader.h"
#include "file/KS_FileReaderManager.h"
#include "img/KSLoadIMG.h"
#include "renderer/KSS_GLTable.h"
#include "renderer/KSS_RenderGlobals.h"

#include <string>

namespace ks::renderer {

using ks::base::Logger;
using ks::file::KS_FileReader;
using ks::file::KS_FileReaderManager;
using ks::img::KSLoadIMG;

namespace {

enum ReadResult { READ_DECODED, READ_NO_FILE, READ_NOT_DECODED };

// The whole file through a pooled reader, decoded by the process-wide decoder.
ReadResult ReadAndDecode(const char* path, bool premultiply)
{
    KS_FileReaderManager* readers = KS_FileReaderManager::GetInstance();
    KS_FileReader* reader = readers ? readers->New() : nullptr;
    if (!reader)
        return READ_NO_FILE;
    ReadResult result = READ_NO_FILE;
    if (reader->Create(path)) {
        KSLoadIMG* decoder = KSLoadIMG::GetInstance();
        result = decoder && decoder->Decode(reader->GetBuffer(), reader->GetSize(), premultiply)
                     ? READ_DECODED
                     : READ_NOT_DECODED;
    }
    readers->Release(reader);
    return result;
}

}  // namespace

KS_FileTexture::KS_FileTexture() : m_PixelFormat(0), m_Premultiply(false), m_NeedsRecreate(false)
{
    m_Kind = KIND_FILE;
}

void KS_FileTexture::Reset()
{
    m_Filter = 0;
    m_Wrap = 0;
    m_Premultiply = false;
    m_NeedsRecreate = false;
    KS_Texture::Reset();
}

void KS_FileTexture::Bind()
{
    if (m_NeedsRecreate) {
        m_NeedsRecreate = false;
        const std::string path = m_Name;
        Create(path.c_str(), m_Filter, m_Wrap, m_PixelFormat, m_Premultiply);
    }
    KS_Texture::Bind();
}

bool KS_FileTexture::Create(const char* path, int32_t filter, int32_t wrap, int32_t pixelFormat,
                            bool premultiply)
{
    static const char kFunction[] = "ks::renderer::KS_FileTexture::Create";
    DeleteTexture();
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
    if (read == READ_NOT_DECODED) {
        Logger::Report(nullptr, kFunction, "# Failed to KS_FileTexture::Create [%s]", m_Name.c_str());
        return false;
    }
    const KSLoadIMG* image = KSLoadIMG::GetInstance();
    SetSizes(static_cast<float>(image->m_Width), static_cast<float>(image->m_Height),
             static_cast<float>(image->m_Pow2Width), static_cast<float>(image->m_Pow2Height));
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
    ForgetLastBoundTextures();
    return true;
}

uint8_t* KS_FileTexture::LoadPng_RGBA(const char* path)
{
    static const char kFunction[] = "ks::renderer::KS_FileTexture::LoadPng_RGBA";
    const char* name = path ? path : "";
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

}  // namespace ks::renderer
