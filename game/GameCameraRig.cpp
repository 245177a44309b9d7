/*
 * Prepares the camera actor for a level being built and, when the load asks for it, starts the
 * opening camera flight. BuildCameraRig splits on the level index: index 0 copies the view of a
 * placed camera and switches the players off, while other levels get the camera components, the
 * player following, the optional flight and the collision sweep, in that order. The flight reaches
 * the camera as an event with keyframes computed from the player's transform, so the components
 * that listen must exist before it is dispatched. cameraActor is used without a check and has to
 * be set beforehand.
 */
#include "engine/core/event/Event.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/components/CameraComponent.h"
#include "game/Game.h"
#include "game/gameplay/camera/CameraAssistComponent.h"
#include "game/gameplay/camera/CameraCinematicComponent.h"
#include "game/gameplay/camera/CameraCollisionComponent.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/camera/CameraFollowComponent.h"
#include "game/gameplay/camera/CameraFreeComponent.h"
#include "game/gameplay/camera/CameraKeyframe.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "game/gameplay/camera/CameraRig.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;

constexpr float MenuCameraFov = 90.0f;
constexpr float IntroStunSeconds = 1.0f;
const Vec3 IntroCameraOffset{-6000.0f, 3000.0f, 2000.0f};

// Each key made here aims at a point and uses neither smoothing nor a control point, so the keys
// differ only in time, place, target, curve and shake.
CameraKeyframe Key(float time, const Vec3& position, const Vec3& lookAt, bool curved, float trauma,
                   float shakeSeconds)
{
    CameraKeyframe key;
    key.myTime = time;
    key.myPosition = position;
    key.myUseLookAt = true;
    key.myLookAtPoint = lookAt;
    key.myCurved = curved;
    key.myUseControlPoint = false;
    key.mySmooth = false;
    key.myShakeTrauma = trauma;
    key.myShakeDuration = shakeSeconds;
    return key;
}
}  // namespace

std::vector<CameraKeyframe> Game::MakeOpeningCinematic(const CommonUtilities::Matrix4x4<float>& player)
{
    const Vec3 p = player.GetPosition();
    const Vec3 forward = player.GetForward().GetNormalized();  // zero when the row has no length
    std::vector<CameraKeyframe> keys;
    keys.reserve(5);
    // This key looks at the place of the second key, and the third key looks at the place of the
    // fourth, so on these legs the camera heads for what it first looked at.
    keys.push_back(Key(0.0f, p + IntroCameraOffset, p + Vec3{-5500.0f, 2750.0f, 2000.0f}, false, 1.3f, 3.0f));
    // The second key turns the camera toward the world origin.
    keys.push_back(Key(3.0f, p + Vec3{-5500.0f, 2750.0f, 2000.0f}, Vec3{}, false, 1.3f, 4.0f));
    keys.push_back(Key(6.0f, p + Vec3{-5000.0f, 2750.0f, 1000.0f}, p + Vec3{-3000.0f, 2250.0f, 250.0f}, false,
                       60.0f, 1.0f));
    keys.push_back(Key(10.0f, p + Vec3{-3000.0f, 2250.0f, 250.0f}, p, true, 60.0f, 1.0f));
    CameraKeyframe last = Key(12.0f, p + Vec3{0.0f, 30.0f, 0.0f}, p + Vec3{0.0f, 0.0f, 200.0f * forward.z},
                              false, 200.0f, 3.0f);
    last.myHasEvent = true;
    last.myEventKind = static_cast<std::int32_t>(CameraKeyframeEventKind::MoveCraters);
    keys.push_back(std::move(last));
    return keys;
}

void Game::BuildCameraRig(const LevelLoadRequest& request)
{
    if (request.levelIndex == 0)
    {
        // The menu backdrop: the placed camera's view, no player.
        for (Actor* actor : scene->GetActors())
        {
            if (actor->archetype == ActorArchetype::Player)
            {
                actor->SetActive(false);
            }
            else if (actor->archetype == ActorArchetype::CameraActor)
            {
                // Without a placed camera neither the field of view nor activeCamera changes; with
                // several, the last one in the scene's list decides the view.
                cameraActor->GetComponent<CameraComponent>()->GetProjection().SetFov(MenuCameraFov);
                cameraActor->transform = actor->transform;
                activeCamera = cameraActor;
            }
        }
        return;
    }

    CameraRig::AddCameraComponents(*cameraActor);
    if (playerActor != nullptr)
    {
        CameraRig::FollowPlayer(*cameraActor, *playerActor, request.mouseSensitivity);
        if (request.playIntroCinematic)
        {
            PlayOpeningCinematic();
        }
    }
    // With or without a player, the collision sweep is the rig's last component.
    CameraRig::AddCollisionSweep(*cameraActor, playerActor);
}

void Game::PlayOpeningCinematic()
{
    cameraActor->GetComponent<CameraControllerComponent>()->SetMode(CameraMode::Cinematic);
    // The same offset as the first key's, so the flight starts where the camera already stands.
    cameraActor->transform.SetPosition(playerActor->transform.GetPosition() + IntroCameraOffset);
    GameEvent::CameraEvent event;
    event.myKeyframes = MakeOpeningCinematic(playerActor->transform);
    cameraActor->GetComponent<CameraAssistComponent>()->SetEnabled(true);
    // Only the components of this level listen: the camera controller built just above.
    Kiv::Event::Dispatch(event);
    playerActor->SetActive(false);
    // This may run on the loading thread while the flag belongs to the main thread, so clearing it
    // is queued until the load is done.
    PostToMainThread([this] { playIntroCinematic = false; });
    if (auto* state = playerActor->GetComponent<PlayerStateComponent>())
    {
        state->SetStatus(PlayerStatus::Stunned, IntroStunSeconds);
    }
}
