#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"
#include "engine/world/physics/QueryHit.h"
#include "game/gameplay/camera/BodyBound.h"
#include "game/gameplay/camera/CameraSeeThrough.h"

class CameraOrbitComponent;
struct SweepQuery;

// Keeps the orbit camera on its line and out of the world. Each update it sweeps a sphere back from the point
// the camera looks at (the pivot, at the player's head) along the line the look input gives, and puts the
// camera on that line no further out than the room there is: whatever static thing the sweep meets pulls the
// camera in at once, and it eases out again. Thin things (posts, tree trunks) never pull it in: a camera that
// would stand in one stands just beyond it instead, and what thin thing stands between the camera and the
// player is drawn as a screen door. So is whatever else hides the player's body below the line (a ramp's
// side, a ship's wing, a rock) while the camera stays out; only the level's ground is never seen through:
// where it hides the body's chest, the camera comes in along its line until the chest is in sight. The
// camera's heading and pitch are always the orbit's, and nothing decided here outlives the update: one place,
// heading and pitch give one view. The more of the picture the player's body would cover, the less of it is
// drawn, down to nothing.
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
    // The player's body, around the axis through its foot, out to the shoulders: what stands within this of
    // the way to the pivot stands beside the player, not in the way.
    static constexpr float BodyRadius = 45.0f;
    // Points up the player's axis from its foot, below the pivot: whatever static thing hides one of them
    // from the camera (but what the player stands on) is drawn see-through while it does, as thin things are,
    // so that something lower than the camera's line never hides the legs and chest while the camera stays
    // out.
    static constexpr std::array<float, 4> BodyHeights{20.0f, 65.0f, 110.0f, 155.0f};
    // The sight of each point is a thin line, which stops the capsule's radius short of the axis: the body
    // itself, and what only touches its side, do not hide it.
    static constexpr float SightRadius = 2.0f;
    static constexpr float CapsuleRadius = 20.0f;
    // The level's ground (the floors and slabs its files tag so, which run far down under their tops) is
    // never drawn see-through: seen through, it would show what lies under the level. Where it hides the
    // chest from where the camera would stand, the camera comes in along its line instead, to where the
    // chest and all above it are in sight: the shoulders, arms, pack and helmet above it cover more of the
    // picture than the rest of the body below (measured: with the body hidden up to this height, some two
    // thirds of it still shows, and half at about 140).
    static constexpr const char* GroundTag = "ground";
    static constexpr float ChestHeight = 120.0f;
    // The player fades by how much of the picture its body could cover in this frame, for the camera's place
    // and field of view (the rectangle round its posed body, BodyBound): whole while that is a twelfth of the
    // picture or less, which it stays at the orbit's distance at every pitch; nothing from an eighth on, so
    // that what the player's body veils of the view ahead is never more than that, however close the camera.
    static constexpr float WholeShare = 1.0f / 12.0f;
    static constexpr float GoneShare = 1.0f / 8.0f;
    // A screen door shows in every cell of its pattern where it keeps any pixel: the renderer's repeats every
    // this many pixels each way, so the share is counted in whole cells of the frame's picture.
    static constexpr std::uint32_t ScreenDoorCell = 4;

    explicit CameraCollisionComponent(Actor* owner);
    ~CameraCollisionComponent() override;

    void Update(float deltaSeconds) override;
    // Three quarters of the orbit's look offset above the target: a point inside the player's capsule, from
    // which the way to the point the camera looks at is swept.
    void SetTargetOffset(const CommonUtilities::Vector3<float>& offset) { myOffset = offset * 0.75f; }

    // How much of a thin thing, or of a player filling the picture, is drawn (1 for anything else), for the
    // frame's render submission.
    float SeeThroughOpacity(const Actor* actor) const
    {
        return actor == myTarget ? PlayerOpacity() : mySeeThrough.OpacityOf(actor);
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
    // How much of the player is drawn for where the camera stands now and what it sees (1 without a camera
    // or a body to judge by): worked out when first asked after an update, which the frame's drawing does
    // once (the camera updates twice a frame; a frame that is not drawn needs none).
    float PlayerOpacity() const;
    // Where the level's ground hides the chest from where the camera would stand, limits the orbit's distance
    // to where it does not; the room on the line is returned, so limited.
    float KeepTheChestInSight(CameraOrbitComponent& orbit, const CommonUtilities::Vector3<float>& back,
                              float room, const Actor* ground);
    bool IsGround(const QueryHit& hit) const;
    // Every thin thing on the way from the camera to the player's body around the pivot, and every other
    // thing that hides a point of the body from the camera, but the ground.
    void HoldWhatIsInTheWay(const Actor* ground);
    // What the player stands on, if anything is under its foot.
    const Actor* GroundUnderTheTarget() const;

    std::uint32_t myGroundTag = 0;
    CameraSeeThrough mySeeThrough;
    mutable BodyBound myBody;
    mutable float myPlayerOpacity = 1.0f;
    mutable bool myPlayerOpacityKnown = false;
    CommonUtilities::Vector3<float> myPivot;
    // The hits on the camera's line in this update, sorted by distance.
    std::array<QueryHit, MostHits> myHits{};
    std::size_t myHitCount = 0;
};
