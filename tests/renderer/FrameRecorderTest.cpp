// The frame recorder: a frame that hands the GL what the last presented one handed it presents
// nothing; any change (clear colour, vertices, colours, viewport, states, textures bound or
// rewritten, inside the frame or between frames, a repaint) presents the picture the calls draw.
// Held calls run in their order around a call that cannot wait, and a frame without a swap
// still runs them.
#include "renderer/KS_FrameRecorder.h"
#include "renderer/KS_WritableTexture.h"

#include "support/PipelineTest.h"

#include <functional>
#include <string>
#include <vector>

using namespace ks::renderer;

namespace {

// What the frames present, read from the back buffer just before each swap that reaches GL,
// and how many draws reached it.
struct Seen {
    static KSS_GLTable& Next()
    {
        static KSS_GLTable next = RealGL();
        return next;
    }
    static std::vector<uint8_t>& Picture()
    {
        static std::vector<uint8_t> picture;
        return picture;
    }
    static int& Swaps()
    {
        static int swaps = 0;
        return swaps;
    }
    static int& Draws()
    {
        static int draws = 0;
        return draws;
    }
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }
};

// One frame's page: a clear and one quad.
struct Page {
    float clear[4] = {0.1f, 0.1f, 0.2f, 1.0f};
    float quad[4] = {16, 16, 80, 64};
    float colour[4] = {1.0f, 0.5f, 0.0f, 0.5f};
    int viewport = kstest::PipelineTest::kSize;
    bool blend = true;
    int texture = 0;          // which of the fixture's textures
    bool indexed = false;     // through an index buffer
    bool rewrite = false;     // texture 0 is written inside the frame, before the draw
};

class FrameRecorderTest : public kstest::PipelineTest {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        m_Saved = GL();
        m_Textures[0] = MakeTexture(2, 2, Solid(255, 255, 255), true, "recorder white");
        m_Textures[1] = MakeTexture(2, 2, Solid(40, 200, 90), true, "recorder green");
        ASSERT_NE(m_Textures[0], nullptr);
        ASSERT_NE(m_Textures[1], nullptr);
        Seen::Next() = m_Saved;
        GL().SwapBuffers = [](HDC) {
            ++Seen::Swaps();
            Seen::Picture() = kstest::ReadBackBuffer(0, 0, kSize, kSize);
            // The hidden window's buffers stay as they are: the picture is what matters here.
            return TRUE;
        };
        GL().DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
            ++Seen::Draws();
            Seen::Next().DrawArrays(mode, first, count);
        };
        GL().DrawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
            ++Seen::Draws();
            Seen::Next().DrawElements(mode, count, type, indices);
        };
        Seen::Swaps() = Seen::Draws() = 0;
    }
    void TearDown() override
    {
        GL() = m_Saved;
        for (KS_WritableTexture* texture : m_Textures)
            Drop(texture);
        m_View->m_PixelSize[0] = m_View->m_PixelSize[1] = kSize;
    }

    // The page's calls, ending in a swap of the view's device context.
    void Draw(const Page& page)
    {
        m_View->m_PixelSize[0] = m_View->m_PixelSize[1] = static_cast<float>(page.viewport);
        BeginFrame(page.clear);
        if (page.rewrite)
            m_Textures[0]->WriteImage(0, 0, 2, 2, Solid(250, 60, 200).data());
        if (!page.blend)
            GL().Disable(GL_BLEND);
        KS_WinGL::GL_SetShader("DefaultUI");
        KS_WinGL::GL_BindTextureUnit(0, m_Textures[page.texture]);
        const Quad q = MakeQuad(page.quad[0], page.quad[1], page.quad[2], page.quad[3], nullptr, page.colour);
        if (page.indexed) {
            // The quad's four corners: (x0, y0), (x1, y0), (x0, y1), (x1, y1).
            const float positions[12] = {page.quad[0], page.quad[1], 0, page.quad[2], page.quad[1], 0,
                                         page.quad[0], page.quad[3], 0, page.quad[2], page.quad[3], 0};
            const float uvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
            const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
            m_System->DrawElements(positions, uvs, q.colours, 4, indices, 6, nullptr);
        } else {
            m_System->DrawTriangles(q.positions, q.uvs, q.colours, 6, nullptr);
        }
        KS_WinGL::GL_BindTextureUnit(0, nullptr);
        GL().SwapBuffers(m_View->m_Context->m_DeviceContext);
    }
    // One frame of the page through the recorder.
    void Frame(KS_FrameRecorder& recorder, const Page& page, bool repaint = false)
    {
        recorder.Begin(repaint);
        Draw(page);
        recorder.End();
    }
    // The page drawn straight, as the back buffer holds it before the swap.
    std::vector<uint8_t> Reference(const Page& page)
    {
        KSS_GLTable probes = GL();
        GL() = m_Saved;
        Draw(page);
        std::vector<uint8_t> picture = kstest::ReadBackBuffer(0, 0, kSize, kSize);
        GL() = probes;
        return picture;
    }

public:
    KSS_GLTable m_Saved;
    KS_WritableTexture* m_Textures[2] = {};
};

TEST_F(FrameRecorderTest, AChangedFramePresentsWhatItDrawsAndAnUnchangedOneNothing)
{
    const struct {
        const char* name;
        std::function<void(Page&)> change;
        // Between the frames, outside any recording.
        std::function<void(FrameRecorderTest&)> between;
        bool repaint;
        bool presents;
    } cases[] = {
        {"nothing", nullptr, nullptr, false, false},
        {"clear colour", [](Page& p) { p.clear[2] = 0.6f; }, nullptr, false, true},
        {"quad moved by a pixel", [](Page& p) { p.quad[0] += 1; }, nullptr, false, true},
        {"vertex colour", [](Page& p) { p.colour[1] = 0.9f; }, nullptr, false, true},
        {"viewport", [](Page& p) { p.viewport = kSize / 2; }, nullptr, false, true},
        {"blending off", [](Page& p) { p.blend = false; }, nullptr, false, true},
        {"another texture", [](Page& p) { p.texture = 1; }, nullptr, false, true},
        {"indexed draw", [](Page& p) { p.indexed = true; }, nullptr, false, true},
        {"texture rewritten inside the frame", [](Page& p) { p.rewrite = true; }, nullptr, false, true},
        {"texture rewritten between frames", nullptr,
         [](FrameRecorderTest& t) { t.m_Textures[0]->WriteImage(0, 0, 2, 2, Solid(30, 30, 250).data()); }, false,
         true},
        {"repaint asked", nullptr, nullptr, true, true},
    };
    for (const auto& c : cases) {
        // The pictures first: drawing them is GL work between frames, which the recorder heeds.
        m_Textures[0]->WriteImage(0, 0, 2, 2, Solid(255, 255, 255).data());
        Page page;
        const std::vector<uint8_t> before = Reference(page);
        Page changed = page;
        if (c.change)
            c.change(changed);
        if (c.between)
            c.between(*this);
        const std::vector<uint8_t> after = Reference(changed);
        m_Textures[0]->WriteImage(0, 0, 2, 2, Solid(255, 255, 255).data());

        KS_FrameRecorder recorder;
        Seen::Swaps() = 0;
        Frame(recorder, page);
        ASSERT_EQ(Seen::Swaps(), 1) << c.name << ": the first frame presents";
        EXPECT_EQ(Seen::Picture(), before) << c.name;
        Seen::Draws() = 0;
        Frame(recorder, page);
        EXPECT_EQ(Seen::Swaps(), 1) << c.name << ": the same frame again";
        EXPECT_EQ(Seen::Draws(), 0) << c.name << ": nothing drawn";

        if (c.between)
            c.between(*this);
        Frame(recorder, changed, c.repaint);
        EXPECT_EQ(Seen::Swaps(), c.presents ? 2 : 1) << c.name;
        if (c.presents) {
            EXPECT_EQ(Seen::Picture(), after) << c.name << ": the picture of the changed calls";
        }
        // A frame that writes its texture each time presents each time; any other settles.
        changed.rewrite = false;
        Frame(recorder, changed);
        const int settled = Seen::Swaps();
        Frame(recorder, changed);
        EXPECT_EQ(Seen::Swaps(), settled) << c.name << ": settled again";
        EXPECT_EQ(recorder.Presented() + recorder.Skipped(), 5u) << c.name;
    }
}

// A call whose result the caller needs now runs after what was held before it, and the rest
// of the frame follows in order; the frame presents.
TEST_F(FrameRecorderTest, HeldCallsRunInTheirOrderAroundACallThatCannotWait)
{
    GL().Enable = [](GLenum cap) {
        Seen::Log().push_back("enable");
        Seen::Next().Enable(cap);
    };
    GL().Clear = [](GLbitfield mask) {
        Seen::Log().push_back("clear");
        Seen::Next().Clear(mask);
    };
    GL().GetError = [] {
        Seen::Log().push_back("error");
        return Seen::Next().GetError();
    };
    GL().Disable = [](GLenum cap) {
        Seen::Log().push_back("disable");
        Seen::Next().Disable(cap);
    };
    KS_FrameRecorder recorder;
    for (int frame = 0; frame < 2; ++frame) {
        Seen::Log().clear();
        Seen::Swaps() = 0;
        recorder.Begin(false);
        GL().Enable(GL_BLEND);
        GL().Clear(GL_COLOR_BUFFER_BIT);
        EXPECT_TRUE(Seen::Log().empty()) << "held";
        GL().GetError();
        EXPECT_EQ(Seen::Log(), (std::vector<std::string>{"enable", "clear", "error"}));
        GL().Disable(GL_BLEND);
        EXPECT_EQ(Seen::Log().size(), 4u) << "passed at once";
        GL().SwapBuffers(m_View->m_Context->m_DeviceContext);
        recorder.End();
        EXPECT_EQ(Seen::Swaps(), 1) << "frame " << frame << " presents, though it equals the last";
    }
}

TEST_F(FrameRecorderTest, AFrameWithoutASwapRunsWhatItHeldAndTheNextOnePresents)
{
    KS_FrameRecorder recorder;
    Page page;
    Frame(recorder, page);
    ASSERT_EQ(Seen::Swaps(), 1);

    recorder.Begin(false);
    const float magenta[4] = {1, 0, 1, 1};
    BeginFrame(magenta);
    recorder.End();
    EXPECT_TRUE(kstest::NearColour(PixelAt(2, 2).data(), {1, 0, 1, 1})) << "the clear ran";

    Frame(recorder, page);
    EXPECT_EQ(Seen::Swaps(), 2) << "the back buffer changed under the last picture's calls";
    EXPECT_EQ(Seen::Picture(), Reference(page));
}

// Begin puts its entries into GL() and End puts back what was there, a test's probes included.
TEST_F(FrameRecorderTest, EndPutsTheTableBack)
{
    const KSS_GLTable before = GL();
    KS_FrameRecorder recorder;
    recorder.Begin(false);
    EXPECT_NE(GL().Clear, before.Clear);
    recorder.End();
    EXPECT_EQ(GL().Clear, before.Clear);
    EXPECT_EQ(GL().SwapBuffers, before.SwapBuffers);
    recorder.End();
    EXPECT_EQ(GL().SwapBuffers, before.SwapBuffers) << "a second End changes nothing";
}

}  // namespace
