/*
 * Turns the player's first touch into a rescue. Activate does the immediate work in one go: it
 * hides the pod behind an effect, records the rescue, places the player, starts the camera path
 * and lowers the volume. Update then only counts time from the opening and uses it for the break
 * sound and the change to the broken model. The crewmate is reached solely through the index
 * carried by the last camera key. The ambience instance belongs to the pod from constructor to
 * destructor.
 */
#include "game/gameplay/objects/CrewmatePodComponent.h"

#include <string>
#include <vector>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/core/events/RiveEvents.h"
#include "engine/render/vfx/VFXActor.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/world/Actor.h"
#include "engine/world/CollisionInfo.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/level/ComponentRecords.h"
#include "engine/world/level/LevelManager.h"
#include "game/gameplay/camera/CameraKeyframe.h"
#include "game/progress/CrewmateManager.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;
using Mat = CommonUtilities::Matrix4x4<float>;

constexpr float CameraHeight = 200.0f;
constexpr float SwingOut = 500.0f;
constexpr float CameraDistance = 1000.0f;
constexpr float PlayerDistance = 1150.0f;
// Radians, so about a quarter turn.
constexpr float SwingAngle = 1.57f;
constexpr float VolumeDuck = 0.8f;

Vec3 NormalisedOrZero(const Vec3& v)
{
    return v.LengthSqr() > 0.0f ? v.GetNormalized() : Vec3{};
}

// The camera path of a rescue: from the camera's pose round the pod's right side to 1000 in front of it,
// always looking at the point 200 above it; the last key wakes the crewmate and holds.
std::vector<CameraKeyframe> RescueShot(const Vec3& p, const Vec3& forward, const Vec3& right,
                                       std::uint16_t index)
{
    // For a pod at the origin with forward (0, 0, 1) and right (1, 0, 0), the camera looks at (0,
    // 200, 0), is bent outward by the control point (500, 200, 0) and ends at (0, 200, 1000).
    const Vec3 up{0.0f, CameraHeight, 0.0f};
    const Vec3 lookAt = p + up;
    Mat swing;
    const float c = std::cos(SwingAngle);
    const float s = std::sin(SwingAngle);
    // A turn about the vertical axis. As the cosine is nearly 0 and the sine nearly 1, the first
    // row comes close to (0, 0, -1) and the third to (1, 0, 0).
    swing.SetRow(0, {c, 0.0f, -s, 0.0f});
    swing.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    swing.SetRow(2, {s, 0.0f, c, 0.0f});

    std::vector<CameraKeyframe> keys(3);
    CameraKeyframe& start = keys[0];
    start.myTime = 0.0f;
    start.myPosition = lookAt;
    start.myUsePosition = true;
    start.myUseLookAt = true;
    start.myLookAtPoint = lookAt;
    start.myCurved = true;
    start.myUseControlPoint = true;
    start.myControlPoint = p + right * SwingOut + up;
    start.mySmooth = true;

    CameraKeyframe& front = keys[1];
    front.myTime = 2.5f;
    front.myPosition = p + forward * CameraDistance + up;
    front.myRotation = swing;
    front.myUsePosition = true;
    front.myUseLookAt = true;
    front.myLookAtPoint = lookAt;
    front.myCurved = true;
    front.myUseControlPoint = false;
    front.mySmooth = true;

    CameraKeyframe& hold = keys[2];
    // Same position as the key before, so the camera rests for the second between 2.5 and 3.5
    // before the wake-up.
    hold.myTime = 3.5f;
    hold.myPosition = front.myPosition;
    hold.myRotation = swing;
    hold.myUsePosition = true;
    hold.myUseLookAt = true;
    hold.myLookAtPoint = lookAt;
    hold.myCurved = false;
    hold.myPauseHere = true;
    hold.myName = "CrewmateCameraEnd";
    hold.myHasEvent = true;
    hold.myEventKind = static_cast<std::int32_t>(CameraKeyframeEventKind::CrewmateWakeUp);
    // Must equal the crewmate's own index, since CrewmateComponent::OnWakeUp ignores any other.
    hold.myEventPayload = index;
    hold.mySmooth = false;
    for (CameraKeyframe& key : keys)
    {
        key.myFov = 90.0f;
    }
    return keys;
}

// The player 1150 in front of the pod and 200 up, facing the pod horizontally.
GameEvent::ActorTransformRecord PlayerPlace(const Vec3& p, const Vec3& forward)
{
    // On the same line as the camera's last position but 150 further out, so for a level pod the
    // player stands behind the camera and out of the shot.
    const Vec3 q = p + forward * PlayerDistance + Vec3{0.0f, CameraHeight, 0.0f};
    // Height is dropped so that the player stays upright although the place is 200 above the pod.
    const Vec3 d = NormalisedOrZero({p.x - q.x, 0.0f, p.z - q.z});
    // With d = (0, 0, -1) this gives right (-1, 0, 0), and the cross product below gives up (0, 1,
    // 0). The rows are then right, up, facing direction and position.
    const Vec3 right{d.z, 0.0f, -d.x};
    const Vec3 up = d.Cross(right);
    GameEvent::ActorTransformRecord record;
    record.myMatrix.SetRow(0, {right.x, right.y, right.z, 0.0f});
    record.myMatrix.SetRow(1, {up.x, up.y, up.z, 0.0f});
    record.myMatrix.SetRow(2, {d.x, d.y, d.z, 0.0f});
    record.myMatrix.SetRow(3, {q.x, q.y, q.z, 1.0f});
    return record;
}
}  // namespace

CrewmatePodComponent::CrewmatePodComponent(Actor* owner) : Component(owner)
{
    // Without the sound service the handle stays invalid, which the destructor takes as nothing to
    // give up.
    if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        ambience = audio->CreateInstance(AmbienceSound);
        audio->StartInstance(ambience, owner);
    }
}

CrewmatePodComponent::~CrewmatePodComponent()
{
    if (!ambience.IsValid())
    {
        return;
    }
    // Stopped first, because the handle is needed for that and is given up just below.
    StopAmbience();
    // The instance goes with the pod: every level load makes new pods.
    if (Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->ReleaseInstance(ambience);
    }
}

void CrewmatePodComponent::OnCollisionEnter(const CollisionInfo& info)
{
    if (!opened && info.other != nullptr && info.other->HasTag("player"))
    {
        Activate();
    }
}

void CrewmatePodComponent::Activate()
{
    // Checked here as well as in OnCollisionEnter because Activate is public; a second run would
    // record the rescue and start the camera path again.
    if (opened)
    {
        return;
    }
    const Vec3 p = owner->transform.GetPosition();
    const Vec3 forward = NormalisedOrZero(owner->transform.GetForward());
    const Vec3 right = NormalisedOrZero(owner->transform.GetRight());

    owner->visible = false;
    if (auto* effects = Kiv::ServiceRegistry::Get<Kiv::VFXManager>())
    {
        const Vec3 noOffset;
        if (Kiv::VFXActor* effect = effects->Spawn("PodVFX", &owner->transform, &noOffset, false))
        {
            // The callback captures the actor and not this component. It holds a plain pointer, so
            // the actor has to outlive the effect.
            Actor* pod = owner;
            effect->SetOnFinished([pod] { pod->visible = true; }, 0);
        }
    }
    auto* crewmates = Kiv::ServiceRegistry::Get<Kiv::CrewmateManager>();
    const auto* levels = Kiv::ServiceRegistry::Get<Kiv::LevelManager>();
    if (crewmates != nullptr && levels != nullptr)
    {
        // Comes before the count is read for the display further down, so that the count is taken
        // with this rescue recorded.
        crewmates->AddRescued(levels->GetCurrentLevelName(), index);
    }
    const std::vector<CameraKeyframe> keys = RescueShot(p, forward, right, index);
    Kiv::Event::Dispatch(GameEvent::CinematicPlayerTransform{PlayerPlace(p, forward)});
    Kiv::Event::Dispatch(GameEvent::CameraEvent{keys});
    const unsigned rescuedHere = crewmates != nullptr && levels != nullptr
                                     ? crewmates->GetRescuedCount(levels->GetCurrentLevelName())
                                     : 0u;
    Kiv::Event::Dispatch(RiveEvent::SetCollectedCrewmates{static_cast<std::uint16_t>(rescuedHere)});
    auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>();
    if (ambience.IsValid() && audio != nullptr)
    {
        audio->StopInstance(ambience, 0);
    }
    if (audio != nullptr)
    {
        // Stays lowered through the camera path and the dialogue; the crewmate sets it back to 1
        // when it is sent off.
        audio->SetGlobalParameter("VolOverride", VolumeDuck);
    }
    // From here on Update counts the time and further touches do nothing.
    opened = true;
}

void CrewmatePodComponent::Update(float deltaSeconds)
{
    if (!opened)
    {
        return;
    }
    timer += deltaSeconds;
    // With the default values the sum is -1.3 + 1.3 = 0, so the sound plays on the first update
    // after the opening and the model changes 1.3 seconds in. A larger offset delays the sound
    // relative to the change.
    if (!breakSoundPlayed && timer >= breakSoundOffset + swapDelay)
    {
        breakSoundPlayed = true;
        if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
        {
            audio->PlayOneShot(BreakSound, &owner->transform);
            audio->StopInstance(ambience, 1);
        }
        // The model change waits for the next update at the earliest, even when its time has
        // already come.
        return;
    }
    if (timer >= swapDelay && !swapped)
    {
        swapped = true;
        SwapToBrokenModel();
    }
}

void CrewmatePodComponent::SwapToBrokenModel()
{
    // The whole model is removed first, so the actor never carries both meshes.
    owner->RemoveComponent<MeshComponent>();
    MeshComponentRecord broken({"Materials/MI_Leaf_Foliage", "/Materials/MI_PodOuter_Deffered"});
    broken.kind = StaticMeshKind;
    broken.mesh = "CM_Pod_Broken";
    broken.contentPath = "/Game/Models/Gameplay/SM_Pod_Broken.fbx";
    owner->AddComponent<MeshComponent>(broken);
}

void CrewmatePodComponent::StopAmbience()
{
    if (Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->StopInstance(ambience, 1);
    }
}
