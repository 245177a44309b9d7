/*
 * Translates the enemy's current request into animator flags, once per frame. Update picks the
 * flags by request kind and hands Move to UpdateMove, which also looks at the controller's real
 * velocity. walkEffect carries the walking effect from frame to frame: it is spawned when movement
 * begins and released through EndWalkEffect.
 */
#include "game/gameplay/ai/AIAnimations.h"

#include <cmath>

#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/vfx/VFXActor.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/world/Actor.h"
#include "engine/world/components/PhysXCharacterControllerComponent.h"
#include "game/gameplay/ai/AITags.h"

namespace
{
// Speed (sum of the velocity's absolute components) above which an enemy counts as walking.
constexpr float MovingSpeed = 100.0f;
}  // namespace

AIAnimations::AIAnimations(Actor* owner) : Component(owner) {}

AIAnimations::~AIAnimations() = default;

void AIAnimations::Update(const AIRequest& request)
{
    // Only the kind is compared. When a fleeing enemy goes from None to Move, the first frame just
    // remembers Move and returns; the second finds the kinds equal and sets the flags. A new
    // target within the same kind is not delayed.
    if (AITags::Get().fleeingEnemy.On(*owner) && request.kind != rememberedRequest.kind)
    {
        rememberedRequest = request;
        return;
    }
    auto* animator = owner->GetComponent<Kiv::AnimatorComponent>();
    if (animator == nullptr)
    {
        return;
    }
    switch (request.kind)
    {
        case AIRequestKind::None:
            animator->SetBool("IsMoving", false);
            animator->SetBool("Attack", false);
            animator->SetBool("Surprise", false);
            EndWalkEffect();
            break;
        case AIRequestKind::Move:
            UpdateMove();
            break;
        case AIRequestKind::Face:
            // Facing leaves the flags and the walking effect as the previous request set them.
            break;
        case AIRequestKind::Attack:
            animator->SetBool("IsMoving", false);
            animator->SetBool("Attack", true);
            animator->SetBool("Surprise", false);
            break;
        case AIRequestKind::Die:
            animator->SetBool("IsMoving", false);
            animator->SetBool("Attack", false);
            // Nothing in this class clears IsDead again.
            animator->SetBool("IsDead", true);
            animator->SetBool("Surprise", false);
            EndWalkEffect();
            break;
        case AIRequestKind::Surprise:
            animator->SetBool("IsMoving", false);
            animator->SetBool("Attack", false);
            animator->SetBool("Surprise", true);
            break;
    }
}

// Relies on Update having checked that the animator exists, as it uses the pointer without a test.
void AIAnimations::UpdateMove()
{
    auto* animator = owner->GetComponent<Kiv::AnimatorComponent>();
    const bool fleeing = AITags::Get().fleeingEnemy.On(*owner);
    if (fleeing)
    {
        animator->SetBool("IsScared", true);
    }
    // Without a controller there is no velocity to judge by, so IsMoving and the walking effect
    // stay as they are.
    if (const auto* controller = owner->GetComponent<PhysXCharacterControllerComponent>())
    {
        const auto& v = controller->GetVelocity();
        // The sum is not the vector's length: (60,0,50) gives 110 and counts as moving, though its
        // length is about 78. A fleeing enemy counts as moving at any speed.
        if (fleeing || std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z) > MovingSpeed)
        {
            animator->SetBool("IsMoving", true);
            auto* effects = Kiv::ServiceRegistry::Get<Kiv::VFXManager>();
            // Spawning only while none is held keeps a single effect running instead of adding one
            // each frame.
            if (walkEffect == nullptr && effects != nullptr)
            {
                const CommonUtilities::Vector3<float> offset;
                walkEffect = effects->Spawn("WalkVFX", &owner->transform, &offset, true);
            }
        }
        else
        {
            animator->SetBool("IsMoving", false);
            EndWalkEffect();
        }
    }
    animator->SetBool("Attack", false);
    animator->SetBool("Surprise", false);
}

void AIAnimations::EndWalkEffect()
{
    if (walkEffect != nullptr)
    {
        walkEffect->EndLoop();
        // Forgetting the pointer lets the next move spawn a fresh effect and makes a repeated call
        // harmless.
        walkEffect = nullptr;
    }
}
