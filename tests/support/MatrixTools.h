// Matrices and points for tests of the engine's matrix order: a point is a row vector times
// the matrix, the translation sits in elements 12 to 14.
#pragma once
#include "math/KSS_Matrix4.h"

#include <array>

namespace kstest {

inline ks::math::KSS_Matrix4 Translation(float x, float y, float z)
{
    ks::math::KSS_Matrix4 m;
    m.Identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

inline ks::math::KSS_Matrix4 Scale(float s)
{
    ks::math::KSS_Matrix4 m;
    m.Identity();
    m.m[0] = m.m[5] = m.m[10] = s;
    return m;
}

// The point (x, y, z, 1) through the matrix.
inline std::array<float, 4> Transform(const ks::math::KSS_Matrix4& m, float x, float y, float z)
{
    const float in[4] = {x, y, z, 1};
    std::array<float, 4> out = {};
    for (int col = 0; col < 4; ++col)
        for (int k = 0; k < 4; ++k)
            out[col] += in[k] * m.m[k * 4 + col];
    return out;
}

}  // namespace kstest
