/*
 * Blends two joint matrices by splitting each into scale, rotation and translation, mixing the
 * parts separately and composing a new matrix from them.
 */
#include "engine/assets/animation/TransformBlend.h"

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"

CommonUtilities::Matrix4x4<float> BlendTransforms(const CommonUtilities::Matrix4x4<float>& from,
                                                  const CommonUtilities::Matrix4x4<float>& to, float t)
{
    using CommonUtilities::Matrix4x4;
    using CommonUtilities::Quaternion;
    using CommonUtilities::Vector3;
    const float clamped = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;  // NaN counts as 0
    Vector3<float> scaleA, scaleB, translationA, translationB;
    Quaternion<float> rotationA, rotationB;
    Matrix4x4<float>::Decompose(from, scaleA, rotationA, translationA);
    Matrix4x4<float>::Decompose(to, scaleB, rotationB, translationB);
    // With t = 0.25, scales of 1 and 3 give 1 + (3 - 1) * 0.25 = 1.5; with t = 2 the clamped
    // factor 1 gives 3.
    return Matrix4x4<float>::Compose(scaleA + (scaleB - scaleA) * clamped,
                                     Quaternion<float>::Slerp(rotationA, rotationB, t),
                                     translationA + (translationB - translationA) * clamped);
}
