// The shader list and its programs: building, precision words, the attribute and uniform
// tables, the upload rule of each uniform type, and program switches.
#include "renderer/BuiltInShaders.h"

#include "support/PipelineTest.h"
#include "support/GLCallCounter.h"
#include "support/LogCapture.h"

#include <string>
#include <vector>

using kstest::GLCall;
using kstest::GLCallCounter;
using kstest::LogCapture;
using namespace ks::renderer;

namespace {

// Every test program is built on this vertex stage: one position attribute and the two matrix
// uniforms.
const char kVertex[] = R"(
attribute vec3 Position;
uniform mat4 Projection;
uniform mat4 Modelview;
void main() { gl_Position = Projection * Modelview * vec4(Position, 1.0); }
)";

// One uniform upload as the fake entry points saw it.
struct Upload {
    std::string call;
    GLint location;
    GLsizei count;
    GLboolean transpose;
    // Array and matrix uploads record only their first float; 4f records all four components.
    std::vector<float> values;
};
// The lambdas capture nothing, so they record through this function-local static. It persists
// across tests, so callers clear it first.
std::vector<Upload>& Uploads()
{
    static std::vector<Upload> uploads;
    return uploads;
}

// Replaces the uniform entry points of the given table with recorders. Integer values are stored
// as floats so that every upload can be compared alike.
void FakeUniformCalls(KSS_GLTable& t)
{
    t.Uniform1i = [](GLint l, GLint v) { Uploads().push_back({"1i", l, 1, 0, {float(v)}}); };
    t.Uniform1f = [](GLint l, GLfloat v) { Uploads().push_back({"1f", l, 1, 0, {v}}); };
    t.Uniform4f = [](GLint l, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
        Uploads().push_back({"4f", l, 1, 0, {x, y, z, w}});
    };
    t.Uniform4fv = [](GLint l, GLsizei n, const GLfloat* v) { Uploads().push_back({"4fv", l, n, 0, {v[0]}}); };
    t.Uniform1iv = [](GLint l, GLsizei n, const GLint* v) { Uploads().push_back({"1iv", l, n, 0, {float(v[0])}}); };
    t.Uniform1fv = [](GLint l, GLsizei n, const GLfloat* v) { Uploads().push_back({"1fv", l, n, 0, {v[0]}}); };
    t.UniformMatrix4fv = [](GLint l, GLsizei n, GLboolean tr, const GLfloat* v) {
        Uploads().push_back({"m4", l, n, tr, {v[0]}});
    };
}

}  // namespace

// StripPrecision removes lowp, mediump and highp each with its following space, repeated words
// included. A word joined to other letters is kept.
TEST(ShaderSources, PrecisionWordsAreRemovedInOrder)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"varying lowp vec4 c; uniform highp float s; mediump vec2 t;", "varying vec4 c; uniform float s; vec2 t;"},
        {"lowp lowp float x;", "float x;"},
        {"highp float", "float"},
        {"lowpfloat mediumpx", "lowpfloat mediumpx"},  // only the word with its space
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripPrecision(c.in), c.out) << c.in;
}

TEST(ShaderSources, TheBuiltInsInTheirOrder)
{
    const char* names[] = {"DefaultUI", "VertexPT", "NoTexture", "Interpolate", "MaskAlphaUI",
                           "MaskOverlayUI", "GrayUI", "Live2D", "Live2DGray", "Live2DInterpolate",
                           "Live2DADD", "Blur", "Dilation", "Erosion", "Gaussblur", "Gaussblurmask",
                           "Mosaic", "MosaicAdd", "bokeh", "radialblur", "dreamvision", "shockwave",
                           "lines", "points", "DefaultText"};
    // The list must cover every built-in, so the count is checked before the loop indexes both
    // arrays by i.
    ASSERT_EQ(sizeof(names) / sizeof(names[0]), static_cast<size_t>(kBuiltInProgramCount));
    for (int i = 0; i < kBuiltInProgramCount; ++i) {
        EXPECT_STREQ(kBuiltInPrograms[i].m_Name, names[i]);
        // Fragment stages carry their precision words; vertex stages have none.
        const std::string vertex = kBuiltInPrograms[i].m_Vertex, fragment = kBuiltInPrograms[i].m_Fragment;
        // Every built-in fragment stage contains "lowp ", while no vertex stage contains "lowp "
        // or "highp ".
        EXPECT_NE(fragment.find("lowp "), std::string::npos) << names[i];
        EXPECT_EQ(vertex.find("lowp "), std::string::npos) << names[i];
        EXPECT_EQ(vertex.find("highp "), std::string::npos) << names[i];
    }
}

// UploadUniforms walks the entries in slot order and issues one call for each entry with a type, a
// location and, where it needs one, a pointer.
TEST(UniformUpload, EachTypeByItsRule)
{
    // Only the fakes read these arrays, and they read at most the first four floats.
    float vec[8] = {0.5f, 0.25f, 0.125f, 1.0f, 9, 9, 9, 9};
    int32_t ints[2] = {7, 8};
    KSS_UniformTable table = {};
    // Sets an entry's type, location and extra and returns it so that the value can be set next.
    // For samplers the extra is the unit that gets uploaded; for arrays it is the count.
    auto set = [&](int slot, int32_t type, int32_t location, int32_t extra) -> KSS_Uniform& {
        KSS_Uniform& u = table.m_Entries[slot];
        u.m_Type = type;
        u.m_Location = location;
        u.m_Extra = extra;
        return u;
    };
    set(1, UNIFORM_SAMPLER, 10, 1).m_Value.m_Int = 55;  // the unit goes up, not the name
    set(2, UNIFORM_VEC4, 11, 0).m_Value.m_Pointer = vec;
    set(3, UNIFORM_VEC4_ARRAY, 12, 2).m_Value.m_Pointer = vec;
    set(4, UNIFORM_INT, 13, 0).m_Value.m_Int = -3;
    set(5, UNIFORM_INT_ARRAY, 14, 2).m_Value.m_Pointer = ints;
    set(6, UNIFORM_FLOAT, 15, 0).m_Value.m_Float = 2.5f;
    set(7, UNIFORM_FLOAT_ARRAY, 16, 3).m_Value.m_Pointer = vec;
    set(8, UNIFORM_MAT4, 17, 0).m_Value.m_Pointer = vec;
    set(9, UNIFORM_MAT4_ARRAY, 18, 2).m_Value.m_Pointer = vec;
    set(10, UNIFORM_MAT4_T, 19, 0).m_Value.m_Pointer = vec;
    set(11, UNIFORM_MAT4_T_ARRAY, 20, 4).m_Value.m_Pointer = vec;
    // Skipped: no type, no location, a vec4 or matrix without a pointer.
    set(12, UNIFORM_NONE, 21, 0).m_Value.m_Pointer = vec;
    set(13, UNIFORM_VEC4, -1, 0).m_Value.m_Pointer = vec;
    set(14, UNIFORM_VEC4, 22, 0).m_Value.m_Pointer = nullptr;
    set(15, UNIFORM_MAT4, 23, 0).m_Value.m_Pointer = nullptr;

    // The record is static, so uploads from earlier tests are cleared first.
    Uploads().clear();
    {
        GLCallCounter calls;
        // The fakes are installed into the table that Outer() returns, and RealGL() is put back
        // before the counter's scope ends.
        FakeUniformCalls(GLCallCounter::Outer());
        UploadUniforms(table);
        GLCallCounter::Outer() = RealGL();
    }
    // Slots 1 to 11 in order. The sampler sends its unit 1 rather than 55, a plain VEC4 goes
    // through 4f, array counts come from the extra, and the _T matrix types set transpose to 1.
    const struct {
        const char* call;
        GLint location;
        GLsizei count;
        GLboolean transpose;
        float first;
    } expected[] = {
        {"1i", 10, 1, 0, 1},    {"4f", 11, 1, 0, 0.5f},   {"4fv", 12, 2, 0, 0.5f}, {"1i", 13, 1, 0, -3},
        {"1iv", 14, 2, 0, 7},   {"1f", 15, 1, 0, 2.5f},   {"1fv", 16, 3, 0, 0.5f}, {"m4", 17, 1, 0, 0.5f},
        {"m4", 18, 2, 0, 0.5f}, {"m4", 19, 1, 1, 0.5f},   {"m4", 20, 4, 1, 0.5f},
    };
    // Exactly 11 uploads: slots 12 to 15 and the zeroed slots produce none.
    ASSERT_EQ(Uploads().size(), sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < Uploads().size(); ++i) {
        const Upload& u = Uploads()[i];
        EXPECT_EQ(u.call, expected[i].call) << i;
        EXPECT_EQ(u.location, expected[i].location) << i;
        EXPECT_EQ(u.count, expected[i].count) << i;
        EXPECT_EQ(u.transpose, expected[i].transpose) << i;
        EXPECT_EQ(u.values[0], expected[i].first) << i;
    }
    // The 4f upload carries the first four floats of the pointed-to array.
    EXPECT_EQ(Uploads()[1].values, std::vector<float>({0.5f, 0.25f, 0.125f, 1.0f}));
}

class Shaders : public kstest::PipelineTest {
protected:
    void TearDown() override
    {
        // Test programs go; the built-ins stay.
        KShaderList* list = m_System->GetShaderList();
        for (auto it = list->m_Programs.begin(); it != list->m_Programs.end();) {
            // rfind with position 0 matches only at the start, which makes it a prefix test for
            // "Test".
            if (it->first.rfind("Test", 0) == 0) {
                // The current pointer is cleared before the program is deleted so it never points
                // at freed memory.
                if (list->m_Current == it->second)
                    list->ForgetCurrent();
                // erase returns the next iterator, so the loop advances only in the branch that
                // does not erase.
                delete it->second;
                it = list->m_Programs.erase(it);
            } else {
                ++it;
            }
        }
    }
};

// A reload rebuilds all 25 built-ins. The log must show no error and one success line per program,
// ending with DefaultText.
TEST_F(Shaders, AllBuiltInsCompileAndLink)
{
    LogCapture log;
    ASSERT_TRUE(m_System->ReloadShaderList());
    const std::string lines = log.Take();
    EXPECT_EQ(lines.find("Err"), std::string::npos) << lines;
    size_t ok = 0;
    // Searching from at + 1 counts each occurrence once.
    for (size_t at = lines.find("Create Shader Ok"); at != std::string::npos; at = lines.find("Create Shader Ok", at + 1))
        ++ok;
    EXPECT_EQ(ok, 25u) << lines;
    EXPECT_NE(lines.find("[ks::renderer::KShaderList::InsertShader] Create Shader Ok ---------------------- name : DefaultText\n"),
              std::string::npos);
}

TEST_F(Shaders, ANameIsInsertedOnce)
{
    KShaderList* list = m_System->GetShaderList();
    KShader_GL* first = list->Find("DefaultUI");
    GLCallCounter calls;
    // A name that already exists is refused before any GL call, and the existing program stays
    // registered.
    EXPECT_FALSE(list->InsertShader("DefaultUI", kVertex, "void main() { gl_FragColor = vec4(1.0); }"));
    EXPECT_EQ(calls.Total(), 0);
    EXPECT_EQ(list->Find("DefaultUI"), first);
}

TEST_F(Shaders, PrecisionWordsCompileOnDesktopGL)
{
    KShaderList* list = m_System->GetShaderList();
    const char fragment[] = "uniform highp float FType1;\nvoid main() { mediump float x = FType1; gl_FragColor = vec4(x); }\n";
    ASSERT_TRUE(list->InsertShader("TestPrecision", kVertex, fragment));
    // The stored fragment source keeps its precision words, even though they compile on desktop GL
    // here.
    EXPECT_EQ(list->Find("TestPrecision")->m_FragmentSource, fragment) << "kept as given";
    EXPECT_EQ(list->Find("TestPrecision")->m_Uniforms->m_Entries[SLOT_FTYPE1].m_Type, UNIFORM_FLOAT);
}

TEST_F(Shaders, CompileAndLinkErrorsAreLoggedAndLeaveNoProgram)
{
    KShaderList* list = m_System->GetShaderList();
    {
        LogCapture log;
        EXPECT_FALSE(list->InsertShader("TestBroken", kVertex, "void main() { gl_FragColor = nonsense; }"));
        const std::string lines = log.Take();
        // A compile failure logs BuildShader's error first and then InsertShader's failure line
        // naming the program.
        EXPECT_EQ(lines.rfind("[ks::renderer::KShader_GL::BuildShader] # Shader Error : ", 0), 0u) << lines;
        EXPECT_NE(lines.find("[ks::renderer::KShaderList::InsertShader] # Create Shader Err ---------------------- name : TestBroken\n"),
                  std::string::npos)
            << lines;
    }
    {
        // Both stages compile; the fragment stage reads a varying the vertex stage never writes.
        LogCapture log;
        EXPECT_FALSE(list->InsertShader("TestUnlinked", kVertex,
                                        "varying vec4 missing;\nvoid main() { gl_FragColor = missing; }"));
        const std::string lines = log.Take();
        // A link failure is reported by Create as a program error.
        EXPECT_EQ(lines.rfind("[ks::renderer::KShader_GL::Create] [::] Program Error: \n ", 0), 0u) << lines;
    }
    // Neither failed insert leaves an entry, and UseShader on a missing name fails and clears the
    // current program.
    EXPECT_EQ(list->Find("TestBroken"), nullptr);
    EXPECT_EQ(list->Find("TestUnlinked"), nullptr);
    EXPECT_FALSE(list->UseShader("TestBroken"));
    EXPECT_EQ(list->m_Current, nullptr);

    // A missing source fails at once; a second Create on one program fails.
    KShader_GL program;
    GLCallCounter calls;
    // A null source on either stage fails before any GL call.
    EXPECT_FALSE(program.Create(nullptr, "x"));
    EXPECT_FALSE(program.Create(kVertex, nullptr));
    EXPECT_EQ(calls.Total(), 0);
    ASSERT_TRUE(program.Create(kVertex, "void main() { gl_FragColor = vec4(1.0); }"));
    // A program that was already created refuses a second Create.
    EXPECT_FALSE(program.Create(kVertex, "void main() { gl_FragColor = vec4(1.0); }"));
}

TEST_F(Shaders, UseShaderSwitchesOnlyOnAChange)
{
    KShaderList* list = m_System->GetShaderList();
    // Forgetting the current program first ensures the first UseShader must issue UseProgram.
    list->ForgetCurrent();
    GLCallCounter calls;
    EXPECT_TRUE(list->UseShader("NoTexture"));
    // The same name again issues nothing, so UseProgram is counted once.
    EXPECT_TRUE(list->UseShader("NoTexture"));
    EXPECT_EQ(calls[GLCall::UseProgram], 1);
    GLint bound = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), list->Find("NoTexture")->m_Program);

    // An unknown name leaves no program current and the GL binding as it was; draws then
    // draw nothing.
    EXPECT_FALSE(list->UseShader("Unknown"));
    // An unknown name clears m_Current without issuing UseProgram, so the GL binding stays as it
    // was.
    EXPECT_EQ(list->m_Current, nullptr);
    EXPECT_EQ(calls[GLCall::UseProgram], 1);
    const Quad q = MakeQuad(0, 0, 4, 4);
    KS_WinGL::GL_DrawColorRect(0, 0, 4, 4, q.colours);  // selects "NoTexture" again
    calls.Clear();
    list->UseShader("Unknown");
    m_System->DrawTriangles(q.positions, nullptr, nullptr, 6, nullptr);
    // With no current program, DrawTriangles issues no draw.
    EXPECT_EQ(calls[GLCall::DrawArrays], 0);

    // A frame start forgets the current program: the next switch is issued again.
    KS_WinGL::GL_BeginFrame();
    list->UseShader("NoTexture");
    list->UseShader("DefaultUI");
    // The second frame start forgets DefaultUI, so selecting it again issues UseProgram once more.
    KS_WinGL::GL_BeginFrame();
    calls.Clear();
    list->UseShader("DefaultUI");
    EXPECT_EQ(calls[GLCall::UseProgram], 1);
}

// The DefaultText program packs its attributes into stream 0: position (3 floats) at offset 0,
// diffuse (4) at 12, specular (4) at 28 and the first texture coordinate (2) at 44.
TEST_F(Shaders, AttributeTablesPackTheAttributesFound)
{
    KSS_AttributeTable& text = *m_System->GetShaderList()->Find("DefaultText")->m_Attributes;
    const struct {
        int attribute;
        uint8_t type, usage;
        uint16_t offset;
    } present[] = {
        {ATTR_POSITION, KSS_VertexElement::FLOAT3, KSS_VertexElement::POSITION, 0},
        {ATTR_DIFFUSE, KSS_VertexElement::FLOAT4, KSS_VertexElement::COLOUR, 12},
        {ATTR_SPECULAR, KSS_VertexElement::FLOAT4, KSS_VertexElement::COLOUR, 28},
        {ATTR_TEX1, KSS_VertexElement::FLOAT2, KSS_VertexElement::TEXCOORD, 44},
    };
    for (const auto& p : present) {
        EXPECT_GE(text.m_Locations[p.attribute], 0) << p.attribute;
        EXPECT_EQ(text.m_Elements[p.attribute].m_Stream, 0) << p.attribute;
        EXPECT_EQ(text.m_Elements[p.attribute].m_Type, p.type) << p.attribute;
        EXPECT_EQ(text.m_Elements[p.attribute].m_Usage, p.usage) << p.attribute;
        EXPECT_EQ(text.m_Elements[p.attribute].m_Offset, p.offset) << p.attribute;
    }
    // 44 + 2 * 4 = 52 bytes per vertex, from the four attributes found.
    EXPECT_EQ(text.m_VertexSize, 52);
    EXPECT_EQ(text.m_Count, 4);
    EXPECT_EQ(text.Components(ATTR_SPECULAR), 4);
    // An absent attribute has location -1, no stream, type NONE and 0 components.
    for (int absent : {int(ATTR_NORMAL), int(ATTR_TEX2), 11, 29}) {
        EXPECT_EQ(text.m_Locations[absent], -1) << absent;
        EXPECT_EQ(text.m_Elements[absent].m_Stream, KSS_VertexElement::kNoStream) << absent;
        EXPECT_EQ(text.m_Elements[absent].m_Type, KSS_VertexElement::NONE) << absent;
        EXPECT_EQ(text.Components(absent), 0) << absent;
    }

    // The mask coordinate is the second set.
    KSS_AttributeTable& masked = *m_System->GetShaderList()->Find("MaskAlphaUI")->m_Attributes;
    // The mask coordinate is TEX2, with usage index 1, next to TEX1's 0.
    EXPECT_GE(masked.m_Locations[ATTR_TEX2], 0);
    EXPECT_EQ(masked.m_Elements[ATTR_TEX2].m_UsageIndex, 1);
    EXPECT_EQ(masked.m_Elements[ATTR_TEX1].m_UsageIndex, 0);
}

TEST_F(Shaders, UniformTablesTypeWhatTheProgramHas)
{
    KShaderList* list = m_System->GetShaderList();
    // Names are filled for every slot, but the type comes only from what the program declares.
    // MaskAlphaUI has no Color2, Type1 or ModelSubMT, and its second sampler's extra is unit 1.
    const KSS_UniformTable& masked = *list->Find("MaskAlphaUI")->m_Uniforms;
    const struct {
        int slot;
        const char* name;
        int32_t type;
        int32_t extra;
    } rows[] = {
        {SLOT_PROJECTION, "Projection", UNIFORM_MAT4, 0}, {SLOT_MODELVIEW, "Modelview", UNIFORM_MAT4, 0},
        {SLOT_TEXTURE1, "Texture1", UNIFORM_SAMPLER, 0},  {SLOT_TEXTURE2, "Texture2", UNIFORM_SAMPLER, 1},
        {SLOT_COLOR, "Color", UNIFORM_VEC4, 0},           {SLOT_COLOR2, "Color2", UNIFORM_NONE, 0},
        {SLOT_TYPE1, "Type1", UNIFORM_NONE, 0},           {SLOT_MODELSUBMT, "ModelSubMT", UNIFORM_NONE, 0},
    };
    for (const auto& r : rows) {
        EXPECT_STREQ(masked.m_Entries[r.slot].m_Name, r.name);
        EXPECT_EQ(masked.m_Entries[r.slot].m_Type, r.type) << r.name;
        EXPECT_EQ(masked.m_Entries[r.slot].m_Extra, r.extra) << r.name;
    }
    // Slot 0 is left untyped.
    EXPECT_EQ(masked.m_Entries[0].m_Type, UNIFORM_NONE);

    // Filter programs type Type1 as an integer and ScreenW and FType1 as floats.
    const KSS_UniformTable& filter = *list->Find("MosaicAdd")->m_Uniforms;
    EXPECT_EQ(filter.m_Entries[SLOT_TYPE1].m_Type, UNIFORM_INT);
    EXPECT_EQ(filter.m_Entries[SLOT_SCREENW].m_Type, UNIFORM_FLOAT);
    EXPECT_EQ(filter.m_Entries[SLOT_FTYPE1].m_Type, UNIFORM_FLOAT);
    EXPECT_EQ(list->Find("shockwave")->m_Uniforms->m_Entries[SLOT_VECTORDATA1].m_Type, UNIFORM_VEC4);
}

TEST_F(Shaders, AProgramWithoutColorIsNeverSentOne)
{
    // The text program reads its colours from the vertices.
    KShaderList* list = m_System->GetShaderList();
    KShader_GL* text = list->Find("DefaultText");
    EXPECT_EQ(text->m_Uniforms->m_Entries[SLOT_COLOR].m_Type, UNIFORM_NONE);
    list->UseShader("DefaultText");
    const Quad q = MakeQuad(0, 0, 4, 4);
    GLCallCounter calls;
    // DefaultText takes its colours from the two colour arrays per vertex, so the draw issues no
    // Uniform4f for Color.
    m_System->DrawTrianglesEx(q.positions, q.colours, q.colours, q.uvs, 6);
    EXPECT_EQ(calls[GLCall::DrawArrays], 1);
    EXPECT_EQ(calls[GLCall::Uniform4f], 0);
}
