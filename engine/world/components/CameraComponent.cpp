/*
 * Builds the culling frustum from the owner's transform at the moment of the call. The camera's
 * field of view is widened and its eye moved back, a view matrix is made for that eye, and the six
 * planes are read from the product of view and projection. Nothing is cached, so each call follows
 * the actor and the window size.
 */
#include "engine/world/components/CameraComponent.h"

#include <cmath>

#include "engine/render/GraphicsEngine.h"
#include "engine/world/Actor.h"

CameraComponent::CameraComponent(Actor* owner, float horizontalFovDegrees, float nearPlane, float farPlane,
                                 std::uint32_t width, std::uint32_t height)
    : Component(owner), projection(horizontalFovDegrees, nearPlane, farPlane, width, height)
{
}

CommonUtilities::Frustum<float> CameraComponent::GetFrustum() const
{
    using CommonUtilities::Vector3;
    const CommonUtilities::Matrix4x4<float>& frame = owner->transform;
    const Vector3<float> right = frame.GetRight();
    const Vector3<float> up = frame.GetUp();
    const Vector3<float> forward = frame.GetForward();
    const Vector3<float> position = frame.GetPosition();

    // A minimised window has no aspect ratio; cull as for a square view until it comes back.
    GraphicsEngine::ClientSize size = GraphicsEngine::GetInstance().GetClientSize();
    if (size.width == 0 || size.height == 0)
    {
        size = {1, 1};
    }
    // The aspect ratio comes from the window as it is now, not from the size given to the
    // constructor. A field of view of 90 degrees is culled as 115.
    const CommonUtilities::Matrix4x4<float> cullingProjection = PerspectiveProjection::BuildMatrix(
        projection.GetFov() + CullingFovMarginDegrees, projection.GetNear(), projection.GetFar(),
        static_cast<float>(size.width), static_cast<float>(size.height));

    // Starting behind the camera makes the frustum already wide where the camera stands.
    const Vector3<float> eye = position - forward.GetNormalized() * CullingPullBack;
    CommonUtilities::Matrix4x4<float> view;
    view(0, 0) = right.x;
    view(0, 1) = up.x;
    view(0, 2) = forward.x;
    view(1, 0) = right.y;
    view(1, 1) = up.y;
    view(1, 2) = forward.y;
    view(2, 0) = right.z;
    view(2, 1) = up.z;
    view(2, 2) = forward.z;
    // The translation sits in the last row because points are multiplied as row vectors; the plane
    // extraction below reads columns for the same reason.
    view(3, 0) = -eye.Dot(right);
    view(3, 1) = -eye.Dot(up);
    view(3, 2) = -eye.Dot(forward);
    view(3, 3) = 1.0f;

    const CommonUtilities::Matrix4x4<float> m = view * cullingProjection;
    auto column = [&m](int j) { return CommonUtilities::Vector4<float>{m(0, j), m(1, j), m(2, j), m(3, j)}; };
    const auto c0 = column(0);
    const auto c1 = column(1);
    const auto c2 = column(2);
    const auto c3 = column(3);
    // A point is inside when its x, y and z each lie between -w and w. For example w + x >= 0
    // gives c3 + c0, so the normals point inwards.
    const CommonUtilities::Vector4<float> planes[6] = {c3 + c0, c3 - c0, c3 + c1, c3 - c1, c3 + c2, c3 - c2};

    CommonUtilities::Frustum<float> frustum;
    for (std::size_t i = 0; i < 6; ++i)
    {
        const Vector3<float> n{planes[i].x, planes[i].y, planes[i].z};
        const float length = n.Length();
        const Vector3<float> normal = n.GetNormalized();
        frustum.planes[i].normal = normal;
        // The plane's point nearest the origin. Plane (0, 0, 2, -10) has length 2 and gives normal
        // (0, 0, 1) and point (0, 0, 5). A zero length would divide by zero, so the origin is
        // used.
        frustum.planes[i].point = length > 0.0f ? normal * (-planes[i].w / length) : Vector3<float>{};
    }
    return frustum;
}
