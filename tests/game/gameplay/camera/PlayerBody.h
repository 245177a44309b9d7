#pragma once
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"

namespace GameTest
{
// The player's drawn body as the camera meets it: the player model's closed convex pieces (boots, legs,
// torso, pack, arms, neck, helmet, visor, antenna) in their bind pose, read from the staged model file and
// placed by the player actor's transform.
class PlayerBody
{
public:
    using Vec3 = CommonUtilities::Vector3<float>;

    // Reads "Meshes/SK_Player.fbx" under the asset root; the model importer must be initialised.
    PlayerBody();

    bool IsLoaded() const { return !myPieces.empty(); }
    int PieceCount() const { return static_cast<int>(myPieces.size()); }
    // How far the point stands outside the body placed by the transform: for each piece, the greatest
    // distance of the point in front of one of its faces' planes (negative inside it), the least over the
    // pieces. Never more than the true distance to the body, so a point with a clearance above the camera's
    // near plane sees no part of the body cut open.
    float Clearance(const CommonUtilities::Matrix4x4<float>& placement, const Vec3& point) const;
    // Every corner of the body's surface, once, in the model's frame.
    const std::vector<Vec3>& Corners() const { return myCorners; }
    static Vec3 Place(const CommonUtilities::Matrix4x4<float>& placement, const Vec3& point);

private:
    struct Plane
    {
        Vec3 normal;          // outward, unit length
        float offset = 0.0f;  // normal . point on the plane
    };
    std::vector<std::vector<Plane>> myPieces;
    std::vector<Vec3> myCorners;
};
}  // namespace GameTest
