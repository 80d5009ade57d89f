// The matrix type: storage order, product order, the TRS build and the inverse.
#include "math/KSS_Matrix4.h"

#include "support/MatrixTools.h"

#include <gtest/gtest.h>

#include <cmath>

using ks::math::KSS_Matrix4;
using ks::math::KSS_Vector3;
using ks::math::KSS_Vector4;
using kstest::Scale;
using kstest::Translation;

namespace {

// Reads element 4*row+column and takes the point as the row (x, y, z, 1). The fourth output is
// dropped, so the tests check elements 3 and 15 themselves.
KSS_Vector3 Apply(const KSS_Matrix4& m, KSS_Vector3 p)
{
    // Row vector times matrix: the translation sits in elements 12 to 14.
    return {p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
            p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
            p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
}

// Compares the sixteen elements one at a time. A tolerance of 0 asks for exact equality, and each
// message names the index that differs.
void ExpectNear(const KSS_Matrix4& a, const KSS_Matrix4& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

}  // namespace

TEST(KSS_Matrix4, ProductAppliesLeftThenRight)
{
    KSS_Matrix4 m = Translation(1, 2, 3);
    // Traced: (1,1,1) moves to (2,3,4) and then doubles to (4,6,8). Scaling first would give
    // (3,4,5), so m.Multiply(x) applies m before x.
    m.Multiply(Scale(2));  // move, then scale
    const KSS_Vector3 p = Apply(m, {1, 1, 1});
    EXPECT_FLOAT_EQ(p.x, 4);
    EXPECT_FLOAT_EQ(p.y, 6);
    EXPECT_FLOAT_EQ(p.z, 8);

    KSS_Matrix4 self = Translation(1, 0, 0);
    self.Multiply(self);  // the product reads its operand before writing
    // Moving by 1 and then by 1 again must leave exactly 2 in element 12.
    EXPECT_FLOAT_EQ(self.m[12], 2);
}

TEST(KSS_Matrix4, CopyAndAssign)
{
    const KSS_Matrix4 source = Translation(5, 6, 7);
    KSS_Matrix4 a, b;
    // Copy returns its own address. Assign's return value is not checked.
    EXPECT_EQ(a.Copy(source), &a);
    b.Assign(source);
    ExpectNear(a, source, 0);
    ExpectNear(b, source, 0);
}

TEST(KSS_Matrix4, SetTRSScalesRotatesThenMoves)
{
    // sqrt(0.5) is both the sine and the cosine of 45 degrees. So (0, 0, half, half) turns a
    // quarter turn about z, and (0, 0, 0, 1) does not turn at all. In "all three", (1,0,0) scales
    // to (3,0,0), turns to (0,3,0) and then moves to (10,23,0).
    const float half = std::sqrt(0.5f);
    struct Case {
        const char* name;
        KSS_Vector3 translation;
        KSS_Vector4 rotation;
        KSS_Vector3 scale;
        KSS_Vector3 point, expected;
    } cases[] = {
        {"scale and move", {5, 0, 0}, {0, 0, 0, 1}, {2, 2, 2}, {1, 0, 0}, {7, 0, 0}},
        {"quarter turn about z", {0, 0, 0}, {0, 0, half, half}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}},
        {"all three", {10, 20, 0}, {0, 0, half, half}, {3, 1, 1}, {1, 0, 0}, {10, 23, 0}},
        {"half turn about x", {0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}, {0, 1, 2}, {0, -1, -2}},
    };
    for (const Case& c : cases) {
        KSS_Matrix4 m;
        m.SetTRS(c.translation, c.rotation, c.scale);
        const KSS_Vector3 p = Apply(m, c.point);
        EXPECT_NEAR(p.x, c.expected.x, 1e-5f) << c.name;
        EXPECT_NEAR(p.y, c.expected.y, 1e-5f) << c.name;
        EXPECT_NEAR(p.z, c.expected.z, 1e-5f) << c.name;
        // The fourth column must stay (0, 0, 0, 1), and Apply never reads it.
        EXPECT_EQ(m.m[3], 0.0f) << c.name;
        EXPECT_EQ(m.m[15], 1.0f) << c.name;
    }
}

TEST(KSS_Matrix4, InvertGivesTheInverse)
{
    const float half = std::sqrt(0.5f);
    KSS_Matrix4 identity;
    identity.Identity();
    struct Case {
        const char* name;
        KSS_Matrix4 matrix;
    } cases[] = {
        {"identity", identity},
        {"moved, turned, scaled", {}},
        // Determinant 1e-6, below the float epsilon: still an ordinary inverse.
        {"scaled to a hundredth", Scale(0.01f)},
        {"scaled to a thousandth", Scale(0.001f)},
    };
    // This row is filled after the array because SetTRS is a member call. Its unequal scale (2,
    // 0.5, 4) gives an inverse that is more than a rotation undone.
    cases[1].matrix.SetTRS({3, -4, 5}, {0, 0, half, half}, {2, 0.5f, 4});
    for (const Case& c : cases) {
        KSS_Matrix4 inverse = c.matrix;
        ASSERT_TRUE(inverse.Invert()) << c.name;
        KSS_Matrix4 product = c.matrix;
        // Each matrix times its inverse must give the identity to within 1e-4.
        product.Multiply(inverse);
        ExpectNear(product, identity, 1e-4f);
    }
    KSS_Matrix4 small = Scale(0.01f);
    small.Invert();
    // The diagonal must read 100, which shows the adjugate was divided by the tiny determinant.
    EXPECT_NEAR(small.m[0], 100.0f, 1e-3f);
}

TEST(KSS_Matrix4, SingularMatrixKeepsItsAdjugate)
{
    KSS_Matrix4 zero{};
    EXPECT_FALSE(zero.Invert());
    for (float v : zero.m)
        EXPECT_EQ(v, 0.0f);

    // Rank 3: the adjugate is not zero, and it is stored undivided.
    KSS_Matrix4 flat;
    flat.Identity();
    flat.m[10] = 0.0f;
    EXPECT_FALSE(flat.Invert());
    // For diag(1, 1, 0, 1), each diagonal adjugate entry is the product of the other three. That
    // gives 1 at element 10 and 0 at element 0.
    EXPECT_EQ(flat.m[10], 1.0f);
    EXPECT_EQ(flat.m[0], 0.0f);
}
