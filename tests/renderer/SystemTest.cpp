// The renderer system: matrix stacks and their products, the orthographic projection, the
// uniform slots the draws fill, and the buffer cache by size class.
#include "renderer/KSS_VertexBufferCache.h"

#include "support/PipelineTest.h"
#include "support/GLCallCounter.h"
#include "support/MatrixTools.h"

#include <array>

using kstest::GLCall;
using kstest::GLCallCounter;
using ks::math::KSS_Matrix4;
using kstest::Scale;
using kstest::Transform;
using kstest::Translation;
using namespace ks::renderer;


// Drives one KSS_MatrixStacks directly, with no GL context, and reads each product by passing a
// point through Transform. m_Products[0] holds the modelview product and m_Products[1] the
// projection product, and each is kept in step with its list after every call.
TEST(MatrixStacks, ProductsApplyTheTopMatrixFirst)
{
    KSS_MatrixStacks stacks;
    // A newly made stack object starts in modelview mode, so the calls that follow go to list 0.
    EXPECT_EQ(stacks.m_Mode, KSS_MatrixStacks::MODELVIEW);
    stacks.Reset();
    stacks.Load(Scale(2));
    stacks.Push();
    // The Load went onto the list and the Push added a second entry above it, so the list holds
    // two matrices.
    EXPECT_EQ(stacks.List().size(), 2u);
    // Push adds an identity: the product is unchanged.
    std::array<float, 4> p;
    // With the pushed identity on top, the product is just Scale(2), so the point (1,1,0) comes
    // out with x = 2.
    p = Transform(stacks.m_Products[0], 1, 1, 0);
    EXPECT_FLOAT_EQ(p[0], 2);

    // Load after a push replaces only the pushed identity; the scale below still counts.
    stacks.Load(Translation(10, 0, 0));
    // The product is Scale(2) times Translation(10,0,0). The point (1,1,0) is first moved to
    // (11,1,0) and then scaled to (22,2,0).
    p = Transform(stacks.m_Products[0], 1, 1, 0);
    EXPECT_FLOAT_EQ(p[0], 22) << "translate first, then scale";
    EXPECT_FLOAT_EQ(p[1], 2);

    // Mult puts its matrix before the top one: scale by 3, then translate, then scale by 2.
    stacks.Mult(Scale(3));
    // The top entry is now Translation times Scale(3). The point (1,1,0) becomes (3,3,0), then
    // (13,3,0), then (26,6,0) after the scale below it.
    p = Transform(stacks.m_Products[0], 1, 1, 0);
    EXPECT_FLOAT_EQ(p[0], 26);

    // Pop removes the whole top entry, the translation together with the scale multiplied into it.
    // Only Scale(2) is left, so x is 1 × 2 = 2 again.
    stacks.Pop();
    p = Transform(stacks.m_Products[0], 1, 1, 0);
    EXPECT_FLOAT_EQ(p[0], 2);
    // The second Pop empties the list, and the product is recomputed as the identity.
    stacks.Pop();
    EXPECT_TRUE(stacks.List().empty());
    p = Transform(stacks.m_Products[0], 5, 0, 0);
    EXPECT_FLOAT_EQ(p[0], 5) << "an empty list's product is the identity";
    stacks.Pop();  // nothing on an empty list
    EXPECT_TRUE(stacks.List().empty());

    // On an empty list Load and Mult push their matrix.
    stacks.Mult(Translation(1, 0, 0));
    // The list holds one entry, so Mult pushed its matrix onto the empty list instead of doing
    // nothing.
    EXPECT_EQ(stacks.List().size(), 1u);
    stacks.Pop();
    // Load on the list emptied just above also pushes, and it leaves Translation(1,0,0) as the
    // only modelview entry.
    stacks.Load(Translation(1, 0, 0));
    EXPECT_EQ(stacks.List().size(), 1u);

    // The lists are separate; ResetAll empties both.
    stacks.m_Mode = KSS_MatrixStacks::PROJECTION;
    stacks.Load(Scale(4));
    p = Transform(stacks.m_Products[1], 1, 0, 0);
    EXPECT_FLOAT_EQ(p[0], 4);
    // The modelview product is still Translation(1,0,0) from before, so the point (1,0,0) moves to
    // x = 2. The projection Load did not touch it.
    p = Transform(stacks.m_Products[0], 1, 0, 0);
    EXPECT_FLOAT_EQ(p[0], 2);
    // ResetAll clears both lists and puts the mode back to modelview. The projection product
    // becomes the identity, so x stays 1.
    stacks.ResetAll();
    EXPECT_EQ(stacks.m_Mode, KSS_MatrixStacks::MODELVIEW);
    EXPECT_TRUE(stacks.m_Lists[0].empty() && stacks.m_Lists[1].empty());
    p = Transform(stacks.m_Products[1], 1, 0, 0);
    EXPECT_FLOAT_EQ(p[0], 1);
}

// SlotOf picks a size class of 256 vertices, count / 256, kept within 0 to 19.
TEST(BufferCache, SizeClassesOf256Vertices)
{
    const struct {
        int32_t count, slot;
    } cases[] = {{0, 0}, {255, 0}, {256, 1}, {511, 1}, {512, 2}, {4863, 18}, {4864, 19}, {10000, 19}, {-5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(KSS_VertexBufferCache::SlotOf(c.count), c.slot) << c.count;
}

// Each case gets a set-up renderer system through the fixture's m_System.
class RendererSystem : public kstest::PipelineTest {};

TEST_F(RendererSystem, OrthoMapsTheScreenCornersToClipSpace)
{
    // The x range runs from 0 to 800. y is given bottom 480 and top 0, so screen rows grow
    // downward. The z range runs from -10000 to 10000.
    m_System->SetOrtho(0, 800, 480, 0, -10000, 10000);
    const KSS_Matrix4& ortho = m_System->GetShaderList()->m_MatrixStacks->m_Products[KSystem::PROJECTION];
    const struct {
        float x, y, z;
        float cx, cy, cz;
    } cases[] = {
        {0, 0, 0, -1, 1, 0}, {800, 480, 0, 1, -1, 0}, {400, 240, 0, 0, 0, 0}, {800, 0, 5000, 1, 1, -0.5f},
    };
    for (const auto& c : cases) {
        std::array<float, 4> p;
        p = Transform(ortho, c.x, c.y, c.z);
        EXPECT_NEAR(p[0], c.cx, 1e-6) << c.x << "," << c.y;
        EXPECT_NEAR(p[1], c.cy, 1e-6) << c.x << "," << c.y;
        EXPECT_NEAR(p[2], c.cz, 1e-6) << c.z;
        EXPECT_FLOAT_EQ(p[3], 1);
    }
    // SetOrtho leaves exactly one matrix on the projection list.
    EXPECT_EQ(m_System->GetShaderList()->m_MatrixStacks->m_Lists[KSystem::PROJECTION].size(), 1u);
}

// Matrix calls must point the current program's matrix uniform slots at the stacks' product
// storage, so that the next draw uploads the current values.
TEST_F(RendererSystem, StackChangesPointTheCurrentProgramsSlots)
{
    KShaderList* list = m_System->GetShaderList();
    ASSERT_TRUE(list->UseShader("DefaultUI"));
    KShader_GL* program = m_System->CurrentProgram();
    KSS_MatrixStacks* stacks = list->m_MatrixStacks;
    // Both slots are cleared, so each check shows which call set which slot.
    program->Uniform(SLOT_MODELVIEW).m_Value.m_Pointer = nullptr;
    program->Uniform(SLOT_PROJECTION).m_Value.m_Pointer = nullptr;

    m_System->SetMatrixMode(KSystem::MODELVIEW);
    m_System->PushMatrix();
    // A modelview push sets only the modelview slot. The projection slot stays null.
    EXPECT_EQ(program->Uniform(SLOT_MODELVIEW).m_Value.m_Pointer, stacks->m_Products[0].m);
    EXPECT_EQ(program->Uniform(SLOT_PROJECTION).m_Value.m_Pointer, nullptr);
    m_System->PopMatrix();

    // SetOrtho sets the projection slot and leaves the stacks in projection mode.
    m_System->SetOrtho(0, 10, 10, 0, -1, 1);
    EXPECT_EQ(program->Uniform(SLOT_PROJECTION).m_Value.m_Pointer, stacks->m_Products[1].m);
    EXPECT_EQ(stacks->m_Mode, KSystem::PROJECTION);

    // A program made current later gets both slots from the next draw, which leaves the
    // stack mode at modelview.
    ASSERT_TRUE(list->UseShader("NoTexture"));
    KShader_GL* other = m_System->CurrentProgram();
    other->Uniform(SLOT_MODELVIEW).m_Value.m_Pointer = nullptr;
    other->Uniform(SLOT_PROJECTION).m_Value.m_Pointer = nullptr;
    const float positions[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    // Four vertices of three floats each, with a null second array.
    m_System->DrawColorStrip(positions, nullptr);
    EXPECT_EQ(other->Uniform(SLOT_MODELVIEW).m_Value.m_Pointer, stacks->m_Products[0].m);
    EXPECT_EQ(other->Uniform(SLOT_PROJECTION).m_Value.m_Pointer, stacks->m_Products[1].m);
    EXPECT_EQ(stacks->m_Mode, KSystem::MODELVIEW);
}

// The modelview matrix is read from the current program's slot when that slot is set, and
// otherwise from the stacks. A null output gives false.
TEST_F(RendererSystem, ModelviewIsReadFromTheSlotOrTheStacks)
{
    KShaderList* list = m_System->GetShaderList();
    m_System->SetMatrixMode(KSystem::MODELVIEW);
    m_System->LoadMatrix(Translation(3, 4, 5));
    KSS_Matrix4 read;
    ASSERT_TRUE(m_System->GetModelviewMatrix(&read));
    // The translation x sits at element 12 of the 16-float matrix.
    EXPECT_EQ(read.m[12], 3);

    // From the current program's slot when it is set, even when it differs from the stacks.
    KSS_Matrix4 other = Translation(7, 0, 0);
    list->UseShader("DefaultUI");
    // The slot is pointed at a local matrix that differs from the stacks, to show which source is
    // read.
    m_System->CurrentProgram()->Uniform(SLOT_MODELVIEW).m_Value.m_Pointer = other.m;
    ASSERT_TRUE(m_System->GetModelviewMatrix(&read));
    EXPECT_EQ(read.m[12], 7);
    // With the slot cleared and no current program, the read falls back to the stack product,
    // translation 3.
    m_System->CurrentProgram()->Uniform(SLOT_MODELVIEW).m_Value.m_Pointer = nullptr;
    list->ForgetCurrent();
    ASSERT_TRUE(m_System->GetModelviewMatrix(&read));
    EXPECT_EQ(read.m[12], 3);
    EXPECT_FALSE(m_System->GetModelviewMatrix(nullptr));
}

// After a reload, every program whose colour slots are vec4 uniforms must point them at the
// system's own m_Colour and m_Colour2 arrays. Slots of any other type are not checked.
TEST_F(RendererSystem, EveryProgramReadsTheSystemColoursFromItsTableOn)
{
    // Not only after a colour reset: a program made current later must draw in the colour.
    ASSERT_TRUE(m_System->ReloadShaderList());
    for (auto& entry : m_System->GetShaderList()->m_Programs) {
        KSS_UniformTable& table = *entry.second->m_Uniforms;
        if (table.m_Entries[SLOT_COLOR].m_Type == UNIFORM_VEC4) {
            EXPECT_EQ(table.m_Entries[SLOT_COLOR].m_Value.m_Pointer, m_System->m_Colour) << entry.first;
        }
        if (table.m_Entries[SLOT_COLOR2].m_Type == UNIFORM_VEC4) {
            EXPECT_EQ(table.m_Entries[SLOT_COLOR2].m_Value.m_Pointer, m_System->m_Colour2) << entry.first;
        }
    }
}

// A set's capacity is (count / 256 + 1) × 256 vertices. For 256 vertices that gives 512, and for
// 10000 vertices it gives 40 × 256 = 10240.
TEST_F(RendererSystem, BufferSetsBySizeClassGrowInWholeSteps)
{
    m_System->GetShaderList()->UseShader("NoTexture");
    KSS_VertexBufferCache* cache = m_System->m_BufferCache;
    ASSERT_NE(cache, nullptr);
    // Enough zeroed positions for the largest draw below, 10000 vertices of three floats.
    std::vector<float> positions(10000 * 3, 0.0f);

    m_System->DrawTriangles(positions.data(), nullptr, nullptr, 255, nullptr);
    m_System->DrawTriangles(positions.data(), nullptr, nullptr, 256, nullptr);
    ASSERT_NE(cache->m_Sets[0], nullptr);
    ASSERT_NE(cache->m_Sets[1], nullptr);
    // Size classes 0 and 1 get separate sets with different GL buffers.
    EXPECT_NE(cache->m_Sets[0]->m_Buffers[STREAM_POSITION], cache->m_Sets[1]->m_Buffers[STREAM_POSITION]);
    EXPECT_GE(cache->m_Sets[0]->m_Capacity, 256);
    EXPECT_EQ(cache->m_Sets[1]->m_Capacity, 512);
    EXPECT_TRUE(cache->m_Sets[0]->m_Separate);

    m_System->DrawTriangles(positions.data(), nullptr, nullptr, 10000, nullptr);
    ASSERT_NE(cache->m_Sets[19], nullptr);
    EXPECT_EQ(cache->m_Sets[19]->m_Capacity, 10240);
    const uint32_t buffer = cache->m_Sets[19]->m_Buffers[STREAM_POSITION];
    // A smaller draw of the same class reuses the set and keeps its capacity.
    m_System->DrawTriangles(positions.data(), nullptr, nullptr, 5000, nullptr);
    EXPECT_EQ(cache->m_Sets[19]->m_Capacity, 10240);
    EXPECT_EQ(cache->m_Sets[19]->m_Buffers[STREAM_POSITION], buffer);
    // The default colour array holds four floats for every vertex of the capacity, and its last
    // element is 1.0.
    EXPECT_EQ(cache->m_Sets[19]->m_DefaultColours.size(), 10240u * 4);
    EXPECT_EQ(cache->m_Sets[19]->m_DefaultColours[10240 * 4 - 1], 1.0f);
}

// InvalidateBuffers deletes every GL buffer the cache made but keeps the sets and their sizes.
// Each lost buffer is made again by the next draw that uses it.
TEST_F(RendererSystem, InvalidatedBuffersAreMadeAgainByTheirNextDraw)
{
    m_System->GetShaderList()->UseShader("NoTexture");
    const float positions[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    const uint16_t indices[3] = {0, 1, 2};
    m_System->DrawColorStrip(positions, nullptr);
    m_System->DrawMesh(positions, nullptr, nullptr, nullptr, indices, 4, 3);
    KSS_VertexBufferCache* cache = m_System->m_BufferCache;
    const int32_t capacity = cache->m_Sets[0]->m_Capacity;

    // Counts the GL buffers that exist: kStreamCount for each set that was made, plus each index
    // buffer whose name is non-zero. The delete count must match this exactly.
    int made = 0;
    for (KSS_VertexBufferSet* set : cache->m_Sets)
        made += set ? kStreamCount : 0;
    for (const KSS_IndexBuffer& buffer : cache->m_Indices)
        made += buffer.m_Buffer != 0;
    GLCallCounter calls;
    m_System->InvalidateBuffers();
    EXPECT_EQ(calls[GLCall::DeleteBuffers], made);
    EXPECT_TRUE(cache->m_Sets[0]->m_Lost);
    EXPECT_TRUE(cache->m_Indices[0].m_Lost);
    // The capacity survives, so the remade buffers are the same size as before.
    EXPECT_EQ(cache->m_Sets[0]->m_Capacity, capacity);
    for (uint32_t buffer : cache->m_Sets[0]->m_Buffers)
        EXPECT_FALSE(glIsBuffer(buffer));

    // The next draw makes the set's buffers (and then the index buffer) before uploading.
    calls.Clear();
    m_System->DrawMesh(positions, nullptr, nullptr, nullptr, indices, 4, 3);
    EXPECT_EQ(calls[GLCall::GenBuffers], 2);
    EXPECT_EQ(calls[GLCall::DeleteBuffers], 0) << "nothing deleted twice";
    EXPECT_FALSE(cache->m_Sets[0]->m_Lost);
    EXPECT_FALSE(cache->m_Indices[0].m_Lost);
    // An indexed draw goes through DrawElements only.
    EXPECT_EQ(calls[GLCall::DrawElements], 1);
    EXPECT_EQ(calls[GLCall::DrawArrays], 0);
    for (uint32_t buffer : {cache->m_Sets[0]->m_Buffers[STREAM_POSITION], cache->m_Indices[0].m_Buffer})
        EXPECT_TRUE(glIsBuffer(buffer));
    GLint element = -1;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
    EXPECT_EQ(element, 0) << "indexed draws unbind the element buffer";
}

// When the name is unknown there is no current program, and the draws below must make no GL call
// at all, not even buffer uploads.
TEST_F(RendererSystem, DrawsWithoutAProgramIssueNothing)
{
    m_System->GetShaderList()->UseShader("Unknown");
    EXPECT_EQ(m_System->CurrentProgram(), nullptr);
    const float positions[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    GLCallCounter calls;
    m_System->DrawColorStrip(positions, nullptr);
    m_System->DrawTriangles(positions, nullptr, nullptr, 3, nullptr);
    m_System->DrawStrip2(positions, nullptr, nullptr);
    EXPECT_EQ(calls.Total(), 0);
}

TEST_F(RendererSystem, EachDrawSendsTheProgramsStreamsAndSwitchesThemOffAgain)
{
    // "DefaultUI" has Position, Diffuse, Tex1 (Tex2 is optimised out): three streams.
    m_System->GetShaderList()->UseShader("DefaultUI");
    KShader_GL* program = m_System->CurrentProgram();
    // Counts the attribute locations that the program actually has, those that are not negative.
    int present = 0;
    for (int32_t location : program->m_Attributes->m_Locations)
        present += location >= 0;
    ASSERT_EQ(present, 3);
    const float positions[18] = {};
    GLCallCounter calls;
    m_System->DrawTriangles(positions, nullptr, nullptr, 6, nullptr);
    // Colours and UVs were passed as null, yet all three streams are uploaded, enabled and
    // disabled once each.
    EXPECT_EQ(calls[GLCall::BufferData], 3);
    EXPECT_EQ(calls[GLCall::EnableVertexAttribArray], 3);
    EXPECT_EQ(calls[GLCall::DisableVertexAttribArray], 3);
    EXPECT_EQ(calls[GLCall::DrawArrays], 1);
    // Uniforms go up with every draw: both matrices, the sampler and the colour.
    EXPECT_EQ(calls[GLCall::UniformMatrix4fv], 2);
    EXPECT_EQ(calls[GLCall::Uniform4f], 1);
    EXPECT_EQ(calls[GLCall::Uniform1i], 1);

    // Without positions the position stream is not sent.
    calls.Clear();
    m_System->DrawTriangles(nullptr, nullptr, nullptr, 6, nullptr);
    // Only the null position stream is skipped, so two uploads remain.
    EXPECT_EQ(calls[GLCall::BufferData], 2);
}

// With null vertex colours, the quad is drawn in the colour set by SetColour. White per-vertex
// colour times (1, 0.5, 0.25, 1) gives that colour unchanged.
TEST_F(RendererSystem, MissingColoursDrawWhiteTimesTheColour)
{
    m_System->GetShaderList()->UseShader("NoTexture");
    const float half[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    m_System->SetColour(half);
    const Quad q = MakeQuad(0, 0, 8, 8);
    m_System->DrawTriangles(q.positions, nullptr, nullptr, 6, nullptr);
    EXPECT_TRUE(kstest::NearColour(PixelAt(4, 4).data(), {1.0, 0.5, 0.25, 1.0}));
    m_System->ResetColour();
    // ResetColour brings the green channel back to 1.
    EXPECT_EQ(m_System->m_Colour[1], 1.0f);
}

// The list holds 25 programs, each linked and with its attribute and uniform tables. A reload
// rebuilds them in the same list object.
TEST_F(RendererSystem, ShaderListsAreMadeAndReloaded)
{
    KShaderList* list = m_System->GetShaderList();
    ASSERT_EQ(list->m_Programs.size(), 25u);
    for (auto& entry : list->m_Programs) {
        EXPECT_NE(entry.second->m_Program, 0u) << entry.first;
        EXPECT_NE(entry.second->m_Attributes, nullptr) << entry.first;
        EXPECT_NE(entry.second->m_Uniforms, nullptr) << entry.first;
    }
    list->UseShader("DefaultUI");
    ASSERT_TRUE(m_System->ReloadShaderList());
    EXPECT_EQ(m_System->GetShaderList(), list) << "the same list";
    // The reload clears the current program, so callers must choose a shader again.
    EXPECT_EQ(list->m_Current, nullptr);
    EXPECT_EQ(list->m_Programs.size(), 25u);
}
