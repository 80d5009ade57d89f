// The renderer system: programs, colours, matrix stacks, buffer cache and the draws.
#include "renderer/KSystem.h"

#include "renderer/KSS_GLTable.h"
#include "renderer/KSS_RenderGlobals.h"
#include "renderer/KSS_VertexBufferCache.h"
#include "renderer/KS_RenderState.h"
#include "renderer/KShaderList.h"
#include "renderer/KShader_GL.h"

#include <cstring>
#include <new>

namespace ks::renderer {

using ks::math::KSS_Matrix4;

namespace {

// ResetColour sets this colour, and ReadColour reports it when the current program's "Color" slot
// is unset.
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Every program operation and draw below first checks that the renderer is in the shader pipeline.
bool ShaderPipeline() { return RenderGlobals().m_RenderMode == KSS_RenderGlobals::kRenderModeShader; }

// Which buffer of a set, and how many floats a vertex, each drawn attribute takes.
struct AttributeStream {
    int32_t m_Attribute;
    int32_t m_Stream;
    int32_t m_Components;
};
// Draw feeds only these six attributes, never "Tex3".."Tex8". The component counts match the
// element types ElementOf gives the same attributes. m_Stream indexes both a set's buffers and
// Draw's given and default arrays.
const AttributeStream kAttributeStreams[] = {
    {ATTR_POSITION, STREAM_POSITION, 3}, {ATTR_NORMAL, STREAM_NORMAL, 3},
    {ATTR_DIFFUSE, STREAM_COLOUR, 4},    {ATTR_SPECULAR, STREAM_COLOUR2, 4},
    {ATTR_TEX1, STREAM_TEX1, 2},         {ATTR_TEX2, STREAM_TEX2, 2},
};

// Deletes any names still held, then fetches kStreamCount fresh ones over them and clears the lost
// mark. Draw calls this again for a set that InvalidateBuffers marked lost.
void GenerateBuffers(KSS_VertexBufferSet& set)
{
    KSS_GLTable& gl = GL();
    for (uint32_t& buffer : set.m_Buffers)
        if (buffer != 0)
            gl.DeleteBuffers(1, &buffer);
    gl.GenBuffers(kStreamCount, set.m_Buffers);
    set.m_Lost = false;
}

void DeleteBuffers(KSS_VertexBufferSet& set)
{
    for (uint32_t& buffer : set.m_Buffers)
        if (buffer != 0) {
            GL().DeleteBuffers(1, &buffer);
            // Zero, so that a later re-creation deletes nothing that GL has handed out again.
            buffer = 0;
        }
}

}  // namespace

// Both colours start opaque white, matching a colour reset.
KSystem::KSystem()
    : m_Colour{1.0f, 1.0f, 1.0f, 1.0f}, m_Colour2{1.0f, 1.0f, 1.0f, 1.0f}, m_ShaderLock(false),
      m_ShaderList(nullptr), m_BufferCache(nullptr)
{
    // Constructing the system selects the shader pipeline that ShaderPipeline tests for.
    RenderGlobals().m_RenderMode = KSS_RenderGlobals::kRenderModeShader;
}

KSystem::~KSystem()
{
    DestroyShaderList();
    DestroyBufferCache();
}

// False when the list could not be allocated or the mode is not the shader pipeline. The buffer
// cache is replaced in every case, deleting its old GL buffers.
bool KSystem::CreateShaderList()
{
    DestroyShaderList();
    m_ShaderList = new (std::nothrow) KShaderList;
    bool built = false;
    if (m_ShaderList && ShaderPipeline())
        built = m_ShaderList->BuildBuiltIns();
    DestroyBufferCache();
    m_BufferCache = new (std::nothrow) KSS_VertexBufferCache;
    return built;
}

// Keeps both the list object and the buffer cache, unlike CreateShaderList. The programs are
// cleared even when the pipeline check then fails.
bool KSystem::ReloadShaderList()
{
    if (!m_ShaderList)
        m_ShaderList = new (std::nothrow) KShaderList;
    if (!m_ShaderList)
        return false;
    m_ShaderList->ClearPrograms();
    if (!ShaderPipeline())
        return false;
    return m_ShaderList->BuildBuiltIns();
}

void KSystem::DestroyShaderList()
{
    delete m_ShaderList;
    m_ShaderList = nullptr;
}

KShader_GL* KSystem::CurrentProgram() const
{
    KShader_GL* program = m_ShaderList ? m_ShaderList->m_Current : nullptr;
    // A program without both tables, such as one released after a failed Create, counts as no
    // program.
    return program && program->m_Attributes && program->m_Uniforms ? program : nullptr;
}

void KSystem::SelectProgram(const char* name)
{
    if (!m_ShaderLock && m_ShaderList)
        m_ShaderList->UseShader(name);
}

void KSystem::ResetColour() { SetColour(kWhite); }

void KSystem::SetColour(const float* rgba)
{
    // The copy lands in m_Colour and the slot points there, so the caller's array need not outlive
    // the call.
    std::memmove(m_Colour, rgba, sizeof(m_Colour));
    if (KShader_GL* program = CurrentProgram())
        program->Uniform(SLOT_COLOR).m_Value.m_Pointer = m_Colour;
}

void KSystem::ReadColour(float* rgba) const
{
    const KShader_GL* program = CurrentProgram();
    // Reads through the slot rather than m_Colour, so the result is what the next upload would
    // send.
    const void* slot = program ? program->m_Uniforms->m_Entries[SLOT_COLOR].m_Value.m_Pointer : nullptr;
    std::memmove(rgba, slot ? slot : kWhite, 4 * sizeof(float));
}

void KSystem::SetColour2(const float* rgba)
{
    std::memmove(m_Colour2, rgba, sizeof(m_Colour2));
    if (KShader_GL* program = CurrentProgram())
        program->Uniform(SLOT_COLOR2).m_Value.m_Pointer = m_Colour2;
}

void KSystem::SetShaderLock(bool locked)
{
    m_ShaderLock = locked;
    if (!locked)
        ResetColour();
}

// Null while there is no shader list; every matrix call then does nothing.
KSS_MatrixStacks* KSystem::Stacks() const { return m_ShaderList ? m_ShaderList->m_MatrixStacks : nullptr; }

void KSystem::PointMatrixSlot(uint8_t list)
{
    KShader_GL* program = CurrentProgram();
    // Without a current program only the product changes. Draw points both slots again before it
    // uploads.
    if (!program || !m_ShaderList->m_MatrixStacks)
        return;
    const int32_t slot = list == PROJECTION ? SLOT_PROJECTION : SLOT_MODELVIEW;
    // The slot keeps a pointer into the stacks' product, so later stack changes reach the program
    // at the next upload without another call.
    program->Uniform(slot).m_Value.m_Pointer = m_ShaderList->m_MatrixStacks->m_Products[list].m;
}

void KSystem::SetMatrixMode(uint8_t mode)
{
    if (KSS_MatrixStacks* stacks = Stacks())
        stacks->m_Mode = mode == PROJECTION ? PROJECTION : MODELVIEW;
}

void KSystem::PushMatrix()
{
    if (KSS_MatrixStacks* stacks = Stacks()) {
        stacks->Push();
        PointMatrixSlot(stacks->m_Mode);
    }
}

void KSystem::PopMatrix()
{
    if (KSS_MatrixStacks* stacks = Stacks()) {
        stacks->Pop();
        PointMatrixSlot(stacks->m_Mode);
    }
}

void KSystem::LoadMatrix(const KSS_Matrix4& m)
{
    if (KSS_MatrixStacks* stacks = Stacks()) {
        stacks->Load(m);
        PointMatrixSlot(stacks->m_Mode);
    }
}

void KSystem::MultMatrix(const KSS_Matrix4& m)
{
    if (KSS_MatrixStacks* stacks = Stacks()) {
        stacks->Mult(m);
        PointMatrixSlot(stacks->m_Mode);
    }
}

void KSystem::LoadIdentity()
{
    if (KSS_MatrixStacks* stacks = Stacks()) {
        stacks->Reset();
        PointMatrixSlot(stacks->m_Mode);
    }
}

void KSystem::SetOrtho(float left, float right, float bottom, float top, float nearZ, float farZ)
{
    // The mode stays projection afterwards; the next Draw sets it back to modelview.
    SetMatrixMode(PROJECTION);
    // Reset leaves one identity, which LoadMatrix then replaces, so the projection list holds only
    // the ortho matrix.
    LoadIdentity();
    // The translation by the centre, then the scale; no depth offset.
    KSS_Matrix4 ortho;
    ortho.Identity();
    // For SetOrtho(0, 640, 480, 0, -1, 1): m[0] = 1/320, m[5] = -1/240, m[10] = -1, m[12] = -1 and
    // m[13] = 1. So x = 0 maps to -1, and y = 0 maps to +1 at the top.
    ortho.m[0] = 2.0f / (right - left);
    ortho.m[5] = 2.0f / (top - bottom);
    ortho.m[10] = -2.0f / (farZ - nearZ);
    ortho.m[12] = -(left + right) / (right - left);
    ortho.m[13] = -(bottom + top) / (top - bottom);
    LoadMatrix(ortho);
}

bool KSystem::GetModelviewMatrix(KSS_Matrix4* destination) const
{
    if (!destination)
        return false;
    const KShader_GL* program = CurrentProgram();
    const void* slot = program ? program->m_Uniforms->m_Entries[SLOT_MODELVIEW].m_Value.m_Pointer : nullptr;
    // The slot wins over the stacks; 16 floats are copied from wherever it points.
    if (slot) {
        std::memmove(destination->m, slot, sizeof(destination->m));
        return true;
    }
    const KSS_MatrixStacks* stacks = Stacks();
    if (!stacks)
        return false;
    destination->Assign(stacks->m_Products[MODELVIEW]);
    return true;
}

void KSystem::EnableBlend(int32_t src, int32_t dst)
{
    KSS_GLTable& gl = GL();
    gl.Enable(GL_BLEND);
    gl.BlendFunc(BlendFactorOf(src), BlendFactorOf(dst));
    // The reset also points the current program's "Color" slot back at m_Colour.
    ResetColour();
}

void KSystem::ApplyTexEnv(float value, int32_t type)
{
    if (!ShaderPipeline())
        return;
    if (!m_ShaderLock && m_ShaderList)
        if (const char* program = ProgramOfTexEnv(type))
            m_ShaderList->UseShader(program);
    // For value 0.25, colour2 becomes (0.75, 0.75, 0.75, 1).
    if ((type == TEXENV_INTERPOLATE || type == TEXENV_LIVE2D_INTERPOLATE) && CurrentProgram()) {
        const float grey[4] = {1.0f - value, 1.0f - value, 1.0f - value, 1.0f};
        SetColour2(grey);
    }
}

KSS_VertexBufferSet* KSystem::EnsureVertexBuffer(int32_t count)
{
    if (!m_BufferCache)
        return nullptr;
    // This is a reference into the cache, so a new set is stored in its size-class slot.
    KSS_VertexBufferSet*& set = m_BufferCache->m_Sets[KSS_VertexBufferCache::SlotOf(count)];
    if (!set) {
        set = new (std::nothrow) KSS_VertexBufferSet();
        if (!set)
            return nullptr;
        set->m_Separate = true;
        GenerateBuffers(*set);
    }
    if (set->m_Capacity < count) {
        // Count 300 gives (1 + 1) x 256 = 512. Count 256 also gives 512, one step above an exact
        // multiple.
        const int32_t capacity = (count / KSS_VertexBufferCache::kSlotSize + 1) * KSS_VertexBufferCache::kSlotSize;
        set->m_Capacity = capacity;
        // The defaults are white colours, zero normals and zero coordinates. They are sized to the
        // capacity, so any count up to it can be drawn from them.
        set->m_DefaultColours.assign(static_cast<size_t>(capacity) * 4, 1.0f);
        set->m_DefaultNormals.assign(static_cast<size_t>(capacity) * 3, 0.0f);
        set->m_DefaultCoords.assign(static_cast<size_t>(capacity) * 2, 0.0f);
    }
    return set;
}

void KSystem::UploadIndices(const uint16_t* indices, int32_t indexCount)
{
    if (!m_BufferCache)
        return;
    KSS_GLTable& gl = GL();
    KSS_IndexBuffer& buffer = m_BufferCache->m_Indices[KSS_VertexBufferCache::SlotOf(indexCount)];
    // InvalidateBuffers has already zeroed a lost buffer, so the delete only runs for a name still
    // held.
    if (buffer.m_Buffer == 0 || buffer.m_Lost) {
        if (buffer.m_Buffer != 0)
            gl.DeleteBuffers(1, &buffer.m_Buffer);
        gl.GenBuffers(1, &buffer.m_Buffer);
        buffer.m_Lost = false;
    }
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.m_Buffer);
    // Two bytes per 16-bit index. The buffer stays bound for Draw's DrawElements, which reads from
    // offset 0.
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount) * 2, indices, GL_STATIC_DRAW);
    buffer.m_Count = indexCount;
}

void KSystem::InvalidateBuffers()
{
    if (!m_BufferCache)
        return;
    // Sets stay allocated with their capacity and default arrays; only their GL names go.
    for (KSS_VertexBufferSet* set : m_BufferCache->m_Sets)
        if (set) {
            DeleteBuffers(*set);
            set->m_Lost = true;
        }
    for (KSS_IndexBuffer& buffer : m_BufferCache->m_Indices) {
        if (buffer.m_Buffer != 0)
            GL().DeleteBuffers(1, &buffer.m_Buffer);
        buffer.m_Buffer = 0;
        buffer.m_Lost = true;
    }
}

void KSystem::DestroyBufferCache()
{
    if (!m_BufferCache)
        return;
    for (KSS_VertexBufferSet*& set : m_BufferCache->m_Sets) {
        if (set)
            DeleteBuffers(*set);
        // Deleting a null set does nothing, and every slot ends null.
        delete set;
        set = nullptr;
    }
    for (KSS_IndexBuffer& buffer : m_BufferCache->m_Indices)
        if (buffer.m_Buffer != 0)
            GL().DeleteBuffers(1, &buffer.m_Buffer);
    delete m_BufferCache;
    m_BufferCache = nullptr;
}

void KSystem::Draw(const Streams& streams, uint32_t primitive, int32_t count, const uint16_t* indices,
                   int32_t indexCount)
{
    KShader_GL* program = ShaderPipeline() ? CurrentProgram() : nullptr;
    if (!program)
        return;
    if (KSS_MatrixStacks* stacks = Stacks()) {
        // Both slots are pointed again because the current program may have changed since the last
        // matrix call.
        PointMatrixSlot(PROJECTION);
        PointMatrixSlot(MODELVIEW);
        // The mode goes back to modelview after every draw.
        stacks->m_Mode = MODELVIEW;
    }
    UploadUniforms(*program->m_Uniforms);
    KSS_VertexBufferSet* set = EnsureVertexBuffer(count);
    if (!set)
        return;
    // A set invalidated by a context loss gets fresh buffer names here, before any upload.
    if (set->m_Lost)
        GenerateBuffers(*set);

    KSS_GLTable& gl = GL();
    // Normals are never passed in, so the normal stream always comes from the zero defaults.
    const float* given[kStreamCount] = {streams.m_Positions, nullptr,         streams.m_Colours,
                                        streams.m_Colours2,  streams.m_UVs, streams.m_UVs2};
    // Positions have no default, so without them the position attribute is skipped.
    const float* defaults[kStreamCount] = {nullptr,
                                           set->m_DefaultNormals.data(),
                                           set->m_DefaultColours.data(),
                                           set->m_DefaultColours.data(),
                                           set->m_DefaultCoords.data(),
                                           set->m_DefaultCoords.data()};
    for (const AttributeStream& a : kAttributeStreams) {
        const int32_t location = program->Location(a.m_Attribute);
        const float* data = given[a.m_Stream] ? given[a.m_Stream] : defaults[a.m_Stream];
        if (location < 0 || !data)
            continue;
        // Each stream goes in its own tightly packed buffer, re-uploaded whole on every draw. The
        // null offset points the attribute at the start of the buffer just bound.
        const GLsizei stride = a.m_Components * static_cast<GLsizei>(sizeof(float));
        gl.BindBuffer(GL_ARRAY_BUFFER, set->m_Buffers[a.m_Stream]);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * stride, data, GL_STATIC_DRAW);
        gl.EnableVertexAttribArray(static_cast<GLuint>(location));
        gl.VertexAttribPointer(static_cast<GLuint>(location), a.m_Components, GL_FLOAT, GL_FALSE, stride, nullptr);
    }
    // Indexed only when indices and a positive count are given; otherwise count vertices are drawn
    // in order.
    if (indices && indexCount > 0) {
        UploadIndices(indices, indexCount);
        gl.DrawElements(primitive, indexCount, GL_UNSIGNED_SHORT, nullptr);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else {
        gl.DrawArrays(primitive, 0, count);
    }
    // Every location in the program's table is switched off, including any this draw did not
    // enable.
    for (int32_t location : program->m_Attributes->m_Locations)
        if (location >= 0)
            gl.DisableVertexAttribArray(static_cast<GLuint>(location));
}

void KSystem::DrawColorStrip(const float* positions, const float* colours)
{
    // Four vertices as a strip, with zero coordinates and a white second colour.
    Draw({positions, colours, nullptr, nullptr, nullptr}, GL_TRIANGLE_STRIP, 4, nullptr, 0);
}

void KSystem::DrawMesh(const float* positions, const float* colours, const float* uvs, const float* uvs2,
                       const uint16_t* indices, int32_t vertexCount, int32_t indexCount)
{
    Draw({positions, colours, nullptr, uvs, uvs2}, GL_TRIANGLES, vertexCount, indices, indexCount);
}

void KSystem::DrawTrianglesEx(const float* positions, const float* colours, const float* colours2,
                              const float* uvs, int32_t count)
{
    Draw({positions, colours, colours2, uvs, nullptr}, GL_TRIANGLES, count, nullptr, 0);
}

void KSystem::DrawElements(const float* positions, const float* uvs, const float* colours, int32_t count,
                           const uint16_t* indices, int32_t indexCount, const float* uvs2)
{
    Draw({positions, colours, nullptr, uvs, uvs2}, GL_TRIANGLES, count, indices, indexCount);
}

void KSystem::DrawTriangles(const float* positions, const float* uvs, const float* colours, int32_t count,
                            const float* uvs2)
{
    Draw({positions, colours, nullptr, uvs, uvs2}, GL_TRIANGLES, count, nullptr, 0);
}

void KSystem::DrawTwoTextures(const float* positions, const float* uvs, const float* uvs2, int32_t count)
{
    Draw({positions, nullptr, nullptr, uvs, uvs2}, GL_TRIANGLES, count, nullptr, 0);
    // Texturing is turned off only after the draw has been issued.
    EndTextures();
}

void KSystem::DrawStrip2(const float* positions, const float* uvs, const float* uvs2)
{
    Draw({positions, nullptr, nullptr, uvs, uvs2}, GL_TRIANGLE_STRIP, 4, nullptr, 0);
}

void KSystem::BeginInterpolate(const float* rgba, const float* /*positions*/, const float* /*uvs*/)
{
    SetColour2(rgba);
    // The position and coordinate arrays are not used here.
    GL().Enable(GL_TEXTURE_2D);
}

void KSystem::EndTextures()
{
    KSS_GLTable& gl = GL();
    gl.ActiveTexture(GL_TEXTURE1);
    gl.Disable(GL_TEXTURE_2D);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.Disable(GL_TEXTURE_2D);
}

}  // namespace ks::renderer
