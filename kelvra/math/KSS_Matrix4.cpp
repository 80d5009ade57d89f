// Matrix products, the TRS build and the inverse.
#include "math/KSS_Matrix4.h"

#include <cmath>
#include <cstring>

namespace ks::math {

// Indices 0, 5, 10 and 15 are the diagonal of the 4-wide storage; every other element, the
// translation included, is zeroed first.
void KSS_Matrix4::Identity()
{
    std::memset(m, 0, sizeof(m));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Returns this so a copy can lead straight into another call, as in Copy(a)->Multiply(b).
KSS_Matrix4* KSS_Matrix4::Copy(const KSS_Matrix4& other)
{
    Assign(other);
    return this;
}

// memmove rather than memcpy keeps Assign(*this) defined, because source and destination then
// overlap completely.
void KSS_Matrix4::Assign(const KSS_Matrix4& other) { std::memmove(m, other.m, sizeof(m)); }

void KSS_Matrix4::Multiply(const KSS_Matrix4& other)
{
    // Into a copy: other may be this matrix.
    float out[16];
    // out[row][col] is row `row` of this times column `col` of other. Example: this scales x by 2
    // (m[0]=2) and other moves x by 5 (m[12]=5); then out[0]=2 and out[12]=1*5=5, so the point
    // (1,0,0,1) ends at x=7: scaled first, then moved.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m[row * 4 + k] * other.m[k * 4 + col];
            out[row * 4 + col] = sum;
        }
    // m changes only here, after every sum has read its old values.
    std::memcpy(m, out, sizeof(m));
}

// The quaternion-to-rotation formulas assume q has length 1; otherwise each row picks up an extra
// stretch. Example: q=(0,0,0,1) leaves only the diagonal s.x, s.y, s.z; q=(0,0,0.7071,0.7071), a
// quarter turn about z, gives m[0]=0, m[1]=s.x, m[4]=-s.y, m[5]=0, so x is carried onto y.
void KSS_Matrix4::SetTRS(const KSS_Vector3& t, const KSS_Vector4& q, const KSS_Vector3& s)
{
    // Each product is computed once and shared by the nine rotation terms below.
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // Row i of the rotation scaled by s[i]; the translation row last.
    m[0] = s.x * (1.0f - 2.0f * (yy + zz));
    m[1] = s.x * (2.0f * (xy + wz));
    m[2] = s.x * (2.0f * (xz - wy));
    // Column 3 stays 0 with m[15]=1, so w stays 1 and the matrix stays affine.
    m[3] = 0.0f;
    m[4] = s.y * (2.0f * (xy - wz));
    m[5] = s.y * (1.0f - 2.0f * (xx + zz));
    m[6] = s.y * (2.0f * (yz + wx));
    m[7] = 0.0f;
    m[8] = s.z * (2.0f * (xz + wy));
    m[9] = s.z * (2.0f * (yz - wx));
    m[10] = s.z * (1.0f - 2.0f * (xx + yy));
    m[11] = 0.0f;
    m[12] = t.x;
    m[13] = t.y;
    m[14] = t.z;
    m[15] = 1.0f;
}

bool KSS_Matrix4::Invert()
{
    // a aliases m, but m is not written until every cofactor and the determinant exist, so all of
    // them are computed from the original matrix.
    const float* a = m;
    float inv[16];
    // Each inv entry is a signed 3x3 minor (a cofactor), stored transposed, so inv ends up as the
    // adjugate.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] +
             a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] +
             a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] -
              a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] +
              a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];

    // Expansion along row 0: the first-row elements times their cofactors, which sit in inv[0],
    // inv[4], inv[8] and inv[12].
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // A small determinant (a matrix that scales by 1/100) still has an exact inverse; only
    // one without a finite reciprocal is singular.
    const float reciprocal = det != 0.0f ? 1.0f / det : 0.0f;
    // Example: det=1e-39 gives a 1/det above FLT_MAX, an infinite reciprocal, so the matrix counts
    // as singular; a NaN det also fails isfinite. On this path m is overwritten with the adjugate,
    // not left as it was.
    if (det == 0.0f || !std::isfinite(reciprocal)) {
        std::memcpy(m, inv, sizeof(m));
        return false;
    }
    for (int i = 0; i < 16; ++i)
        m[i] = inv[i] * reciprocal;
    return true;
}

}  // namespace ks::math
