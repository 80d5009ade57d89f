// Program compilation, the attribute and uniform tables and the uniform upload.
#include "renderer/KShader_GL.h"

#include "base/Logger.h"
#include "renderer/KSS_GLTable.h"
#include "renderer/KSystem.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace ks::renderer {

using ks::base::Logger;

namespace {

// Index i is the KS_Attribute value i, so BuildAttributeTable looks up "Position" for
// ATTR_POSITION and "Tex1" for ATTR_TEX1; the twelve names fill only the first kAttributeNames of
// the kAttributeSlots table entries.
const char* const kAttributeNamesInOrder[kAttributeNames] = {
    "Position", "Normal", "Diffuse", "Specular", "Tex1", "Tex2",
    "Tex3",     "Tex4",   "Tex5",    "Tex6",     "Tex7", "Tex8",
};

// Pairs a GLSL uniform name with the KS_UniformType its slot is uploaded as.
struct UniformName {
    const char* m_Name;
    int32_t m_Type;
};

// Indexed by KS_UniformSlot: entry 0 is the unused slot, entry 3 is "Texture1" and entry 12 is
// "Color". A uniform keeps its type here only when the linked program has it; BuildUniformTable
// marks the rest UNIFORM_NONE.
const UniformName kUniformNames[kUniformSlots] = {
    {"", UNIFORM_NONE},
    {"Projection", UNIFORM_MAT4},   {"Modelview", UNIFORM_MAT4},
    {"Texture1", UNIFORM_SAMPLER},  {"Texture2", UNIFORM_SAMPLER},
    {"Texture3", UNIFORM_SAMPLER},  {"Texture4", UNIFORM_SAMPLER},
    {"Texture5", UNIFORM_SAMPLER},  {"Texture6", UNIFORM_SAMPLER},
    {"Texture7", UNIFORM_SAMPLER},  {"Texture8", UNIFORM_SAMPLER},
    {"ModelSubMT", UNIFORM_MAT4},   {"Color", UNIFORM_VEC4},
    {"Color2", UNIFORM_VEC4},       {"Type1", UNIFORM_INT},
    {"Type2", UNIFORM_INT},         {"ScreenW", UNIFORM_FLOAT},
    {"ScreenH", UNIFORM_FLOAT},     {"FType1", UNIFORM_FLOAT},
    {"FType2", UNIFORM_FLOAT},      {"VectorData1", UNIFORM_VEC4},
    {"VectorData2", UNIFORM_VEC4},
};

// Type, size, usage and usage index of each named attribute.
KSS_VertexElement ElementOf(int32_t attribute)
{
    // Fields in order: stream 0 (present), offset 0, two floats, method 0, texture-coordinate
    // usage, usage index 0. The default case therefore only has to pick the coordinate set.
    KSS_VertexElement e = {0, 0, KSS_VertexElement::FLOAT2, 0, KSS_VertexElement::TEXCOORD, 0};
    switch (attribute) {
    case ATTR_POSITION:
        e.m_Type = KSS_VertexElement::FLOAT3;
        e.m_Usage = KSS_VertexElement::POSITION;
        break;
    case ATTR_NORMAL:
        e.m_Type = KSS_VertexElement::FLOAT3;
        e.m_Usage = KSS_VertexElement::NORMAL;
        break;
    case ATTR_DIFFUSE:
    case ATTR_SPECULAR:
        e.m_Type = KSS_VertexElement::FLOAT4;
        e.m_Usage = KSS_VertexElement::COLOUR;
        break;
    default:
        // "Tex1" (attribute 4) gives set 0, and "Tex8" (attribute 11) gives set 7.
        e.m_UsageIndex = static_cast<uint8_t>(attribute - ATTR_TEX1);
        break;
    }
    return e;
}

// Floats per vertex of an element type. NONE and any unknown type give 0, which is what an absent
// attribute adds to the vertex size.
int32_t ComponentsOf(uint8_t type)
{
    switch (type) {
    case KSS_VertexElement::FLOAT2:
        return 2;
    case KSS_VertexElement::FLOAT3:
        return 3;
    case KSS_VertexElement::FLOAT4:
        return 4;
    default:
        return 0;
    }
}

// Searching again from the erase point, not past it, also catches a word that an erase has just
// joined together. The loop ends when none is left; an empty text does nothing.
void RemoveAll(std::string& text, const char* word)
{
    const size_t length = std::strlen(word);
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at))
        text.erase(at, length);
}

}  // namespace

int32_t KSS_AttributeTable::Components(int32_t attribute) const
{
    // An absent attribute's element has type NONE, so this gives 0 for it.
    return ComponentsOf(m_Elements[attribute].m_Type);
}

std::string StripPrecision(const std::string& source)
{
    std::string text = source;
    // Each word is matched with its trailing space, so "highp float x" becomes "float x" without a
    // double space.
    RemoveAll(text, "lowp ");
    RemoveAll(text, "mediump ");
    RemoveAll(text, "highp ");
    return text;
}

// Values are read at call time. A pointer slot sends whatever the pointed-at floats hold now, so
// slots aimed at KSystem's colours or the stack products need no update between changes.
void UploadUniforms(const KSS_UniformTable& table)
{
    KSS_GLTable& gl = GL();
    for (const KSS_Uniform& u : table.m_Entries) {
        // BuildUniformTable already sets the type to none whenever the location is negative.
        // Either test alone keeps such an entry from being sent.
        if (u.m_Type == UNIFORM_NONE || u.m_Location < 0)
            continue;
        const int32_t location = u.m_Location;
        const void* pointer = u.m_Value.m_Pointer;
        switch (u.m_Type) {
        case UNIFORM_SAMPLER:
            // A sampler sends its texture unit from m_Extra, not from m_Value.
            gl.Uniform1i(location, u.m_Extra);
            continue;
        case UNIFORM_INT:
            gl.Uniform1i(location, static_cast<GLint>(u.m_Value.m_Int));
            continue;
        case UNIFORM_FLOAT:
            gl.Uniform1f(location, u.m_Value.m_Float);
            continue;
        default:
            break;
        }
        // The remaining types read through the pointer.
        if (!pointer)
            continue;
        // Int arrays reinterpret the same pointer as GLint; every other pointer type is read as
        // floats.
        const GLfloat* floats = static_cast<const GLfloat*>(pointer);
        switch (u.m_Type) {
        case UNIFORM_VEC4:
            gl.Uniform4f(location, floats[0], floats[1], floats[2], floats[3]);
            break;
        case UNIFORM_VEC4_ARRAY:
            // The element count comes from m_Extra. It is 0 after BuildUniformTable's memset until
            // a caller sets it.
            gl.Uniform4fv(location, u.m_Extra, floats);
            break;
        case UNIFORM_INT_ARRAY:
            gl.Uniform1iv(location, u.m_Extra, static_cast<const GLint*>(pointer));
            break;
        case UNIFORM_FLOAT_ARRAY:
            gl.Uniform1fv(location, u.m_Extra, floats);
            break;
        case UNIFORM_MAT4:
            // GL_FALSE takes the 16 floats as stored, column by column; the _T types pass GL_TRUE
            // to transpose them.
            gl.UniformMatrix4fv(location, 1, GL_FALSE, floats);
            break;
        case UNIFORM_MAT4_ARRAY:
            gl.UniformMatrix4fv(location, u.m_Extra, GL_FALSE, floats);
            break;
        case UNIFORM_MAT4_T:
            gl.UniformMatrix4fv(location, 1, GL_TRUE, floats);
            break;
        case UNIFORM_MAT4_T_ARRAY:
            gl.UniformMatrix4fv(location, u.m_Extra, GL_TRUE, floats);
            break;
        default:
            break;
        }
    }
}

KShader_GL::KShader_GL()
    : m_VertexShader(0), m_FragmentShader(0), m_Program(0), m_Attributes(nullptr), m_Uniforms(nullptr)
{
}

KShader_GL::~KShader_GL() { Release(); }

bool KShader_GL::Create(const char* vertexSource, const char* fragmentSource)
{
    // A program that already exists makes a second Create fail. After Release the object can be
    // created again.
    if (!vertexSource || !fragmentSource || m_Program != 0)
        return false;
    m_VertexSource = vertexSource;
    m_FragmentSource = fragmentSource;
    // Only the fragment stage is stripped; m_FragmentSource keeps the text as given.
    const std::string fragment = StripPrecision(m_FragmentSource);
    m_VertexShader = BuildShader(m_VertexSource.c_str(), GL_VERTEX_SHADER);
    m_FragmentShader = BuildShader(fragment.c_str(), GL_FRAGMENT_SHADER);
    if (m_VertexShader == 0 || m_FragmentShader == 0) {
        // Every failure path calls Release, leaving zero names and null tables, which
        // KSystem::CurrentProgram treats as no program.
        Release();
        return false;
    }
    KSS_GLTable& gl = GL();
    m_Program = gl.CreateProgram();
    if (m_Program == 0) {
        Release();
        return false;
    }
    gl.AttachShader(m_Program, m_VertexShader);
    gl.AttachShader(m_Program, m_FragmentShader);
    gl.LinkProgram(m_Program);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(m_Program, GL_LINK_STATUS, &linked);
    if (!linked) {
        GLint length = 0;
        gl.GetProgramiv(m_Program, GL_INFO_LOG_LENGTH, &length);
        // One byte beyond the reported length keeps the buffer terminated even when GL reports 0.
        std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
        gl.GetProgramInfoLog(m_Program, static_cast<GLsizei>(text.size()), nullptr, text.data());
        Logger::Report(nullptr, "ks::renderer::KShader_GL::Create", "[::] Program Error: \n %s", text.data());
        Release();
        return false;
    }
    m_Attributes = new (std::nothrow) KSS_AttributeTable;
    m_Uniforms = new (std::nothrow) KSS_UniformTable;
    if (!m_Attributes || !m_Uniforms) {
        Release();
        return false;
    }
    // The new program is left current in GL when Create returns.
    gl.UseProgram(m_Program);
    BuildAttributeTable();
    BuildUniformTable();
    return true;
}

uint32_t KShader_GL::BuildShader(const char* source, uint32_t kind)
{
    KSS_GLTable& gl = GL();
    const GLuint shader = gl.CreateShader(kind);
    if (shader == 0)
        return 0;
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        // The log is cut at 256 characters; the extra zeroed byte keeps the text terminated.
        char text[257] = {};
        gl.GetShaderInfoLog(shader, 256, nullptr, text);
        Logger::Report(nullptr, "ks::renderer::KShader_GL::BuildShader", "# Shader Error : %s", text);
        // A failed shader is deleted here, so a 0 return owns no GL object.
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

void KShader_GL::Release()
{
    KSS_GLTable& gl = GL();
    // Each name is deleted only when nonzero and then zeroed, and each table is nulled after
    // delete. A second call therefore makes no GL call and frees nothing.
    if (m_Program != 0)
        gl.DeleteProgram(m_Program);
    if (m_VertexShader != 0)
        gl.DeleteShader(m_VertexShader);
    if (m_FragmentShader != 0)
        gl.DeleteShader(m_FragmentShader);
    m_Program = m_VertexShader = m_FragmentShader = 0;
    delete m_Attributes;
    delete m_Uniforms;
    m_Attributes = nullptr;
    m_Uniforms = nullptr;
}

// Offsets accumulate in table order over the attributes found. With Position, Diffuse and Tex1
// present, Position sits at 0, Diffuse at 12 and Tex1 at 28, and m_VertexSize is 36.
void KShader_GL::BuildAttributeTable()
{
    KSS_AttributeTable& table = *m_Attributes;
    table.m_VertexSize = 0;
    table.m_Count = 0;
    // All 30 slots start absent (location -1, stream kNoStream, type NONE), including the 18
    // beyond the named attributes, which are never looked up.
    for (int32_t i = 0; i < kAttributeSlots; ++i) {
        table.m_Locations[i] = -1;
        table.m_Elements[i] = {KSS_VertexElement::kNoStream, 0, KSS_VertexElement::NONE, 0, 0, 0};
    }
    for (int32_t i = 0; i < kAttributeNames; ++i) {
        table.m_Locations[i] = GL().GetAttribLocation(m_Program, kAttributeNamesInOrder[i]);
        if (table.m_Locations[i] < 0)
            continue;
        KSS_VertexElement element = ElementOf(i);
        element.m_Offset = static_cast<uint16_t>(table.m_VertexSize);
        table.m_Elements[i] = element;
        table.m_VertexSize += ComponentsOf(element.m_Type) * static_cast<int32_t>(sizeof(float));
        ++table.m_Count;
    }
}

void KShader_GL::BuildUniformTable()
{
    // Zeroes every entry first: null value pointers, zero extras, and an empty name for entry 0,
    // which the loop skips.
    std::memset(m_Uniforms, 0, sizeof(KSS_UniformTable));
    for (int32_t slot = 1; slot < kUniformSlots; ++slot) {
        KSS_Uniform& u = m_Uniforms->m_Entries[slot];
        // The name is copied and cut to fit the 50-byte field.
        std::snprintf(u.m_Name, sizeof(u.m_Name), "%s", kUniformNames[slot].m_Name);
        u.m_Location = GL().GetUniformLocation(m_Program, u.m_Name);
        // A uniform missing from the linked program gets UNIFORM_NONE and is never uploaded.
        u.m_Type = u.m_Location >= 0 ? kUniformNames[slot].m_Type : UNIFORM_NONE;
        // Units follow the slots: "Texture1" (slot 3) uses unit 0, and "Texture8" (slot 10) uses
        // unit 7.
        if (u.m_Type == UNIFORM_SAMPLER)
            u.m_Extra = slot - SLOT_TEXTURE1;
    }
    // Every program reads the renderer's colours from the start, not only after the next
    // colour reset: a program made current later would otherwise draw with no colour at all.
    KSystem* system = KSystem::GetInstance();
    if (system) {
        // These slots point at KSystem's arrays even when the program lacks "Color" or "Color2".
        // Such slots have type none, so UploadUniforms skips them.
        m_Uniforms->m_Entries[SLOT_COLOR].m_Value.m_Pointer = system->m_Colour;
        m_Uniforms->m_Entries[SLOT_COLOR2].m_Value.m_Pointer = system->m_Colour2;
    }
}

}  // namespace ks::renderer
