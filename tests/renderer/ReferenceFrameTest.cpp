// One frame that uses every sprite draw, the camera, a viewport, a render target and the
// mergers, compared with the reference picture embedded from "frame_reference.png" (made by
// this test and checked by eye); and the same frame again after the context lost its objects.
#include "renderer/KS_AtlasManager.h"
#include "renderer/KS_FileTextureManager.h"
#include "renderer/KS_RenderTextureManager.h"
#include "renderer/KS_VertexMergerManager.h"
#include "renderer/TextureAccess.h"

#include "support/PipelineTest.h"
#include "support/ReferenceImage.h"
#include "support/RendererTest.h"
#include "img/KSLoadIMG.h"

#include <windows.h>

#include <cmath>

using namespace ks::renderer;

namespace {

const int kReferenceResource = 302;

// A soft disc: opaque in the middle, transparent at the corners.
std::vector<uint8_t> DiscMask(int n)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double d = std::hypot(x + 0.5 - n / 2.0, y + 0.5 - n / 2.0) / (n / 2.0);
            pixels.insert(pixels.end(), {255, 255, 255, static_cast<uint8_t>(d >= 1 ? 0 : 255 * (1 - d * d))});
        }
    return pixels;
}

}  // namespace

class ReferenceFrame : public kstest::PipelineTest {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        const std::string picture = m_Folder.File("frame_picture.png");
        ASSERT_TRUE(kstest::WriteBytes(picture, kstest::EncodeRgbaPng(16, 16, kstest::Pattern(16, 16, 7))));
        ASSERT_TRUE(LoadTextureAndAtlas(picture.c_str(), m_Picture));
        m_Mad = kstest::WriteSpritePage(m_Folder, "frame_sprite");
        m_Pages = KS_AtlasManager::Get_AtlasManager()->GetAtlas(m_Mad.c_str());
        ASSERT_NE(m_Pages, nullptr);
        ASSERT_TRUE(LoadTextureAndAtlas("frame_sprite0", m_Page));
        m_Mask = MakeTexture(16, 16, DiscMask(16), false, "frame_mask");
        m_Target = KS_RenderTextureManager::GetInstance()->New(32, 32);
        ASSERT_NE(m_Mask, nullptr);
        ASSERT_NE(m_Target, nullptr);
    }
    void TearDown() override
    {
        KS_RenderTextureManager::GetInstance()->Release(m_Target);
        Drop(m_Mask);
        ReleaseTexture(m_Page);
        ReleaseTexture(m_Picture);
        KS_AtlasManager::Get_AtlasManager()->UnloadAtlas(m_Pages);
    }

    // The whole frame, in the callers' order, up to the swap; returns its pixels.
    std::vector<uint8_t> DrawFrame()
    {
        const float clear[4] = {0.1f, 0.1f, 0.2f, 1.0f};
        BeginFrame(clear);
        const float white[4] = {1, 1, 1, 1};

        // A render target first, drawn through its own viewport (top 0: no flip).
        m_Target->BindTarget();
        KS_WinGL::GL_PushViewport();
        KS_WinGL::GL_SetViewport(0, 0, 32, 32);
        m_View->m_OrthoSize[0] = m_View->m_OrthoSize[1] = 32;
        m_System->SetOrtho(0, 32, 32, 0, -10000, 10000);
        glClearColor(0.3f, 0, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        const float orange[4] = {1, 0.5f, 0, 1};
        KS_WinGL::GL_DrawColorRect(4, 4, 20, 28, orange);
        const Quad inTarget = MakeQuad(14, 2, 30, 18);
        KS_WinGL::GL_DrawTexturedArrays(m_Picture, inTarget.positions, inTarget.uvs, inTarget.colours, 6);
        KS_RenderTexture::UnbindTarget();
        KS_WinGL::GL_RestoreViewport();

        KS_WinGL::GL_PushMatrix();
        KS_WinGL::GL_SetShader("DefaultUI");

        // Textured arrays and elements, the second with a colour per corner.
        const Quad picture = MakeQuad(4, 4, 36, 36);
        KS_WinGL::GL_DrawTexturedArrays(m_Picture, picture.positions, picture.uvs, picture.colours, 6);
        const float corners[12] = {40, 4, 0, 72, 4, 0, 40, 36, 0, 72, 36, 0};
        const float cornerUVs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        const float cornerColours[16] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0.5f};
        const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
        KS_WinGL::GL_DrawTexturedElements(m_Picture, corners, cornerUVs, cornerColours, 4, indices, 6);

        // Coloured rectangles, one half transparent over the other.
        const float red[4] = {0.9f, 0.4f, 0.1f, 1};
        const float cyan[4] = {0.2f, 0.8f, 0.9f, 0.5f};
        KS_WinGL::GL_DrawColorRect(76, 4, 124, 20, red);
        KS_WinGL::GL_DrawColorRect(100, 12, 124, 36, cyan);

        // Masked: a sprite, a rectangle with the mask's right half, meshes with and without a
        // mask or texture.
        const float spriteCorners[12] = {4, 40, 0, 36, 40, 0, 4, 72, 0, 36, 72, 0};
        KS_WinGL::GL_DrawMaskedSprite(m_Picture, m_Mask, spriteCorners, cornerUVs, cornerUVs, white);
        const float rect[4] = {40, 40, 72, 72};
        const float rightHalf[4] = {0.5f, 0, 1, 1};
        const float tint[4] = {0.6f, 1, 0.6f, 1};
        KS_WinGL::GL_DrawMaskedRect(m_Picture, cornerUVs, rect, m_Mask, rightHalf, tint);
        const float mesh[12] = {76, 40, 0, 108, 40, 0, 76, 72, 0, 108, 72, 0};
        KS_WinGL::GL_DrawMaskedMesh(m_Picture, m_Mask, mesh, cornerColours, cornerUVs, cornerUVs, indices, 4, 6, white);
        const float small[12] = {110, 40, 0, 124, 40, 0, 110, 54, 0, 124, 54, 0};
        KS_WinGL::GL_DrawMaskedMesh(m_Target, nullptr, small, nullptr, cornerUVs, nullptr, indices, 4, 6, white);
        const float plain[12] = {110, 56, 0, 124, 56, 0, 110, 70, 0, 124, 70, 0};
        KS_WinGL::GL_DrawMaskedMesh(nullptr, nullptr, plain, cornerColours, nullptr, nullptr, indices, 4, 6, tint);

        // Grey: the grey merger at 0.8 alpha, and a grey view.
        const Quad greyMerged = MakeQuad(4, 76, 36, 108);
        KS_WinGL::GL_DrawGrayMerger(m_Picture, greyMerged.positions, greyMerged.uvs, 6, 0.8f);
        m_View->m_Grey = true;
        const Quad greyView = MakeQuad(40, 76, 72, 108);
        KS_WinGL::GL_DrawTexturedArrays(m_Picture, greyView.positions, greyView.uvs, greyView.colours, 6);
        m_View->m_Grey = false;

        // The 2D camera: an 8-pixel square at the pivot twice its size, moved 2 pixels left.
        KS_WinGL::GL_PushMatrix();
        KS_WinGL::GL_SetCamera2D({2, 0}, {96, 96}, 2);
        const float green[4] = {0.2f, 0.9f, 0.3f, 1};
        KS_WinGL::GL_DrawColorRect(92, 92, 100, 100, green);
        KS_WinGL::GL_PopMatrix();

        // A viewport in the corner (flipped: its top is below the first pixel) with a 16 x 16
        // projection, showing the render target.
        KS_WinGL::GL_PushViewport();
        KS_WinGL::GL_SetViewport(108, 76, 124, 92);
        m_View->m_OrthoSize[0] = m_View->m_OrthoSize[1] = 16;
        m_System->SetOrtho(0, 16, 16, 0, -10000, 10000);
        const Quad target = MakeQuad(0, 0, 16, 16);
        KS_WinGL::GL_DrawTexturedArrays(m_Target, target.positions, target.uvs, target.colours, 6);
        KS_WinGL::GL_RestoreViewport();

        // Sprites of one page through a merger, and an untextured merger the flush draws.
        KS_VertexMerger* sprites = KS_VertexMergerManager::GetInstance()->New();
        for (int i = 0; i < 7; ++i) {
            const KSS_AtlasSprite* s =
                KS_AtlasManager::Get_AtlasManager()->FindSprite(("frame_sprite" + std::to_string(i * 9)).c_str());
            const float x = 4.0f + i * 8, y = 112, x1 = x + 8, y1 = y + 12;
            const float shade[4] = {1, 1, 1, 1.0f - i * 0.1f};
            sprites->AddVertex(x, y, 0, s->m_TexLeft, s->m_TexTop, shade);
            sprites->AddVertex(x1, y, 0, s->m_TexRight, s->m_TexTop, shade);
            sprites->AddVertex(x, y1, 0, s->m_TexLeft, s->m_TexBottom, shade);
            sprites->AddVertex(x1, y, 0, s->m_TexRight, s->m_TexTop, shade);
            sprites->AddVertex(x1, y1, 0, s->m_TexRight, s->m_TexBottom, shade);
            sprites->AddVertex(x, y1, 0, s->m_TexLeft, s->m_TexBottom, shade);
        }
        KS_WinGL::GL_SetBlend(5, 6);
        sprites->Draw(m_Page);
        KS_VertexMergerManager::GetInstance()->Release(sprites);
        KS_VertexMerger* flushed = KS_VertexMergerManager::GetInstance()->New();
        const float from[4] = {1, 0.9f, 0.2f, 1}, to[4] = {0.2f, 0.3f, 1, 1};
        flushed->AddVertex(64, 112, 0, 0, 0, from);
        flushed->AddVertex(124, 112, 0, 0, 0, to);
        flushed->AddVertex(64, 124, 0, 0, 0, from);
        flushed->AddVertex(124, 112, 0, 0, 0, to);
        flushed->AddVertex(124, 124, 0, 0, 0, to);
        flushed->AddVertex(64, 124, 0, 0, 0, from);
        KS_VertexMergerManager::GetInstance()->m_MergerList.push_back(flushed);
        KS_WinGL::GL_PopMatrix();

        // GL_SwapBuffers would flush and then show the frame: flush here, read, then swap.
        KS_VertexMergerManager::GetInstance()->Flush();
        std::vector<uint8_t> pixels = Block(0, 0, kSize, kSize);
        KS_WinGL::GL_SwapBuffers();
        return pixels;
    }

    ks::test::TempFolder m_Folder;
    std::string m_Mad;
    KS_AtlasManager::PageList* m_Pages = nullptr;
    KS_Texture* m_Picture = nullptr;
    KS_Texture* m_Page = nullptr;
    KS_WritableTexture* m_Mask = nullptr;
    KS_RenderTexture* m_Target = nullptr;
};

TEST_F(ReferenceFrame, MatchesTheReferencePicture)
{
    EXPECT_TRUE(kstest::MatchesReference("frame", DrawFrame(), kReferenceResource, kSize, kSize));
}

TEST_F(ReferenceFrame, ComesBackTheSameAfterTheContextLostItsObjects)
{
    const std::vector<uint8_t> before = DrawFrame();

    // As a resumed UI does it: every GL object is gone and made again on its next use.
    KS_FileTextureManager::GetInstance()->Restore();
    KS_WritableTexManager::GetInstance()->Restore();
    KS_RenderTextureManager::GetInstance()->Restore();
    m_System->InvalidateBuffers();
    ASSERT_TRUE(m_System->ReloadShaderList());
    ForgetLastBoundTextures();

    const std::vector<uint8_t> after = DrawFrame();
    EXPECT_TRUE(kstest::SameImage("frame_restored", after, before, kSize, kSize));
}
