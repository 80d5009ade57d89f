// Textures of the three kinds and their managers, checked through GL itself.
#include "renderer/KS_FileTextureManager.h"
#include "renderer/KS_RenderTextureManager.h"
#include "renderer/KS_WritableTexManager.h"
#include "renderer/TextureAccess.h"

#include "support/RendererTest.h"
#include "file/KS_FileSystem.h"
#include "file/MkzContainer.h"
#include "base/K_MemoryManager.h"
#include "base/ProcessBudget.h"
#include "img/KSLoadIMG.h"
#include "support/BudgetFill.h"
#include "support/GLCallCounter.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

using kstest::GLCall;
using kstest::GLCallCounter;
using kstest::LogCapture;
using kstest::Padded;
using kstest::Pattern;
using kstest::ReadTexture;
using kstest::SameImage;
using namespace ks::renderer;

namespace {

// Short accessors for the three managers' single instances.
KS_FileTextureManager* Files() { return KS_FileTextureManager::GetInstance(); }
KS_RenderTextureManager* Renders() { return KS_RenderTextureManager::GetInstance(); }
KS_WritableTexManager* Writables() { return KS_WritableTexManager::GetInstance(); }

// The same path as another spelling: capitals and backslashes.
std::string OtherSpelling(std::string path)
{
    // The char is cast to unsigned char before std::toupper, because a negative char value passed
    // to it is undefined. For example, "a/b.png" becomes "A\B.PNG".
    for (char& c : path)
        c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return path;
}

}  // namespace

class FileTextures : public kstest::RendererTest {};

// A 300×200 image goes into a 512×256 GL texture, the next powers of two. The UV rect covers 300 /
// 512 = 0.5859375 by 200 / 256 = 0.78125.
TEST_F(FileTextures, FromDiskAtPowerOfTwoSize)
{
    const std::vector<uint8_t> image = Pattern(300, 200);
    const std::string path = WritePng("picture.png", 300, 200, image);
    KS_FileTexture* texture = Files()->GetTexture(path.c_str());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->m_Kind, KS_Texture::KIND_FILE);
    EXPECT_EQ(texture->m_Name, path);
    EXPECT_EQ(texture->m_RefCount, 1);
    EXPECT_EQ(texture->m_ImageSize[0], 300.0f);
    EXPECT_EQ(texture->m_ImageSize[1], 200.0f);
    EXPECT_EQ(texture->m_TextureSize[0], 512.0f);
    EXPECT_EQ(texture->m_TextureSize[1], 256.0f);
    const float uv[4] = {0.0f, 0.0f, 0.5859375f, 0.78125f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(texture->m_UVRect[i], uv[i]) << i;
    // Pixel format code 1 is RGBA with unsigned bytes, as listed in the format table further on.
    EXPECT_EQ(texture->m_PixelFormat, 1);
    EXPECT_EQ(texture->m_Atlas, nullptr);
    EXPECT_EQ(Files()->FindTexture(path.c_str()), texture);
    // The area outside the image is checked against Padded, so the padding is checked too.
    EXPECT_TRUE(SameImage("file_texture", ReadTexture(texture->m_GLName, 512, 256),
                          Padded(image, 300, 200, 512, 256), 512, 256));

    KS_Texture* held = texture;
    // ReleaseTexture takes the pointer by reference and nulls it. The last release also takes the
    // texture off the manager's list.
    ReleaseTexture(held);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(Files()->FindTexture(path.c_str()), nullptr);
}

TEST_F(FileTextures, OnePathOneTexture)
{
    const std::string path = WritePng("shared.png", 4, 4, Pattern(4, 4));
    KS_FileTexture* first = Files()->GetTexture(path.c_str());
    ASSERT_NE(first, nullptr);
    const GLuint name = first->m_GLName;
    GLCallCounter calls;
    // The other spelling finds the same texture. The reference count rises to 2 with no GL call.
    KS_FileTexture* second = Files()->GetTexture(OtherSpelling(path).c_str());
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->m_RefCount, 2);
    EXPECT_EQ(calls.Total(), 0);  // found, not loaded again

    KS_Texture* a = first;
    KS_Texture* b = second;
    // The GL texture lives until the last reference goes.
    ReleaseTexture(a);
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(first->m_RefCount, 1);
    ReleaseTexture(b);
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(Files()->FindTexture(path.c_str()), nullptr);
}

// Spellings that PathKey tells apart but that read one file share its texture.
TEST_F(FileTextures, OneFileOneTextureInAnySpelling)
{
    // The folder "sub" must exist for "sub/.." to resolve to the test folder.
    ASSERT_TRUE(std::filesystem::create_directory(m_Folder.File("sub")));
    const std::string path = WritePng("spelt.png", 4, 4, Pattern(4, 4));
    const std::string spellings[] = {m_Folder.File("sub/../spelt.png"), m_Folder.File("./spelt.png"),
                                     m_Folder.File("sub\\..\\.\\spelt.png")};
    KS_FileTexture* first = Files()->GetTexture(path.c_str());
    ASSERT_NE(first, nullptr);
    std::vector<KS_Texture*> held{first};
    for (const std::string& spelling : spellings) {
        GLCallCounter calls;
        KS_FileTexture* again = Files()->GetTexture(spelling.c_str());
        EXPECT_EQ(again, first) << spelling;
        EXPECT_EQ(calls.Total(), 0) << spelling << ": found, not loaded again";
        EXPECT_EQ(Files()->FindTexture(spelling.c_str()), first) << spelling;
        held.push_back(again);
    }
    // The first load plus the three other spellings make four references.
    EXPECT_EQ(first->m_RefCount, 4);
    for (KS_Texture*& texture : held)
        ReleaseTexture(texture);
    EXPECT_EQ(Files()->FindTexture(path.c_str()), nullptr);
    EXPECT_EQ(Files()->FindTexture(spellings[0].c_str()), nullptr);

    // Made anew under the other spelling once the first is gone.
    KS_FileTexture* anew = Files()->GetTexture(spellings[0].c_str());
    ASSERT_NE(anew, nullptr);
    EXPECT_EQ(Files()->GetTexture(path.c_str()), anew);
    KS_Texture* a = anew;
    KS_Texture* b = anew;
    ReleaseTexture(a);
    ReleaseTexture(b);
}

// A texture weighs its GL pixels in the process budget while it lives; the decoder's buffers
// are given back once it is made. Past the budget, whether for the buffers or the texture, it is
// refused with one line and nothing is held.
TEST_F(FileTextures, PastTheProcessBudgetATextureIsRefusedWithOneLine)
{
    using ks::base::ProcessBudget;
    const std::string path = WritePng("weighed.png", 300, 200, Pattern(300, 200));
    // The padded 512×256 texture at four bytes a pixel comes to 524288 bytes.
    const int64_t pixels = int64_t{512} * 256 * 4;
    const int64_t refusedRooms[] = {1000, pixels + 4096};  // no room for the buffers; none for the texture after them
    for (const int64_t room : refusedRooms) {
        // The budget is held for this scope so that only `room` bytes are left.
        const kstest::BudgetFill fill(room);
        // Held bytes and live textures are recorded so the refusal can be shown to leave both
        // unchanged.
        const int64_t held = ProcessBudget::Held();
        const size_t live = Files()->m_Live.size();
        LogCapture log;
        EXPECT_EQ(Files()->GetTexture(path.c_str()), nullptr) << room;
        const std::string lines = log.Take();
        const std::string refused = "[ks::renderer::KS_FileTexture::Create] # Process at its budget of 1024 MB : "
                                    "texture refused [" + path + "]\n";
        EXPECT_NE(lines.find(refused), std::string::npos) << lines;
        // The budget line is the only complaint. Neither the generic failure line nor an error
        // line is written.
        EXPECT_EQ(lines.find("# Failed"), std::string::npos) << lines;
        EXPECT_EQ(lines.find("Error"), std::string::npos) << lines;
        EXPECT_EQ(Files()->m_Live.size(), live) << room;
        EXPECT_EQ(ProcessBudget::Held(), held) << room;
        // After a refusal the decoder holds no buffers.
        EXPECT_EQ(ks::img::KSLoadIMG::GetInstance()->Held(), 0u) << room;
    }
    const int64_t before = ProcessBudget::Held();
    KS_FileTexture* texture = Files()->GetTexture(path.c_str());
    ASSERT_NE(texture, nullptr);
    // A texture that is made adds exactly its GL pixel bytes, 524288, to the budget. Its release
    // gives them back.
    EXPECT_EQ(ProcessBudget::Held() - before, pixels);
    EXPECT_EQ(ks::img::KSLoadIMG::GetInstance()->Held(), 0u);
    KS_Texture* held = texture;
    ReleaseTexture(held);
    EXPECT_EQ(ProcessBudget::Held(), before);
}

// A grey PNG (colour type 0) becomes pixel format 4, which is one byte of alpha per pixel.
TEST_F(FileTextures, GreyPngBecomesAnAlphaTexture)
{
    // Two pixels wide: rows of two bytes, which only unpack alignment 1 reads right.
    kstest::PngImage grey;
    grey.width = 2;
    grey.height = 3;
    grey.colourType = 0;
    grey.samples = {10, 20, 30, 40, 50, 60};
    const std::string path = m_Folder.File("grey.png");
    ASSERT_TRUE(kstest::WriteBytes(path, kstest::EncodePng(grey)));
    KS_FileTexture* texture = Files()->GetTexture(path.c_str());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->m_PixelFormat, 4);
    // The height 3 is rounded up to 4, so the added fourth row holds two zero bytes. The width 2
    // is already a power of two.
    const std::vector<uint8_t> expected = {10, 20, 30, 40, 50, 60, 0, 0};
    // The texture is read back as GL_ALPHA, one byte per pixel.
    EXPECT_TRUE(SameImage("grey_alpha", ReadTexture(texture->m_GLName, 2, 4, GL_ALPHA), expected, 2, 4, 1));
    KS_Texture* held = texture;
    ReleaseTexture(held);
}

TEST_F(FileTextures, FromAnEmbeddedResourceAndAContainer)
{
    // The resource is registered under its bare name and loaded through the path under img/.
    ks::file::RegisterEmbeddedFile("embedded_2x2.png", 301);
    KS_FileTexture* embedded = Files()->GetTexture("img/embedded_2x2.png");
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(embedded->m_ImageSize[0], 2.0f);
    EXPECT_EQ(embedded->m_TextureSize[1], 2.0f);
    const std::vector<uint8_t> expected = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    EXPECT_TRUE(SameImage("embedded", ReadTexture(embedded->m_GLName, 2, 2), expected, 2, 2));

    // A file in an MKZ container is inflated before decoding.
    const std::vector<uint8_t> image = Pattern(8, 8, 5);
    const std::vector<uint8_t> png = kstest::EncodeRgbaPng(8, 8, image);
    uint8_t* block = nullptr;
    uint32_t used = 0, capacity = 0;
    std::vector<uint8_t> padded = png;
    // 4096 trailing zero bytes make the data compress, so the file is written as a container and
    // not stored plain.
    padded.resize(png.size() + 4096, 0);  // compressible, so the container is made
    ASSERT_TRUE(ks::file::CompressMKZ(padded.data(), static_cast<uint32_t>(padded.size()), block, used, capacity));
    const std::string path = m_Folder.File("packed.png");
    ASSERT_TRUE(kstest::WriteBytes(path, std::vector<uint8_t>(block, block + used)));
    // The compressed block came from CompressMKZ, and it is freed through K_MemoryManager once it
    // is written out.
    ks::base::K_MemoryManager::GetInstance()->Free(block);
    KS_FileTexture* inflated = Files()->GetTexture(path.c_str());
    ASSERT_NE(inflated, nullptr);
    EXPECT_TRUE(SameImage("inflated", ReadTexture(inflated->m_GLName, 8, 8), image, 8, 8));

    KS_Texture* a = embedded;
    KS_Texture* b = inflated;
    ReleaseTexture(a);
    ReleaseTexture(b);
}

TEST_F(FileTextures, FailuresAreLoggedAndRegisterNothing)
{
    const std::string missing = m_Folder.File("missing.png");
    const std::string garbage = m_Folder.File("garbage.png");
    // The garbage file starts like a PNG signature and then stops, so it is found but fails to
    // decode.
    ASSERT_TRUE(kstest::WriteBytes(garbage, {0x89, 'P', 'N', 'G', 1, 2, 3}));
    struct Case {
        std::string path;
        std::string line;
    } cases[] = {
        {missing, "[ks::renderer::KS_FileTexture::Create] # Failed to create file [" + missing + "]"},
        {garbage, "[ks::renderer::KS_FileTexture::Create] # Failed to KS_FileTexture::Create [" + garbage + "]"},
    };
    for (const Case& c : cases) {
        const size_t live = Files()->m_Live.size();
        LogCapture log;
        EXPECT_EQ(Files()->GetTexture(c.path.c_str()), nullptr) << c.path;
        const std::string lines = log.Take();
        EXPECT_NE(lines.find(c.line), std::string::npos) << lines;
        EXPECT_EQ(Files()->m_Live.size(), live) << c.path;
        EXPECT_EQ(Files()->FindTexture(c.path.c_str()), nullptr) << c.path;
    }
    // The output starts as a non-null pointer, to show that a failed load writes null into it.
    KS_Texture* out = reinterpret_cast<KS_Texture*>(1);
    EXPECT_FALSE(LoadTextureAndAtlas(missing.c_str(), out));
    EXPECT_EQ(out, nullptr);
    // An empty path and a null path both give null.
    EXPECT_EQ(Files()->GetTexture(""), nullptr);
    EXPECT_EQ(Files()->GetTexture(nullptr), nullptr);
}

// LoadPng_RGBA on a texture made outside any manager returns the decoded pixels padded to
// power-of-two rows. A width of 3 becomes 4, so the buffer is 4 × 2 × 4 = 32 bytes.
TEST_F(FileTextures, LoadPngRgbaGivesTheDecodedPixels)
{
    const std::vector<uint8_t> image = Pattern(3, 2, 9);
    const std::string path = WritePng("rgba.png", 3, 2, image);
    KS_FileTexture texture;
    const uint8_t* pixels = texture.LoadPng_RGBA(path.c_str());
    ASSERT_NE(pixels, nullptr);
    // Rows of the power-of-two width (4 pixels).
    EXPECT_TRUE(SameImage("load_rgba", std::vector<uint8_t>(pixels, pixels + 4 * 2 * 4),
                          Padded(image, 3, 2, 4, 2), 4, 2));

    const std::string missing = m_Folder.File("none.png");
    LogCapture log;
    EXPECT_EQ(texture.LoadPng_RGBA(missing.c_str()), nullptr);
    EXPECT_NE(log.Take().find("[ks::renderer::KS_FileTexture::LoadPng_RGBA] # Failed to create file ["),
              std::string::npos);
}

class RenderTextures : public kstest::RendererTest {};

// Render targets are named from their size, format and the manager's next serial. Each one gets a
// framebuffer and a depth buffer.
TEST_F(RenderTextures, CompleteAndDrawnInto)
{
    const int64_t serial = Renders()->m_NextSerial;
    KS_RenderTexture* target = Renders()->New(64, 32);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->m_Name, "RT_64x32_fmt(2)_" + std::to_string(serial));
    EXPECT_EQ(target->m_Kind, KS_Texture::KIND_RENDER);
    // Format 2 is RGB with unsigned bytes. 64×32 is already a power of two, so the UV rect covers
    // the whole texture.
    EXPECT_EQ(target->m_PixelFormat, 2);
    EXPECT_EQ(target->m_TextureSize[0], 64.0f);
    EXPECT_EQ(target->m_UVRect[2], 1.0f);
    EXPECT_EQ(target->m_UVRect[3], 1.0f);
    EXPECT_NE(target->m_Framebuffer, 0u);
    EXPECT_NE(target->m_DepthBuffer, 0u);

    // The window's framebuffer is bound again after creation.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    // Clearing through the bound target must reach the texture. Unbinding returns to framebuffer
    // 0.
    ASSERT_TRUE(target->BindTarget());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 64, 32);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    KS_RenderTexture::UnbindTarget();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    std::vector<uint8_t> green;
    for (int i = 0; i < 64 * 32; ++i)
        green.insert(green.end(), {0, 255, 0, 255});
    EXPECT_TRUE(SameImage("render_target", ReadTexture(target->m_GLName, 64, 32), green, 64, 32));

    // A second target of the same size is a separate object whose serial is one higher.
    KS_RenderTexture* other = Renders()->New(64, 32);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, target);
    EXPECT_EQ(other->m_Name, "RT_64x32_fmt(2)_" + std::to_string(serial + 1));

    const GLuint framebuffer = target->m_Framebuffer;
    KS_Texture* a = target;
    KS_Texture* b = other;
    ReleaseTexture(a);
    ReleaseTexture(b);
    // Releasing a target deletes its framebuffer, and the manager is left holding no live targets.
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_TRUE(Renders()->m_Live.empty());
}

// Undefined status still gives a texture, with a log line. Unsupported status and
// incomplete-attachment status both refuse it, with the exact lines listed here.
TEST_F(RenderTextures, FramebufferStatusDecides)
{
    struct Case {
        GLenum status;
        bool made;
        const char* line;
    } cases[] = {
        {GL_FRAMEBUFFER_UNDEFINED, true, "GL_FRAMEBUFFER_UNDEFINED [33305]"},
        {GL_FRAMEBUFFER_UNSUPPORTED, false, "### GL_FRAMEBUFFER_UNSUPPORTED Error\n"},
        {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT, false, "### GL_FRAMEBUFFER_UNSUPPORTED Error [36054] \n"},
    };
    for (const Case& c : cases) {
        // The replacement lambda captures nothing, so the status it returns reaches it through
        // this static.
        static GLenum s_Status;
        s_Status = c.status;
        const size_t live = Renders()->m_Live.size();
        GLCallCounter calls;
        GLCallCounter::Outer().CheckFramebufferStatus = [](GLenum) { return s_Status; };
        LogCapture log;
        KS_RenderTexture* texture = Renders()->New(16, 16);
        const std::string lines = log.Take();
        // The real GL calls are restored straight after the call, before any check runs.
        GLCallCounter::Outer() = RealGL();
        EXPECT_EQ(texture != nullptr, c.made) << c.line;
        EXPECT_NE(lines.find(std::string("[ks::renderer::KSystem::CheckFramebufferStatus] ") + c.line),
                  std::string::npos)
            << lines;
        if (texture) {
            KS_Texture* held = texture;
            ReleaseTexture(held);
        } else {
            EXPECT_EQ(Renders()->m_Live.size(), live);
            // The failed texture's GL objects went with it.
            EXPECT_EQ(calls[GLCall::GenFramebuffers], calls[GLCall::DeleteFramebuffers]);
            EXPECT_EQ(calls[GLCall::GenTextures], calls[GLCall::DeleteTextures]);
        }
    }
}

// Without a current context a render texture is refused with one line, before any GL call;
// its texture and framebuffer are made once a context is there.
TEST_F(RenderTextures, RefusedWithoutAContext)
{
    const size_t live = Renders()->m_Live.size();
    GLCallCounter calls;
    // A stub for the current-context call returns null. The Gen counts below show that nothing was
    // made before the refusal.
    GLCallCounter::Outer().wglGetCurrentContext = []() -> HGLRC { return nullptr; };
    LogCapture log;
    KS_RenderTexture* texture = Renders()->New(16, 16);
    const std::string lines = log.Take();
    const int made = calls[GLCall::GenFramebuffers] + calls[GLCall::GenTextures] + calls[GLCall::GenRenderbuffers];
    GLCallCounter::Outer() = RealGL();
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(Renders()->m_Live.size(), live);
    EXPECT_NE(lines.find("[ks::renderer::KS_RenderTexture::Create] ### KS_RenderTexture::Create : no GL context\n"),
              std::string::npos)
        << lines;
    // With the real context back, the same request succeeds.
    texture = Renders()->New(16, 16);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->m_Framebuffer, 0u);
    KS_Texture* held = texture;
    ReleaseTexture(held);
}

class WritableTextures : public kstest::RendererTest {};

TEST_F(WritableTextures, NamedFromTheirManager)
{
    const int64_t serial = Writables()->m_NextSerial;
    // An empty name gives WT_NONAME_ and a given name gives WT_<name>_. Both take the manager's
    // next serial in turn.
    KS_WritableTexture* unnamed = Writables()->New("");
    KS_WritableTexture* named = Writables()->New("glyphs");
    ASSERT_NE(unnamed, nullptr);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(unnamed->m_Name, "WT_NONAME_" + std::to_string(serial));
    EXPECT_EQ(named->m_Name, "WT_glyphs_" + std::to_string(serial + 1));
    EXPECT_EQ(unnamed->m_GLName, 0u);  // no GL storage before Create
    EXPECT_EQ(unnamed->m_Width, 1024);
    EXPECT_EQ(unnamed->m_Kind, KS_Texture::KIND_WRITABLE);
    KS_Texture* a = unnamed;
    KS_Texture* b = named;
    ReleaseTexture(a);
    ReleaseTexture(b);
    // A pool starts counting at 1.
    EXPECT_EQ(KS_WritableTexManager().m_NextSerial, 1);
}

TEST_F(WritableTextures, WritesReachTextureAndCopy)
{
    KS_WritableTexture* texture = Writables()->New("write");
    // When the fourth argument is false, a CPU copy of the pixels is kept. 16 × 8 × 4 = 512 bytes.
    ASSERT_TRUE(texture->Create(16, 8, 0, false));
    EXPECT_TRUE(texture->m_KeepCopy);
    ASSERT_NE(texture->m_Pixels, nullptr);
    EXPECT_EQ(texture->m_PixelsSize, 16u * 8 * 4);
    EXPECT_TRUE(SameImage("blank", ReadTexture(texture->m_GLName, 16, 8), std::vector<uint8_t>(16 * 8 * 4, 0), 16, 8));

    const std::vector<uint8_t> patch = Pattern(3, 2, 4);
    ASSERT_TRUE(texture->WriteImage(10, 5, 3, 2, patch.data()));
    std::vector<uint8_t> expected(16 * 8 * 4, 0);
    for (int i = 0; i < 2; ++i)
        std::copy(patch.begin() + i * 12, patch.begin() + (i + 1) * 12, expected.begin() + (10 + (5 + i) * 16) * 4);
    EXPECT_TRUE(SameImage("written", ReadTexture(texture->m_GLName, 16, 8), expected, 16, 8));
    // The same write also reaches the kept copy.
    EXPECT_TRUE(SameImage("written_copy", std::vector<uint8_t>(texture->m_Pixels, texture->m_Pixels + texture->m_PixelsSize),
                          expected, 16, 8));

    // Changed in the copy, then uploaded whole.
    texture->m_Pixels[0] = 99;
    expected[0] = 99;
    ASSERT_TRUE(texture->RefreshTexture());
    EXPECT_TRUE(SameImage("refreshed", ReadTexture(texture->m_GLName, 16, 8), expected, 16, 8));

    KS_Texture* held = texture;
    ReleaseTexture(held);
}

TEST_F(WritableTextures, RectanglesOutsideAreRefused)
{
    KS_WritableTexture* texture = Writables()->New("bounds");
    ASSERT_TRUE(texture->Create(16, 8, 0, false));
    const std::vector<uint8_t> block(64 * 64 * 4, 0xAB);
    struct Case {
        int x, y, w, h;
    } cases[] = {{-1, 0, 2, 2}, {0, -1, 2, 2}, {15, 0, 2, 1}, {0, 7, 1, 2}, {0, 0, 17, 1},
                 {0, 0, 0, 1},  {0, 0, 1, 0},  {2147483647, 0, 1, 1}, {0, 0, 2147483647, 1}};
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(texture->WriteImage(c.x, c.y, c.w, c.h, block.data())) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_NE(log.Take().find("# WriteImage Rect Error"), std::string::npos);
    }
    // Null pixel data is refused. None of the 0xAB bytes reach the copy.
    EXPECT_FALSE(texture->WriteImage(0, 0, 1, 1, nullptr));
    EXPECT_EQ(std::count(texture->m_Pixels, texture->m_Pixels + texture->m_PixelsSize, 0xAB), 0);
    // The full texture is inside.
    EXPECT_TRUE(texture->WriteImage(0, 0, 16, 8, block.data()));
    KS_Texture* held = texture;
    ReleaseTexture(held);
}

TEST_F(WritableTextures, WithoutACopy)
{
    KS_WritableTexture* texture = Writables()->New("nocopy");
    // When the fourth argument is true, no copy is kept. Writes still reach the GL texture, but
    // RefreshTexture has nothing to upload and fails with its line.
    ASSERT_TRUE(texture->Create(4, 4, 1, true));
    EXPECT_FALSE(texture->m_KeepCopy);
    EXPECT_EQ(texture->m_Pixels, nullptr);
    // The size stays: a restore re-creates the texture blank from it.
    EXPECT_EQ(texture->m_PixelsSize, 4u * 4u * 4u);
    const std::vector<uint8_t> patch = Pattern(4, 4, 2);
    EXPECT_TRUE(texture->WriteImage(0, 0, 4, 4, patch.data()));
    EXPECT_TRUE(SameImage("no_copy", ReadTexture(texture->m_GLName, 4, 4), patch, 4, 4));
    LogCapture log;
    EXPECT_FALSE(texture->RefreshTexture());
    EXPECT_EQ(log.Take(), "[ks::renderer::KS_WritableTexture::RefreshTexture] # Failed to Refresh Texture.\n");
    KS_Texture* held = texture;
    ReleaseTexture(held);
}

TEST_F(WritableTextures, SizesThatCannotBeHeldAreRefused)
{
    KS_WritableTexture* texture = Writables()->New("huge");
    // Zero width, negative height, and 65536 × 65536 (2^34 bytes at four a pixel) are all refused.
    for (auto size : {std::pair<int, int>{0, 8}, {8, -1}, {65536, 65536}}) {
        LogCapture log;
        EXPECT_FALSE(texture->Create(size.first, size.second, 0, false));
        EXPECT_NE(log.Take().find("# Invalid Texture Size"), std::string::npos);
    }
    KS_Texture* held = texture;
    ReleaseTexture(held);
}

TEST_F(WritableTextures, GLTextureGoesWithTheLastReference)
{
    KS_WritableTexture* texture = Writables()->New("shared");
    ASSERT_TRUE(texture->Create(4, 4, 0, false));
    // Register adds a second reference to the same texture, so releasing one of them keeps the GL
    // texture and the copy.
    ASSERT_TRUE(Writables()->Register(texture));  // a second holder
    const GLuint name = texture->m_GLName;
    KS_Texture* first = texture;
    KS_Texture* second = texture;
    ReleaseTexture(first);
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_NE(texture->m_Pixels, nullptr);
    ReleaseTexture(second);
    EXPECT_FALSE(glIsTexture(name));
    // The last release removes the texture from the manager, so Find by its ID gives null.
    EXPECT_EQ(Writables()->Find(texture->m_ID), nullptr);
}

class TextureRestore : public kstest::RendererTest {};

// After Restore, each kind re-creates its GL image on its next Bind only. Each of those binds
// uploads exactly once, and a second bind uploads nothing.
TEST_F(TextureRestore, EachKindComesBackOnItsNextBindOnly)
{
    const std::vector<uint8_t> image = Pattern(4, 4, 3);
    KS_FileTexture* file = Files()->GetTexture(WritePng("restore.png", 4, 4, image).c_str());
    KS_RenderTexture* render = Renders()->New(8, 8);
    KS_WritableTexture* kept = Writables()->New("kept");
    KS_WritableTexture* dropped = Writables()->New("dropped");
    ASSERT_TRUE(file && render && kept && dropped);
    ASSERT_TRUE(kept->Create(4, 4, 0, false));
    ASSERT_TRUE(dropped->Create(4, 4, 0, true));
    const std::vector<uint8_t> patch = Pattern(4, 4, 8);
    ASSERT_TRUE(kept->WriteImage(0, 0, 4, 4, patch.data()));
    ASSERT_TRUE(dropped->WriteImage(0, 0, 4, 4, patch.data()));

    {
        LogCapture log;
        GLCallCounter calls;
        Files()->Restore();
        Writables()->Restore();
        // Every GL call before the render manager's Restore is counted, and it must come to zero.
        const int untilRender = calls.Total();
        Renders()->Restore();
        const std::string lines = log.Take();
        EXPECT_NE(lines.find("[ks::renderer::KS_FileTextureManager::Restore] KS_FileTextureManager  Restore\n"), std::string::npos);
        EXPECT_NE(lines.find("[ks::renderer::KS_WritableTexManager::Restore] KS_WritableTexManager  Restore\n"), std::string::npos);
        EXPECT_NE(lines.find("[ks::renderer::KS_RenderTextureManager::Restore] KS_RenderTextureManager  Restore\n"), std::string::npos);
        // Only render textures lose their GL objects at once.
        EXPECT_EQ(untilRender, 0);
        // Only render textures lose a GL object straight away: one framebuffer.
        EXPECT_EQ(calls[GLCall::DeleteFramebuffers], 1);
        EXPECT_EQ(calls[GLCall::TexImage2D], 0);
    }
    EXPECT_TRUE(file->m_NeedsRecreate);
    EXPECT_TRUE(render->m_NeedsRebuild);
    EXPECT_EQ(render->m_Framebuffer, 0u);
    EXPECT_TRUE(kept->m_NeedsRestore);

    for (KS_Texture* texture : {static_cast<KS_Texture*>(file), static_cast<KS_Texture*>(render),
                                static_cast<KS_Texture*>(kept), static_cast<KS_Texture*>(dropped)}) {
        GLCallCounter calls;
        texture->Bind();
        EXPECT_EQ(calls[GLCall::TexImage2D], 1) << texture->m_Name;
        calls.Clear();
        texture->Bind();
        EXPECT_EQ(calls[GLCall::TexImage2D], 0) << texture->m_Name;
    }
    EXPECT_FALSE(file->m_NeedsRecreate);
    EXPECT_NE(render->m_Framebuffer, 0u);
    EXPECT_TRUE(SameImage("restored_file", ReadTexture(file->m_GLName, 4, 4), image, 4, 4));
    EXPECT_TRUE(SameImage("restored_kept", ReadTexture(kept->m_GLName, 4, 4), patch, 4, 4));
    // The texture made without a copy comes back blank: 4 × 4 × 4 zero bytes.
    EXPECT_TRUE(SameImage("restored_blank", ReadTexture(dropped->m_GLName, 4, 4), std::vector<uint8_t>(64, 0), 4, 4));

    for (KS_Texture* texture : {static_cast<KS_Texture*>(file), static_cast<KS_Texture*>(render),
                                static_cast<KS_Texture*>(kept), static_cast<KS_Texture*>(dropped)})
        ReleaseTexture(texture);
}

TEST_F(TextureRestore, ReleasedWritableTextureForgetsItsRestoreMark)
{
    KS_WritableTexture* texture = Writables()->New("marked");
    ASSERT_TRUE(texture->Create(4, 4, 0, true));
    // Restore marks the texture before it is released.
    Writables()->Restore();
    KS_Texture* held = texture;
    ReleaseTexture(held);
    // The pool hands the same object out again; written data must survive its next bind.
    KS_WritableTexture* reused = Writables()->New("reused");
    // The pool returns the released object for the next New.
    ASSERT_EQ(reused, texture);
    ASSERT_TRUE(reused->Create(4, 4, 0, true));
    const std::vector<uint8_t> patch = Pattern(4, 4, 6);
    ASSERT_TRUE(reused->WriteImage(0, 0, 4, 4, patch.data()));
    reused->Bind();
    EXPECT_TRUE(SameImage("reused", ReadTexture(reused->m_GLName, 4, 4), patch, 4, 4));
    held = reused;
    ReleaseTexture(held);
}

// Texture work outside the draw operations binds and deletes: what a draw remembers as bound
// must be forgotten, or its next bind would be skipped.
TEST_F(TextureRestore, TextureOperationsForgetTheLastBound)
{
    const std::string path = WritePng("bound.png", 2, 2, Pattern(2, 2));
    KS_WritableTexture* writable = Writables()->New("bound");
    ASSERT_TRUE(writable->Create(4, 4, 0, false));
    const std::vector<uint8_t> patch(16, 7);
    // These textures are made on the stack, outside any manager.
    KS_FileTexture file;
    KS_RenderTexture render;
    struct Case {
        const char* name;
        std::function<void()> operation;
    } cases[] = {
        {"file texture created", [&] { file.Create(path.c_str(), 1, 1, 1, false); }},
        {"render texture created", [&] { render.Create(4, 4, 2); }},
        {"writable texture created", [&] { writable->Create(4, 4, 0, false); }},
        {"rectangle written", [&] { writable->WriteImage(0, 0, 2, 2, patch.data()); }},
        {"texture refreshed", [&] { writable->RefreshTexture(); }},
        {"texture restored", [&] { writable->Doing_Restore(); }},
        {"texture deleted", [&] { file.DeleteTexture(); }},
        {"texture unbound", [&] { writable->Unbind(); }},
    };
    KS_Texture* remembered[2] = {writable, &file};
    for (const Case& c : cases) {
        // Both remembered textures are set again before each operation, so every operation is
        // checked on its own.
        RenderGlobals().m_LastBound[0] = remembered[0];
        RenderGlobals().m_LastBound[1] = remembered[1];
        c.operation();
        EXPECT_EQ(RenderGlobals().m_LastBound[0], nullptr) << c.name;
        EXPECT_EQ(RenderGlobals().m_LastBound[1], nullptr) << c.name;
    }
    // The render texture was made on the stack, so its GL objects are deleted here by hand.
    render.DeleteTexture();
    KS_Texture* held = writable;
    ReleaseTexture(held);
}

// Codes 1 to 6 each map to their own internal format, format and type. Codes outside that range,
// such as 0 and 7, fall back to RGBA with unsigned bytes.
TEST(TexturePixelFormats, CodesMapToGLFormats)
{
    struct Case {
        int32_t code;
        GLint internalFormat;
        GLenum format, type;
    } cases[] = {
        {1, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
        {2, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE},
        {3, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {4, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
        {5, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {6, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
        {0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
        {7, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
    };
    for (const Case& c : cases) {
        const KSS_GLPixelFormat format = GLPixelFormatOf(c.code);
        EXPECT_EQ(format.m_InternalFormat, c.internalFormat) << c.code;
        EXPECT_EQ(format.m_Format, c.format) << c.code;
        EXPECT_EQ(format.m_Type, c.type) << c.code;
    }
}

TEST(TextureRelease, TextureOfNoPoolIsDestroyed)
{
    // The release lambda captures nothing, so it reports through this static.
    static bool s_Destroyed;
    s_Destroyed = false;
    KS_Texture* loose = ks::base::K_ObjPool::Construct<KS_Texture>();
    loose->m_ReleaseFunc = [](void* context) {
        s_Destroyed = true;
        return ks::base::DeletePooledObject(context);
    };
    // A texture with no manager goes to its m_ReleaseFunc, which destroys it, and the pointer is
    // nulled.
    ReleaseTexture(loose);
    EXPECT_EQ(loose, nullptr);
    EXPECT_TRUE(s_Destroyed);
    KS_Texture* none = nullptr;
    // A null pointer is passed too, and nothing is released.
    ReleaseTexture(none);
}
