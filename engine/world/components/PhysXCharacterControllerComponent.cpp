/*
 * Drives a physics capsule from a velocity and makes the actor follow it. CreateController must
 * run first with the physics service present; until there is a capsule, Update and the position
 * calls do nothing. Each Update integrates vertical speed, moves the capsule, then uses the
 * reported collisions to adjust the velocity that the next update starts from. CheckGround and
 * CheckCeiling are separate ray probes from the actor's transform, so they see the position that
 * the last Update wrote back.
 */
#include "engine/world/components/PhysXCharacterControllerComponent.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/AssetRoots.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/components/ControllerFilterCallback.h"
#include "engine/world/components/ControllerHitReport.h"
#include "engine/world/physics/CapsuleController.h"
#include "engine/world/physics/PhysXMaterialLibrary.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "engine/world/physics/PhysicsScene.h"
#include "engine/world/physics/RaycastQuery.h"

namespace
{
CommonUtilities::Vector3<float> UpOf(const Actor& actor)
{
    const CommonUtilities::Vector3<float> up = actor.transform.GetUp();
    const float length = std::sqrt(up.LengthSqr());
    // A transform scaled to nothing has no up direction; the zero vector avoids a division by 0.
    return length > 0.0f ? up / length : CommonUtilities::Vector3<float>{};
}
}  // namespace

PhysXCharacterControllerComponent::PhysXCharacterControllerComponent(Actor* owner) : Component(owner) {}

PhysXCharacterControllerComponent::~PhysXCharacterControllerComponent() = default;

void PhysXCharacterControllerComponent::CreateController(float radius, float height, float stepOffset,
                                                         float slopeLimitDegrees, bool useDefaultMaterial,
                                                         const std::string& materialName)
{
    Kiv::PhysicsInterface* physics = Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>();
    if (physics == nullptr)
    {
        return;
    }
    CommonUtilities::Vector3<float> centre =
        owner != nullptr ? owner->transform.GetPosition() : CommonUtilities::Vector3<float>{};
    // The height covers only the straight part between the two round caps, so the centre lies one
    // radius plus half the height above the feet: radius 40 and height 100 raise it by 90.
    centre.y += radius + height * 0.5f;

    const float radians = slopeLimitDegrees * 0.017453292f;
    slopeLimit = radians;

    const Kiv::PhysicsMaterial* material = nullptr;
    if (useDefaultMaterial)
    {
        material = physics->GetDefaultMaterial();
    }
    else if (Kiv::PhysXMaterialLibrary* library = Kiv::ServiceRegistry::Get<Kiv::PhysXMaterialLibrary>())
    {
        material = library->GetMaterial(materialName);
    }
    else
    {
        material = physics->GetDefaultMaterial();
    }

    // Made before the capsule because the description carries a raw pointer to it; this component
    // keeps the ownership.
    hitReport = std::make_unique<Kiv::ControllerHitReport>(owner);
    Kiv::ControllerDesc desc;
    desc.position = centre;
    desc.radius = radius;
    desc.height = height;
    desc.stepOffset = stepOffset;
    // The physics side takes the limit as a cosine, 45 degrees becoming about 0.707, while
    // slopeLimit keeps the radians that CheckGround compares with.
    desc.slopeLimit = std::fabs(std::cos(radians));
    desc.material = material;
    desc.hitReport = hitReport.get();
    desc.owner = owner;
    controller = physics->CreateController(desc);

    // Set before the file is read, so a loaded value can replace it; Derive comes last because it
    // has to work from the final inputs.
    jump.jumpHeight = 500.0f;
    if (controller != nullptr)
    {
        controller->SetNonWalkableMode(Kiv::NonWalkableMode::PreventClimbingAndForceSliding);
    }
    LoadJumpVariables(ResolveAssetPath("Configuration/P_JumpVariables.json"));
    jump.Derive();
    controllerCreated = 1;
}

void PhysXCharacterControllerComponent::SetFootPosition(const CommonUtilities::Vector3<float>& position)
{
    if (controller != nullptr)
    {
        controller->SetFootPosition({position.x, position.y, position.z});
    }
}

void PhysXCharacterControllerComponent::SetPosition(const CommonUtilities::Vector3<float>& position)
{
    if (controller != nullptr)
    {
        // Places the capsule's centre, unlike SetFootPosition, which places its bottom.
        controller->SetPosition({position.x, position.y, position.z});
    }
}

CommonUtilities::Vector3<float> PhysXCharacterControllerComponent::GetPosition() const
{
    if (controller == nullptr)
    {
        return {};
    }
    const CommonUtilities::Vector3<double> p = controller->GetPosition();
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

void PhysXCharacterControllerComponent::Update(float dt)
{
    if (controller == nullptr)
    {
        return;
    }
    // Gravity goes in before the move, so this update's displacement already includes it.
    velocity.y = jump.Integrate(velocity.y, dt);
    // Whatever fed the velocity (tuning, movement code), the capsule never moves by a value that is not a
    // number.
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y) || !std::isfinite(velocity.z))
    {
        velocity = {};
    }

    Kiv::ControllerFilterCallback filter;
    const std::uint8_t flags = controller->Move(velocity * dt, 0.001f, dt, 7, &filter);
    collidedDown = (flags & Kiv::ControllerCollisionFlag::Down) ? 1 : 0;
    collidedSides = (flags & Kiv::ControllerCollisionFlag::Sides) ? 1 : 0;
    collidedUp = (flags & Kiv::ControllerCollisionFlag::Up) ? 1 : 0;

    // Damping applies once per update, whatever the frame time.
    if (!collidedDown)
    {
        velocity.x *= 0.98f;
        velocity.z *= 0.98f;
    }
    else if (velocity.y < 0.0f)
    {
        // A small downward speed stays while grounded, so the next move presses against the floor
        // again and can report contact. Fall speed does not build up while standing. Horizontal
        // speed drops quickly here: 600 becomes 360, then 216, against 588 after one update in the
        // air. A capsule touching ground with upward speed skips this branch, which lets a jump
        // leave the floor undamped.
        velocity.y = -10.0f;
        velocity.x *= 0.6f;
        velocity.z *= 0.6f;
    }
    // Without this a jump would keep pushing into the ceiling until gravity had used up the upward
    // speed.
    if (collidedUp && velocity.y > 0.0f)
    {
        velocity.y = 0.0f;
    }
    // Multiplying alone never quite reaches 0, so small speeds are cut off. The test is on the
    // square and on each axis separately: 3 gives 9 and stops, 4 gives 16 and goes on.
    if (velocity.x * velocity.x < 10.0f)
    {
        velocity.x = 0.0f;
    }
    if (velocity.z * velocity.z < 10.0f)
    {
        velocity.z = 0.0f;
    }
    if (owner != nullptr)
    {
        // The actor's origin is at its feet, so the foot position is written back and not the
        // centre.
        const CommonUtilities::Vector3<double> foot = controller->GetFootPosition();
        owner->transform.SetPosition(
            {static_cast<float>(foot.x), static_cast<float>(foot.y), static_cast<float>(foot.z)});
    }
}

bool PhysXCharacterControllerComponent::SameAsLastGroundProbe(
    const Kiv::PhysicsScene* scene, std::uint64_t sceneChanges, std::uint64_t ownChanges,
    const CommonUtilities::Vector3<float>& origin, const CommonUtilities::Vector3<float>& direction) const
{
    // Compares how far both counters advanced since the last cast. If the scenes went from 100 to
    // 103 and this capsule from 20 to 23, all three changes were its own and the answer stands;
    // 104 would mean something else changed. Position and direction must match exactly.
    const GroundProbe& last = groundProbe;
    // The ray ignores this actor, so moves of its own capsule cannot change the answer.
    return last.valid && last.scene == scene &&
           sceneChanges - last.sceneChanges == ownChanges - last.ownChanges && origin.x == last.origin.x &&
           origin.y == last.origin.y && origin.z == last.origin.z && direction.x == last.direction.x &&
           direction.y == last.direction.y && direction.z == last.direction.z;
}

bool PhysXCharacterControllerComponent::CheckGround()
{
    if (owner == nullptr)
    {
        return false;
    }
    const CommonUtilities::Vector3<float> up = UpOf(*owner);
    // Starting 10 above the feet lets the ray hit a floor they touch or slightly sink into. For an
    // upright actor the length of 30 then reaches 20 below them.
    const CommonUtilities::Vector3<float> origin =
        owner->transform.GetPosition() + CommonUtilities::Vector3<float>{0.0f, 10.0f, 0.0f};
    const CommonUtilities::Vector3<float> direction = -up;
    const Kiv::PhysicsInterface* physics = Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>();
    const Kiv::PhysicsScene* scene = physics != nullptr ? physics->GetActiveScene() : nullptr;
    const std::uint64_t sceneChanges = Kiv::PhysicsScene::GetChangeCount();
    const std::uint64_t ownChanges = controller != nullptr ? controller->GetChangeCount() : 0;
    if (!SameAsLastGroundProbe(scene, sceneChanges, ownChanges, origin, direction))
    {
        RaycastQuery ray{origin, direction, 30.0f, owner, 0};
        QueryHit hit;
        const bool found = ray.Raycast(hit, 3);
        // A miss is remembered too, so an unchanged probe in mid-air also saves the cast.
        groundProbe = {scene, sceneChanges, ownChanges, origin, direction, hit.normal, found, true};
    }
    if (!groundProbe.hit)
    {
        return false;
    }
    groundNormal = groundProbe.normal;
    // Rounding can push the dot product just past 1, where acos gives no number, hence the clamp.
    // With a limit of 45 degrees (0.785), ground tilted by 30 degrees (0.524) counts as walkable.
    return slopeLimit > std::acos(std::clamp(up.Dot(groundNormal), -1.0f, 1.0f));
}

void PhysXCharacterControllerComponent::CheckCeiling()
{
    if (owner == nullptr)
    {
        return;
    }
    const CommonUtilities::Vector3<float> up = UpOf(*owner);
    // Begins 160 above the feet and looks 30 further along the actor's up direction.
    RaycastQuery ray{owner->transform.GetPosition() + CommonUtilities::Vector3<float>{0.0f, 160.0f, 0.0f}, up,
                     30.0f, owner, 0};
    QueryHit hit;
    if (ray.Raycast(hit, 3))
    {
        groundNormal = hit.normal;
        // The dot product is negative for a surface facing down: a flat ceiling gives -1 and
        // removes the whole vertical speed, one tilted by 60 degrees gives -0.5 and leaves half.
        velocity.y += up.Dot(hit.normal) * velocity.y;
    }
}
