#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/core/math/CommonUtilities.h"
#include "tests/support/EstimateBounds.h"

namespace
{
using CommonUtilities::Matrix4x4f;
using CommonUtilities::Quaternion;
using CommonUtilities::Vector2;
using CommonUtilities::Vector3;
using CommonUtilities::Vector4;

constexpr float kPi = 3.14159265358979f;
using EstimateBounds::kDecomposedRotation;
using EstimateBounds::kFastLength;
using EstimateBounds::kNormalised;
using EstimateBounds::kRounding;

void ExpectNear(const Vector3<float>& a, const Vector3<float>& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The same rotation up to sign.
void ExpectSameRotation(const Quaternion<float>& a, const Quaternion<float>& b, float tolerance)
{
    EXPECT_NEAR(std::fabs(a.Dot(b)), 1.0f, tolerance);
}

TEST(Vector3, NormalizeUsesEstimatePlusOneNewtonStep)
{
    Vector3<float> zero;
    zero.Normalize();
    EXPECT_EQ(zero, Vector3<float>());

    // Within the refined estimate's error (and the rounding of 0.6 and 0.8 to floats).
    Vector3<float> v{3, 0, 4};
    v.Normalize();
    EXPECT_NEAR(v.x, 0.6f, 0.6f * (kNormalised + kRounding));
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_NEAR(v.z, 0.8f, 0.8f * (kNormalised + kRounding));

    // Bit-exact against the instruction sequence, not against 1/sqrt.
    Vector3<float> w{1.0f, 2.0f, 2.0f};
    const float d = w.y * w.y + w.x * w.x + w.z * w.z;
    const float r0 = CommonUtilities::ReciprocalSqrtEstimate(d);
    const float r = r0 * (1.5f - 0.5f * (d * (r0 * r0)));
    w.Normalize();
    EXPECT_EQ(w.x, 1.0f * r);
    EXPECT_EQ(w.z, 2.0f * r);
    // The bare estimate is only within its bound of 1/3; one step brings it far closer.
    EXPECT_NEAR(r0 * 3.0f, 1.0f, EstimateBounds::kEstimate + kRounding);
    EXPECT_NEAR(r * 3.0f, 1.0f, kNormalised);

    Vector3<float> negativeZero{-0.0f, 0.0f, -0.0f};
    negativeZero.Normalize();
    EXPECT_EQ(negativeZero, Vector3<float>());
}

TEST(Matrix4x4, ComposeDecomposeRoundTrip)
{
    struct Case
    {
        Vector3<float> scale;
        Quaternion<float> rotation;
        Vector3<float> translation;
    };
    const Case cases[] = {
        {{1, 1, 1}, {}, {0, 0, 0}},
        {{2, 3, 4}, Quaternion<float>::FromAxisAngle({0, 1, 0}, 0.7f), {10, -20, 30}},
        {{0.5f, 0.5f, 0.5f}, Quaternion<float>::FromAxisAngle({1, 0, 0}, kPi * 0.9f), {1, 2, 3}},
        {{1, 2, 1}, Quaternion<float>::FromAxisAngle({0, 0, 1}, -kPi * 0.95f), {0, 0, -5}},
        {{3, 1, 2},
         Quaternion<float>::FromAxisAngle(Vector3<float>{1, 1, 1}.GetNormalized(), 2.5f),
         {4, 5, 6}},
        {{1, 1, 1}, Quaternion<float>::FromAxisAngle({0, 1, 0}, kPi), {0, 0, 0}},  // trace -1: later branches
    };
    for (const Case& c : cases)
    {
        const Matrix4x4f m = Matrix4x4f::Compose(c.scale, c.rotation, c.translation);
        Vector3<float> scale;
        Quaternion<float> rotation;
        Vector3<float> translation;
        Matrix4x4f::Decompose(m, scale, rotation, translation);
        // The composed rows are the scales times rows of the quaternion's rotation, unit to a few
        // roundings; their fast lengths are the scales to the estimate's bound.
        const float rowError = kFastLength + 4.0f * kRounding;
        EXPECT_NEAR(scale.x, c.scale.x, c.scale.x * rowError);
        EXPECT_NEAR(scale.y, c.scale.y, c.scale.y * rowError);
        EXPECT_NEAR(scale.z, c.scale.z, c.scale.z * rowError);
        ExpectSameRotation(rotation, c.rotation, kDecomposedRotation);
        EXPECT_EQ(translation, c.translation);
    }
}

TEST(Matrix4x4, ComposeRowsAreScaledRotationRows)
{
    // 90 degrees about y: the right axis (row 0) turns onto -z in this quaternion convention.
    const auto q = Quaternion<float>::FromAxisAngle({0, 1, 0}, kPi / 2);
    const Matrix4x4f m = Matrix4x4f::Compose({2, 1, 1}, q, {5, 6, 7});
    ExpectNear(m.GetRight(), {0, 0, 2}, 1e-6f);
    ExpectNear(m.GetUp(), {0, 1, 0}, 1e-6f);
    ExpectNear(m.GetForward(), {-1, 0, 0}, 1e-6f);
    EXPECT_EQ(m.GetPosition(), (Vector3<float>{5, 6, 7}));
    EXPECT_EQ(m(3, 3), 1.0f);
    EXPECT_EQ(m(0, 3), 0.0f);
}

TEST(Matrix4x4, DecomposeIdentityAndZeroRow)
{
    Vector3<float> scale;
    Quaternion<float> rotation;
    Vector3<float> translation;
    Matrix4x4f::Decompose(Matrix4x4f{}, scale, rotation, translation);
    // The scales are the bare estimate's fast lengths; the rotation comes from rows normalised with
    // the refined estimate. Both sets of bits differ between processors, within these bounds.
    ExpectNear(scale, {1, 1, 1}, kFastLength);
    EXPECT_NEAR(rotation.w, 1.0f, kDecomposedRotation);
    EXPECT_EQ(rotation.x, 0.0f);
    EXPECT_EQ(rotation.y, 0.0f);
    EXPECT_EQ(rotation.z, 0.0f);
    EXPECT_EQ(translation, (Vector3<float>{}));

    Matrix4x4f flat;
    flat.SetRow(1, {0, 0, 0, 0});
    Matrix4x4f::Decompose(flat, scale, rotation, translation);
    EXPECT_EQ(scale.y, 0.0f);
    EXPECT_NEAR(scale.x, 1.0f, kFastLength);
    // Trace = 2 > 0 with the zero row left zero: w = sqrt(3)/2, the rest 0.
    EXPECT_NEAR(rotation.w, std::sqrt(3.0f) / 2.0f, kDecomposedRotation);
    EXPECT_EQ(rotation.x, 0.0f);
}

TEST(Matrix4x4, ProductsAndInverses)
{
    const Matrix4x4f local = Matrix4x4f::CreateTranslation({1, 0, 0});
    const Matrix4x4f parent =
        Matrix4x4f::CreateRotationAroundY(kPi / 2) * Matrix4x4f::CreateTranslation({0, 0, 10});
    const Matrix4x4f world = local * parent;  // child world = local * parent world
    // Left-handed y rotation by +90 degrees takes +x to -z.
    ExpectNear(world.GetPosition(), {0, 0, 9}, 1e-5f);

    const Matrix4x4f m =
        Matrix4x4f::Compose({2, 3, 4}, Quaternion<float>::FromAxisAngle({0, 1, 0}, 0.3f), {1, 2, 3});
    const Matrix4x4f identity = m * m.GetInverse();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(identity[static_cast<std::size_t>(i)], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f);
    }
    const Matrix4x4f rigid = parent * parent.GetFastInverse();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(rigid[static_cast<std::size_t>(i)], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f);
    }
    Matrix4x4f singular;
    singular.SetRow(0, {0, 0, 0, 0});
    EXPECT_EQ(singular.GetInverse(), Matrix4x4f{});

    const Vector4<float> p = Vector4<float>{1, 0, 0, 1} * parent;
    EXPECT_NEAR(p.z, 9.0f, 1e-5f);
    EXPECT_EQ(p.w, 1.0f);
}

TEST(Matrix4x4, FastInverseTransposesTheAxesAndTurnsThePositionBack)
{
    struct Case
    {
        const char* what;
        std::array<float, 16> m;
        std::array<float, 16> expected;
    };
    const Case cases[] = {
        {"identity",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"quarter turn about z, placed at (5, 6, 7)",
         {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1},
         {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, -6, 5, -7, 1}},
        // Rows are taken as they are (no normalising) and the last column of the input is ignored.
        {"scaled axes and a last column",
         {2, 0, 0, 7, 0, 3, 0, 8, 0, 0, 4, 9, 1, 2, 3, 5},
         {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, -2, -6, -12, 1}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Matrix4x4f(c.m).GetFastInverse(), Matrix4x4f(c.expected)) << c.what;
    }
}

TEST(Quaternion, SlerpBranches)
{
    const Quaternion<float> a = Quaternion<float>::FromAxisAngle({0, 1, 0}, 0.0f);
    const Quaternion<float> b = Quaternion<float>::FromAxisAngle({0, 1, 0}, kPi / 2);

    // Sine path, halfway: 45 degrees, unit length.
    const Quaternion<float> half = Quaternion<float>::Slerp(a, b, 0.5f);
    ExpectSameRotation(half, Quaternion<float>::FromAxisAngle({0, 1, 0}, kPi / 4), 1e-6f);
    EXPECT_NEAR(half.Length(), 1.0f, 1e-6f);

    // Equal rotations take the plain interpolation and give back a.
    EXPECT_EQ(Quaternion<float>::Slerp(a, a, 0.3f), a);

    // q and -q: the second is negated first, so the result is q.
    const Quaternion<float> q = Quaternion<float>::FromAxisAngle({1, 0, 0}, 1.0f);
    const Quaternion<float> r = Quaternion<float>::Slerp(q, -q, 0.5f);
    EXPECT_NEAR(r.w, q.w, 1e-6f);
    EXPECT_NEAR(r.x, q.x, 1e-6f);

    // Just above the threshold: the lerp is not normalised.
    const Quaternion<float> near1{0.9999f, 0.0141f, 0, 0};
    const Quaternion<float> lerped = Quaternion<float>::Slerp(Quaternion<float>{1, 0, 0, 0}, near1, 0.5f);
    EXPECT_FLOAT_EQ(lerped.w, (1.0f + 0.9999f) / 2);
    EXPECT_FLOAT_EQ(lerped.x, 0.0141f / 2);

    // dot exactly 0.9995 takes the sine path: the result is normalised.
    const Quaternion<float> c{0.9995f, 0, 0, 0};
    const Quaternion<float> sine = Quaternion<float>::Slerp(Quaternion<float>{1, 0, 0, 0}, c, 0.5f);
    EXPECT_NEAR(sine.Length(), 1.0f, 1e-5f);
}

TEST(Frustum, BoxTestsAgainstAHandBuiltFrustum)
{
    // A box-shaped frustum: -10..10 on x and y, 1..100 on z, normals inward.
    CommonUtilities::Frustum<float> f;
    f.planes = {{{{-10, 0, 0}, {1, 0, 0}},
                 {{10, 0, 0}, {-1, 0, 0}},
                 {{0, -10, 0}, {0, 1, 0}},
                 {{0, 10, 0}, {0, -1, 0}},
                 {{0, 0, 1}, {0, 0, 1}},
                 {{0, 0, 100}, {0, 0, -1}}}};
    struct Case
    {
        Vector3<float> min, max;
        bool inside;
    };
    const Case cases[] = {
        {{-1, -1, 10}, {1, 1, 12}, true},       // wholly inside
        {{5, 5, 50}, {20, 20, 60}, true},       // crossing two planes counts as inside
        {{11, -1, 10}, {12, 1, 12}, false},     // wholly behind the right plane
        {{-1, -1, -5}, {1, 1, 0.5f}, false},    // behind the near plane
        {{-1, -1, 150}, {1, 1, 200}, false},    // beyond the far plane
        {{10, -1, 10}, {12, 1, 12}, true},      // touching a plane
        {{11, -20, -5}, {12, 20, 200}, false},  // crosses others, but wholly behind one
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(f.IntersectsBox(c.min, c.max), c.inside) << c.min.x << "," << c.min.z;
    }
    EXPECT_TRUE(f.Contains({0, 0, 50}));
    EXPECT_FALSE(f.Contains({0, 0, 0}));
}

TEST(Curve, EvaluateAndAddKey)
{
    CommonUtilities::Curve<float> empty;
    EXPECT_EQ(empty.Evaluate(0.5f), 0.0f);

    CommonUtilities::Curve<float> c;
    c.AddKey(0.25f, 10.0f);
    c.AddKey(0.75f, 20.0f);
    c.AddKey(0.5f, 100.0f);
    ASSERT_EQ(c.keys.size(), 3u);
    EXPECT_EQ(c.keys[1].position, 50000u);  // kept sorted by integer position
    EXPECT_EQ(c.Evaluate(0.0f), 10.0f);     // before the first key
    EXPECT_EQ(c.Evaluate(1.0f), 20.0f);     // after the last key
    EXPECT_EQ(c.Evaluate(0.5f), 100.0f);    // exactly on a key
    EXPECT_NEAR(c.Evaluate(0.375f), 55.0f, 1e-3f);
    EXPECT_NEAR(c.Evaluate(0.625f), 60.0f, 1e-3f);

    // A time mapping to the same position replaces the earlier key.
    c.AddKey(0.500004f, 7.0f);
    EXPECT_EQ(c.keys.size(), 3u);
    EXPECT_EQ(c.Evaluate(0.5f), 7.0f);

    CommonUtilities::Curve<Vector4<float>> colour;
    colour.AddKey(0.0f, {1, 0, 0, 1});
    colour.AddKey(1.0f, {0, 0, 1, 1});
    const Vector4<float> mid = colour.Evaluate(0.5f);
    EXPECT_NEAR(mid.x, 0.5f, 1e-5f);
    EXPECT_NEAR(mid.z, 0.5f, 1e-5f);
    EXPECT_EQ(mid.w, 1.0f);
}

TEST(MathString, FixedThreeDecimalsInBraces)
{
    EXPECT_EQ(CommonUtilities::ToString(Vector2<float>{1.5f, -2.0f}), "{1.500; -2.000}");
    EXPECT_EQ(CommonUtilities::ToString(Vector3<float>{0.0f, 1.0f / 3.0f, 1234.5678f}),
              "{0.000; 0.333; 1234.568}");
    EXPECT_EQ(CommonUtilities::ToString(Vector4<float>{1, 2, 3, 4}), "{1.000; 2.000; 3.000; 4.000}");
}
}  // namespace
