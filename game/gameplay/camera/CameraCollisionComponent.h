#pragma once
#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"
#include "game/gameplay/camera/CameraSeeThrough.h"

class CameraOrbitComponent;
struct QueryHit;
struct SweepQuery;

namespace Kiv
{
class PhysicsObject;
}

// Sweeps a sphere from the player toward where the orbit camera wants to be each update and pulls the orbit
// camera in front of the static geometry it meets, at once (it eases out again); moving bodies do not pull it
// in, and neither do thin things (posts, tree trunks): those are drawn as a screen door while they stand
// between the camera and the player. Close to the player the camera moves aside and looks past its shoulder,
// and the player fades to a screen door as it fills the picture. Whatever the easing, in no update does the
// orbit camera stand inside a static body (it comes in along its line at once) or inside the player's drawn
// body (it goes out along its line and up over the head, as far as there is room, and further up, eased, so
// that the head does not fill the picture), and its pitch and heading are always the look input's.
class CameraCollisionComponent : public Component
{
public:
    static constexpr float SweepRadius = 15.0f;
    // The camera stops this far in front of a hit.
    static constexpr float HitMargin = 30.0f;
    // Close to the player the camera moves aside to look past its shoulder: this far at the point it looks
    // at (just clear of the shoulder), less the further out it is, not at all from ShoulderDistance out.
    static constexpr float ShoulderShift = 55.0f;
    static constexpr float ShoulderDistance = 200.0f;
    // The whole shift needs this much room behind the player beyond its body; less room, less shift.
    static constexpr float ShoulderRoom = 30.0f;
    // The helmet's centre above the player's foot, which the camera over the head keeps in the picture this
    // far (radians, 3 degrees) inside its lower edge.
    static constexpr float HeadHeight = 214.0f;
    static constexpr float HeadInPictureMargin = 0.052f;
    // A static body no wider than this across the ground either way (a post, a tree trunk) is thin: the
    // camera looks through it rather than coming in.
    static constexpr float ThinWidth = 100.0f;
    // What stands within this of the way from the camera to the player's body is in the way.
    static constexpr float SeeThroughRadius = 25.0f;
    // Closer than this to a static surface the camera counts as inside the body and comes in at once.
    static constexpr float SurfaceClearance = 5.0f;
    // The player's drawn body, around the axis through its foot: out to the shoulders, up to the antenna's
    // tip.
    static constexpr float BodyRadius = 45.0f;
    static constexpr float BodyHeight = 255.0f;
    // How far outside the body the camera stays: more than its near plane, so no part of the body is seen cut
    // open.
    static constexpr float BodyClearance = 5.0f;
    // Close over the player's head the player fills the picture: within this of its body it is drawn as a
    // screen door too, the more see-through the closer, down to CameraSeeThrough::Opacity at the body.
    static constexpr float PlayerFadeDistance = 100.0f;
    // Halvings of the way out of the body along the camera's line: to within a hundredth of a unit.
    static constexpr int ExitSearchSteps = 16;
    // Just clear of the body over the head, the head fills the picture: the camera rises this much further,
    // the more the closer it is to the axis, as far as there is room, eased up and down (per second of camera
    // updates).
    static constexpr float OverHeadRise = 100.0f;
    static constexpr float OverHeadRate = 6.0f;

    explicit CameraCollisionComponent(Actor* owner);
    ~CameraCollisionComponent() override;

    void Update(float deltaSeconds) override;
    // The sweep starts at three quarters of the orbit's look offset above the target.
    void SetTargetOffset(const CommonUtilities::Vector3<float>& offset) { myOffset = offset * 0.75f; }

    // How much of a thin thing, or of the player seen from close by, is drawn (1 for anything else), for the
    // frame's render submission.
    float SeeThroughOpacity(const Actor* actor) const
    {
        return actor == myTarget ? myPlayerOpacity : mySeeThrough.OpacityOf(actor);
    }
    // The thin things the camera looks through.
    static bool IsThin(const QueryHit& hit);

    Actor* myTarget = nullptr;
    CommonUtilities::Vector3<float> myOffset;
    float mySweepDistance = 0.0f;

private:
    // Measures the room and steers the orbit's distance; true when the orbit camera places the camera this
    // update.
    bool Steer();
    // A sphere of the radius swept from the point along the direction (normalised before use), past the
    // player.
    SweepQuery Sphere(const CommonUtilities::Vector3<float>& from,
                      const CommonUtilities::Vector3<float>& direction, float distance, float radius) const;
    // The sphere's way from the origin along the direction, up to the distance: false when nothing static but
    // thin things (other than the given one) is met, else the distance of the first hit.
    bool Hit(const CommonUtilities::Vector3<float>& origin, const CommonUtilities::Vector3<float>& direction,
             float distance, float& hitDistance, const Kiv::PhysicsObject* alsoThis = nullptr) const;
    // The room along the way from the origin toward the point: the hit distance less the margin; false when
    // nothing is met within the sweep distance.
    bool Room(const CommonUtilities::Vector3<float>& origin, const CommonUtilities::Vector3<float>& toward,
              float& room) const;
    // The static body within SurfaceClearance of the point, or null.
    const Kiv::PhysicsObject* InsideGeometry(const CommonUtilities::Vector3<float>& point) const;
    // A camera inside static geometry comes in along its line from the point it looks at (or, where that
    // point cannot be reached from the sweep's origin, along the line from the origin) to the first hit.
    void KeepOutOfGeometry(CameraOrbitComponent& orbit, const CommonUtilities::Vector3<float>& origin) const;
    // Close to the player, the camera aside by the shoulder shift, to the side it took last unless the other
    // has more room, as far as there is room.
    void LookPastTheShoulder(const CameraOrbitComponent& orbit);
    // The helmet's centre as the camera sees it: ahead along its heading and below it, with the camera's own
    // pitch down and half its picture's height (radians).
    struct HeadSight
    {
        float along = 0.0f;
        float drop = 0.0f;
        float pitch = 0.0f;
        float halfPicture = 0.0f;
    };
    HeadSight SightOfTheHead() const;
    // Over the head, the pitch at which the head is in the picture.
    float PitchThatSeesTheHead() const;
    // How much higher the camera can be with the head still in the picture at its present pitch.
    float RoomToSeeTheHead() const;
    // How far the point stands outside the player's body (a capsule of BodyRadius around its axis, BodyHeight
    // tall) and BodyClearance; negative within.
    float BodyGap(const CommonUtilities::Vector3<float>& point) const;
    // How far a sphere of SurfaceClearance goes from the point along the direction, up to the distance.
    float Clear(const CommonUtilities::Vector3<float>& from, const CommonUtilities::Vector3<float>& direction,
                float distance) const;
    // A camera within BodyClearance of the player's body goes out along its own line until it is not, as far
    // as there is room, and from there straight up over the head, as far as the room overhead allows; true
    // when it went up, with how much further it should rise for the head not to fill the picture.
    bool KeepOutOfPlayer(float& riseGoal) const;
    // The further rise over the head, eased, and back down once the camera no longer has to be there.
    void RiseOverTheHead(float riseGoal, float deltaSeconds);
    // Every thin thing on the way from the camera to the player's body around the point it looks at.
    void HoldWhatIsInTheWay(const CameraOrbitComponent& orbit);

    CameraSeeThrough mySeeThrough;
    float myPlayerOpacity = 1.0f;
    float myShoulderSide = 1.0f;  // 1 right, -1 left
    float myRoomBehind = 0.0f;    // across the ground, behind the player's axis, at the look input's pitch
    bool myOverTheHead = false;   // the camera went up over the player's head and looks down at it
    float myRiseGoal = 0.0f;      // how far over the body's top the camera should be, while over the head
    float myRise = 0.0f;          // how far it is
};
