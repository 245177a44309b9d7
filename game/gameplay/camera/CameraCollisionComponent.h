#pragma once
#include <array>
#include <cstddef>

#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"
#include "engine/world/physics/QueryHit.h"
#include "game/gameplay/camera/CameraSeeThrough.h"

class CameraOrbitComponent;
struct SweepQuery;

// Keeps the orbit camera on its line and out of the world. Each update it sweeps a sphere back from the point
// the camera looks at (the pivot, at the player's head) along the line the look input gives, and puts the
// camera on that line no further out than the room there is: whatever static thing the sweep meets pulls the
// camera in at once, and it eases out again. Thin things (posts, tree trunks) never pull it in: a camera that
// would stand in one stands just beyond it instead, and what thin thing stands between the camera and the
// player is drawn as a screen door. The camera's heading and pitch are always the orbit's, and nothing
// decided here outlives the update: one place, heading and pitch give one view. The closer the camera comes
// to the player, the more of the player it leaves out of the picture, down to nothing at its body.
class CameraCollisionComponent : public Component
{
public:
    static constexpr float SweepRadius = 15.0f;
    // The camera stops this far in front of a hit.
    static constexpr float HitMargin = 30.0f;
    // A static body no wider than this across the ground either way (a post, a tree trunk) is thin: the
    // camera looks through it rather than coming in.
    static constexpr float ThinWidth = 100.0f;
    // What stands within this of the way from the camera to the player's body is in the way.
    static constexpr float SeeThroughRadius = 25.0f;
    // The player's drawn body, around the axis through its foot: out to the shoulders, up to the antenna's
    // tip.
    static constexpr float BodyRadius = 45.0f;
    static constexpr float BodyHeight = 255.0f;
    // Closer to the body than this (more than the camera's near plane), the camera counts as within it.
    static constexpr float BodyClearance = 5.0f;
    // From this far off its body in, the player fades out: the share of its pixels drawn falls with the
    // square of the distance, so that the closer the camera, the more of the picture the player leaves to
    // what lies ahead. Out here the body seen whole takes about a tenth of the picture (16:9, 55 degrees
    // across); twice as close, seen whole, it would take a quarter.
    static constexpr float PlayerFadeDistance = 300.0f;

    explicit CameraCollisionComponent(Actor* owner);
    ~CameraCollisionComponent() override;

    void Update(float deltaSeconds) override;
    // Three quarters of the orbit's look offset above the target: a point inside the player's capsule, from
    // which the way to the point the camera looks at is swept.
    void SetTargetOffset(const CommonUtilities::Vector3<float>& offset) { myOffset = offset * 0.75f; }

    // How much of a thin thing, or of the player seen from close by, is drawn (1 for anything else), for the
    // frame's render submission.
    float SeeThroughOpacity(const Actor* actor) const
    {
        return actor == myTarget ? myPlayerOpacity : mySeeThrough.OpacityOf(actor);
    }
    // The thin things the camera looks through.
    static bool IsThin(const QueryHit& hit);
    // Where the camera's line starts: the point the orbit camera looks at, or, where that point lags the
    // player into or behind something, as far toward it from the player as there is room.
    const CommonUtilities::Vector3<float>& GetPivot() const { return myPivot; }

    Actor* myTarget = nullptr;
    CommonUtilities::Vector3<float> myOffset;
    float mySweepDistance = 0.0f;

private:
    // Hits a sweep reports at most; more thin things than this on one way count as a wall at the last.
    static constexpr std::size_t MostHits = 16;

    // A sphere of the radius swept from the point along the direction (normalised before use), past the
    // player.
    SweepQuery Sphere(const CommonUtilities::Vector3<float>& from,
                      const CommonUtilities::Vector3<float>& direction, float distance, float radius) const;
    // The orbit camera's pivot, as far as the player can see it (GetPivot).
    CommonUtilities::Vector3<float> ReachablePivot(const CameraOrbitComponent& orbit) const;
    // Sweeps the camera's line from the pivot and sets the orbit's distance by the first thing on it that is
    // not thin; the room up to that thing (or up to the end of the sweep) is returned.
    float MeasureLine(CameraOrbitComponent& orbit, const CommonUtilities::Vector3<float>& back);
    // The camera's distance along its line: the orbit's, and where that stands in a thin thing, just beyond
    // it when there is room there, else just in front of it.
    float PlaceOnLine(const CommonUtilities::Vector3<float>& back, float distance, float room) const;
    // Where the swept sphere has left the thin thing's box, along the line.
    float LeavesAt(const QueryHit& hit, const CommonUtilities::Vector3<float>& back) const;
    // The sweep without the orbit camera (another camera mode, or nothing followed): from above the target
    // toward the camera, setting the orbit's distance to the room it finds.
    void MeasureTowardTheCamera(CameraOrbitComponent* orbit);
    // How far the point stands outside the player's body (a capsule of BodyRadius around its axis, BodyHeight
    // tall) and BodyClearance; negative within.
    float BodyGap(const CommonUtilities::Vector3<float>& point) const;
    // Every thin thing on the way from the camera to the player's body around the pivot.
    void HoldWhatIsInTheWay();

    CameraSeeThrough mySeeThrough;
    float myPlayerOpacity = 1.0f;
    CommonUtilities::Vector3<float> myPivot;
    // The hits on the camera's line in this update, sorted by distance.
    std::array<QueryHit, MostHits> myHits{};
    std::size_t myHitCount = 0;
};
