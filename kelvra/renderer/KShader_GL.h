// One compiled and linked GLSL program with its attribute and uniform tables.
#pragma once
#include <cstdint>
#include <string>

namespace ks::renderer {

// Attribute names in table order ("Position", "Normal", "Diffuse", "Specular", "Tex1".."Tex8").
enum KS_Attribute : int32_t {
    ATTR_POSITION = 0,
    ATTR_NORMAL = 1,
    ATTR_DIFFUSE = 2,
    ATTR_SPECULAR = 3,
    ATTR_TEX1 = 4,
    ATTR_TEX2 = 5,
    kAttributeNames = 12,
    kAttributeSlots = 30,
};

// Where one attribute sits in a packed vertex.
struct KSS_VertexElement {
    static constexpr uint16_t kNoStream = 255;
    enum Type : uint8_t { FLOAT2 = 1, FLOAT3 = 2, FLOAT4 = 3, NONE = 17 };
    enum Usage : uint8_t { POSITION = 0, NORMAL = 3, TEXCOORD = 5, COLOUR = 10 };

    uint16_t m_Stream;  // 0 present, kNoStream absent
    uint16_t m_Offset;  // bytes into a packed vertex
    uint8_t m_Type;
    uint8_t m_Method;
    uint8_t m_Usage;
    uint8_t m_UsageIndex;  // texture coordinate set of "Tex1".."Tex8"
};

// Built after linking: the location of each named attribute (-1 when the program has none).
struct KSS_AttributeTable {
    int32_t m_Locations[kAttributeSlots];
    KSS_VertexElement m_Elements[kAttributeSlots];
    int32_t m_VertexSize;  // bytes of the attributes found
    int32_t m_Count;       // attributes found

    // Components of the attribute's data type (0 when absent).
    int32_t Components(int32_t attribute) const;
};

// Uniform types and the upload each gets.
enum KS_UniformType : int32_t {
    UNIFORM_NONE = 0,          // missing: never uploaded
    UNIFORM_SAMPLER = 2,       // glUniform1i(extra: the texture unit)
    UNIFORM_VEC4 = 3,          // glUniform4f of the four floats at the pointer
    UNIFORM_VEC4_ARRAY = 4,    // glUniform4fv(extra)
    UNIFORM_INT = 5,           // glUniform1i(value)
    UNIFORM_INT_ARRAY = 6,     // glUniform1iv(extra)
    UNIFORM_FLOAT = 7,         // glUniform1f(value)
    UNIFORM_FLOAT_ARRAY = 8,   // glUniform1fv(extra)
    UNIFORM_MAT4 = 9,          // glUniformMatrix4fv(1)
    UNIFORM_MAT4_ARRAY = 10,   // glUniformMatrix4fv(extra)
    UNIFORM_MAT4_T = 11,       // transposed
    UNIFORM_MAT4_T_ARRAY = 12, // transposed, extra matrices
};

// Uniform table entries by name; entry 0 is never filled.
enum KS_UniformSlot : int32_t {
    SLOT_PROJECTION = 1,
    SLOT_MODELVIEW = 2,
    SLOT_TEXTURE1 = 3,  // .. SLOT_TEXTURE1 + 7 = "Texture8"
    SLOT_TEXTURE2 = 4,
    SLOT_MODELSUBMT = 11,
    SLOT_COLOR = 12,
    SLOT_COLOR2 = 13,
    SLOT_TYPE1 = 14,
    SLOT_TYPE2 = 15,
    SLOT_SCREENW = 16,
    SLOT_SCREENH = 17,
    SLOT_FTYPE1 = 18,
    SLOT_FTYPE2 = 19,
    SLOT_VECTORDATA1 = 20,
    SLOT_VECTORDATA2 = 21,
    kUniformSlots = 22,
};

// A slot's value: a pointer for vector, matrix and array types, the value itself for int and
// float types, a GL texture name for samplers. Pointer-sized on every build.
union KSU_UniformValue {
    const void* m_Pointer;
    intptr_t m_Int;
    float m_Float;
};

struct KSS_Uniform {
    int32_t m_Type;
    char m_Name[50];
    int32_t m_Location;
    KSU_UniformValue m_Value;
    int32_t m_Extra;  // element count of array types, texture unit of samplers
};

struct KSS_UniformTable {
    KSS_Uniform m_Entries[kUniformSlots];
};

// Sends every present uniform by its type's rule; a pointer type with a null pointer is skipped.
void UploadUniforms(const KSS_UniformTable& table);

class KShader_GL {
public:
    KShader_GL();
    ~KShader_GL();
    KShader_GL(const KShader_GL&) = delete;
    KShader_GL& operator=(const KShader_GL&) = delete;

    // Compiles both stages (the fragment source without its "lowp ", "mediump " and "highp "
    // words), links, makes the program current and builds both tables. False (with a log line
    // for a compile or link error) for a missing source, a second Create, or any failure.
    bool Create(const char* vertexSource, const char* fragmentSource);
    // A compiled shader of that kind, or 0 (compile errors logged).
    static uint32_t BuildShader(const char* source, uint32_t kind);
    // Deletes the program and both shaders and frees both tables.
    void Release();

    KSS_Uniform& Uniform(int32_t slot) { return m_Uniforms->m_Entries[slot]; }
    int32_t Location(int32_t attribute) const { return m_Attributes->m_Locations[attribute]; }

    uint32_t m_VertexShader;
    uint32_t m_FragmentShader;
    uint32_t m_Program;
    KSS_AttributeTable* m_Attributes;
    KSS_UniformTable* m_Uniforms;
    std::string m_VertexSource;
    std::string m_FragmentSource;  // as given, precision words included

private:
    void BuildAttributeTable();
    void BuildUniformTable();
};

// The fragment source as desktop GLSL compiles it: every "lowp ", then "mediump ", then
// "highp " removed.
std::string StripPrecision(const std::string& source);

}  // namespace ks::renderer
