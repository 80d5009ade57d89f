// The engine's 4x4 float matrix, stored in the element order glLoadMatrixf takes.
#pragma once

namespace ks::math {

struct KSS_Vector2 {
    float x, y;
};

struct KSS_Vector3 {
    float x, y, z;
};

// Also a rotation quaternion (x, y, z, w).
struct KSS_Vector4 {
    float x, y, z, w;
};

// Elements 12, 13 and 14 hold the translation. A product A x B applies A, then B, to a point
// (row vector times matrix over this storage), the order of GL's matrix stack.
struct KSS_Matrix4 {
    float m[16];

    void Identity();
    KSS_Matrix4* Copy(const KSS_Matrix4& other);
    void Assign(const KSS_Matrix4& other);
    // this = this x other.
    void Multiply(const KSS_Matrix4& other);
    // diag(scale, 1) x R(rotation) x T(translation): scale, then rotate, then move.
    void SetTRS(const KSS_Vector3& translation, const KSS_Vector4& rotation, const KSS_Vector3& scale);
    // this = adjugate / determinant. A singular matrix (a determinant whose reciprocal is not
    // finite) keeps the adjugate undivided and gives false.
    bool Invert();
};

}  // namespace ks::math
