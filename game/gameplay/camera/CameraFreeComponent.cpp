/*
 * Flies the camera by writing straight to its owner's transform. Each update copies the
 * controller's input into members, moves along the camera's current axes unless locked, and then
 * turns while the right mouse button is held, so a turn affects movement only from the next
 * update.
 */
#include "game/gameplay/camera/CameraFreeComponent.h"

#include "engine/world/Actor.h"
#include "game/gameplay/camera/CameraInputState.h"

namespace
{
using Matrix = CommonUtilities::Matrix4x4<float>;
}  // namespace

CameraFreeComponent::CameraFreeComponent(Actor* owner) : Component(owner) {}

CameraFreeComponent::~CameraFreeComponent() = default;

void CameraFreeComponent::Update(float deltaSeconds, const CameraInputState& input)
{
    myMoveDirection = {-input.myMoveInput[0],
                       (input.myUpHeld ? 1.0f : 0.0f) + (input.myDownHeld ? -1.0f : 0.0f),
                       input.myMoveInput[1]};
    mySpeedFactor = input.myFreeSpeedFactor;
    myLocked = input.myFreeLocked;
    // Makes diagonals no faster than straight moves: (1, 0, 1) becomes about (0.71, 0, 0.71). The
    // threshold avoids dividing by a length near zero, as when up and down are both held and
    // cancel out.
    if (myMoveDirection.LengthSqr() > 0.0001f)
    {
        myMoveDirection.Normalize();
    }
    Matrix& transform = owner->transform;
    if (!myLocked)
    {
        const CommonUtilities::Vector3<float> d = myMoveDirection * (mySpeed * mySpeedFactor * deltaSeconds);
        transform.SetPosition(transform.GetPosition() + transform.GetRight().GetNormalized() * d.x +
                              transform.GetUp().GetNormalized() * d.y +
                              transform.GetForward().GetNormalized() * d.z);
    }
    if (input.myRightMouseHeld)
    {
        const float yaw = myLookSensitivity * input.myLookDelta[0] * deltaSeconds;
        const float pitch = myLookSensitivity * input.myLookDelta[1] * deltaSeconds;
        // About the world's vertical axis, then about the camera's own right axis.
        const CommonUtilities::Vector3<float> position = transform.GetPosition();
        // Multiplying on this side also swings the position around the world origin, so the saved
        // position is put back before the pitch is applied.
        transform = transform * Matrix::CreateRotationAroundY(yaw);
        transform.SetPosition(position);
        transform = Matrix::CreateRotationAroundX(pitch) * transform;
    }
}
