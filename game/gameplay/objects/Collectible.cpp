/*
 * Drives a pickup from hovering or launch to collection. Update first launches and flies a
 * released collectible, then, once the delay has passed, collects it, hovers it or moves it
 * towards the player. Collision callbacks count contacts with collectors and collect at once when
 * the delay allows; otherwise Update does so later. Both ways, and falling out of the world, end
 * in CountAsCollected, which deactivates the actor. The newest collectible also owns a shared
 * tuning panel.
 */
#include "game/gameplay/objects/Collectible.h"

#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/world/Actor.h"
#include "engine/world/CollisionInfo.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "engine/world/level/LevelManager.h"
#include "engine/world/physics/QueryHit.h"
#include "engine/world/physics/RaycastQuery.h"
#include "engine/world/physics/SceneQueryFilter.h"
#include "game/gameplay/DebugPanelRegistry.h"
#include "game/progress/CollectibleManager.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;
using Mat = CommonUtilities::Matrix4x4<float>;

const std::string PanelCategory = "Collectible";
const std::string PanelName = "Values";
const std::string PlayerTag = "player";
const std::string DeathzoneTag = "deathzone";
const std::string CollectibleTag = "collectible";

// The collectible whose panel the registry holds: every new collectible replaces the panel, and only that
// one withdraws it when it goes, so the registry never keeps a panel of a destroyed collectible.
std::atomic<const Collectible*> panelOwner{nullptr};

void Spin(Mat& transform, float angle)
{
    transform = Mat::CreateRotationAroundY(angle) * transform;
}
}  // namespace

Collectible::Collectible(Actor* owner) : Component(owner)
{
    panelOwner.store(this);
    // The callback holds a bare this pointer, so the panel has to be withdrawn before this object
    // is gone.
    DebugPanelRegistry::Register(PanelCategory, PanelName, [this] { DrawValuesPanel(); });
}

Collectible::~Collectible()
{
    const Collectible* self = this;
    // On failure compare_exchange_strong writes the current owner into its first argument, hence
    // the local copy. Failure means a newer collectible has taken the panel over, and it must stay
    // registered.
    if (panelOwner.compare_exchange_strong(self, nullptr))
    {
        DebugPanelRegistry::Unregister(PanelCategory, PanelName);
    }
}

void Collectible::CulledUpdate(float deltaSeconds)
{
    Component::CulledUpdate(deltaSeconds);
    Update(deltaSeconds);
}

// Only stores the values; Update turns the yaw into a launch velocity once dropping and
// launchPending are both set.
void Collectible::SetDropOrigin(const Vec3& position, float yaw)
{
    dropOrigin = position;
    dropYaw = yaw;
}

void Collectible::LookUpManagers()
{
    if (levelManager == nullptr)
    {
        levelManager = Kiv::ServiceRegistry::Get<Kiv::LevelManager>();
    }
    if (collectibleManager == nullptr)
    {
        collectibleManager = Kiv::ServiceRegistry::Get<Kiv::CollectibleManager>();
    }
}

void Collectible::MoveTo(const Vec3& position)
{
    owner->transform.SetPosition(position);
    if (auto* body = owner->GetComponent<RigidBodyComponent>())
    {
        body->SetGlobalPosition(position);
    }
}

void Collectible::CountAsCollected()
{
    LookUpManagers();
    if (collectibleManager != nullptr && levelManager != nullptr)
    {
        collectibleManager->AddCollected(levelManager->GetCurrentLevelName(), id);
    }
    // Runs even when a manager is missing and nothing was recorded. Being inactive is what stops a
    // second count, since Update and OnCollisionEnter both return early for an inactive actor.
    owner->SetActive(false);
    collected = true;
}

void Collectible::Fly(float deltaSeconds)
{
    // Velocity changes before position. In a first step of 0.02 s, a launch at 1000 upwards drops
    // to 960 and rises 19.2 units, while 350 sideways becomes 315 and moves 6.3.
    velocity.y -= Gravity * deltaSeconds;
    velocity.x *= HorizontalDamping;
    velocity.z *= HorizontalDamping;
    const Vec3 position = owner->transform.GetPosition() + velocity * deltaSeconds;
    MoveTo(position);

    RaycastQuery ray;
    ray.origin = position;
    ray.direction = {0.0f, -1.0f, 0.0f};
    ray.maxDistance = GroundProbeLength;
    ray.ignore = owner;
    QueryHit hit;
    if (ray.Raycast(hit, Kiv::QueryFlag::Static))
    {
        if (hit.actor != nullptr && hit.actor->IsActive() && hit.distance < LandingDistance)
        {
            resting = true;
            velocity = {};
        }
        // Any static hit within the probe length ends the step here, so the height check below
        // applies only with no static ground found underneath.
        return;
    }
    if (position.y < LostHeight)
    {
        // Fell out of the world: it counts, without the pickup effect.
        if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
        {
            audio->PlayOneShot(PickupSound);
        }
        // Not Collect, so OnCollected is not called for a lost collectible.
        CountAsCollected();
    }
}

void Collectible::Update(float deltaSeconds)
{
    if (!owner->IsActive())
    {
        return;
    }
    if (dropping)
    {
        if (launchPending)
        {
            velocity += Vec3{std::cos(dropYaw) * LaunchHorizontalSpeed, LaunchVerticalSpeed,
                             std::sin(dropYaw) * LaunchHorizontalSpeed};
            launchPending = false;
            dropped = true;
            // The timer starts at 5, above the 0.8 delay, so a placed collectible can be taken at
            // once. Only a launch resets it and makes the delay count.
            launchTimer = 0.0f;
        }
        launchTimer += deltaSeconds;
    }
    else
    {
        resting = true;
    }

    if (!resting && dropping && owner->GetComponent<RigidBodyComponent>() != nullptr)
    {
        Fly(deltaSeconds);
        // Fly may have counted this collectible already; carrying on could reach Collect and count
        // it again.
        if (collected)
        {
            return;
        }
    }

    Spin(owner->transform, SpinRate * deltaSeconds);

    // A launched collectible needs only the delay to pass, not a landing, so it can start homing
    // in mid-air.
    if ((!resting && !dropped) || launchTimer < pickupDelay)
    {
        return;
    }
    if (collectorContacts > 0)
    {
        Collect();  // touched during the delay and still touching
        return;
    }
    const Actor* player = FindFirstActorWithTag(PlayerTag);
    if (player == nullptr)
    {
        return;
    }
    const Vec3 position = owner->transform.GetPosition();
    const Vec3 toPlayer = player->transform.GetPosition() - position;
    const float distanceSquared = toPlayer.LengthSqr();

    // The limit is squared, so it stands for about 1732 units. Beyond it a launched collectible
    // jumps to the player instead of homing.
    if (dropped && distanceSquared > SnapDistanceSquared)
    {
        MoveTo(player->transform.GetPosition());
        return;
    }
    if (!dropped && attractRadius * attractRadius <= distanceSquared)
    {
        // Adds to the spin above, so a hovering collectible turns at 3 radians per second and a
        // pulled one at 1.5.
        Spin(owner->transform, SpinRate * deltaSeconds);
        if (baseHeight == 0.0f)
        {
            baseHeight = position.y;
        }
        hoverTime += deltaSeconds;
        const float height = baseHeight + hoverAmplitude * std::sin(2.0f * std::numbers::pi_v<float> *
                                                                    hoverFrequency * hoverTime);
        MoveTo({position.x, height, position.z});
        return;
    }

    // At zero distance there is no direction to normalise, so the step becomes zero.
    const Vec3 direction = distanceSquared > 0.0f ? toPlayer.GetNormalized() : Vec3{};
    Vec3 step;
    if (!dropped)
    {
        step = direction * (pullSpeed * deltaSeconds);
    }
    else
    {
        pullTime += deltaSeconds;
        // Reaches 1 after 0.25 s. With a pull speed of 1300, homing starts near 380 units per
        // second, passes 542.5 at 0.125 s and levels off at 1680.
        const float k = std::min(1.0f, 4.0f * pullTime);
        step = direction * (((k * k * k + 0.1f) * pullSpeed + 250.0f) * deltaSeconds);
    }
    if (owner->GetComponent<RigidBodyComponent>() != nullptr)
    {
        MoveTo(position + step);
    }
}

bool Collectible::IsCollector(const CollisionInfo& info)
{
    return info.other != nullptr && (info.other->HasTag(PlayerTag) || info.other->HasTag(DeathzoneTag));
}

void Collectible::OnCollisionEnter(const CollisionInfo& info)
{
    if (!owner->IsActive() || !IsCollector(info))
    {
        return;
    }
    ++collectorContacts;
    // A released collectible touched before its first update has not started its delay yet.
    if (launchPending || launchTimer < pickupDelay)
    {
        return;
    }
    Collect();
}

void Collectible::OnCollisionExit(const CollisionInfo& info)
{
    // A contact that began while the actor was inactive was never counted, so its end must not
    // push the count below zero.
    if (IsCollector(info) && collectorContacts > 0)
    {
        --collectorContacts;
    }
}

void Collectible::Collect()
{
    LookUpManagers();
    if (auto* effects = Kiv::ServiceRegistry::Get<Kiv::VFXManager>())
    {
        const Vec3 noOffset;
        effects->Spawn("CollectiblePickupVFX", &owner->transform, &noOffset, false);
    }
    // Comes after the effect has been given the transform and before OnCollected, so an override
    // sees collected set and the actor inactive.
    CountAsCollected();
    if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->PlayOneShot(PickupSound);
    }
    OnCollected();
}

void Collectible::OnCollected() {}

void Collectible::DrawValuesPanel()
{
    bool changed = ImGui::DragFloat("Speed", &pullSpeed, 10.0f, 0.0f, 0.0f, "%.3f");
    // DragFloat stands left of the || so that this field is drawn even when Speed has just
    // changed; the other order would skip it. Equal limits of 0 leave both fields unclamped.
    changed = ImGui::DragFloat("Radius", &attractRadius, 10.0f, 0.0f, 0.0f, "%.3f") || changed;
    if (!changed)
    {
        return;
    }
    const auto* provider = Kiv::ServiceRegistry::Get<Kiv::SceneProvider>();
    const std::vector<Actor*>* collectibles = provider != nullptr && provider->scene != nullptr
                                                  ? provider->scene->FindTagList(CollectibleTag)
                                                  : nullptr;
    if (collectibles == nullptr)
    {
        return;
    }
    // Both values are copied even if one changed, so every tagged collectible ends up matching
    // this one.
    for (Actor* actor : *collectibles)
    {
        if (auto* other = actor != nullptr ? actor->GetComponent<Collectible>() : nullptr)
        {
            other->pullSpeed = pullSpeed;
            other->attractRadius = attractRadius;
        }
    }
}
