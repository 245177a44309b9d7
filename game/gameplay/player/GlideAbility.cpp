/*
 * Starts and ends a glide that is entered by a jump press in the air. It owns one looping sound
 * instance, created with the object, started again on each glide and released in the destructor.
 * Beyond the sound it changes only the movement state and, at the end, asks the movement component
 * to restore gravity. Audio steps are skipped when the audio service is absent, so the glide
 * itself does not depend on sound.
 */
#include "game/gameplay/player/GlideAbility.h"

#include <string>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/world/Actor.h"
#include "game/gameplay/player/AbilityScene.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerInputComponent.h"
#include "game/gameplay/player/PlayerMovementComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace
{
const std::string LoopParameter = "Loop";
constexpr int StopAtOnce = 1;
}  // namespace

GlideAbility::GlideAbility() : PlayerAbility(AbilityKind::Glide, false)
{
    if (Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        loop = audio->CreateInstance(LoopSound);
    }
}

GlideAbility::~GlideAbility()
{
    Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>();
    if (loop.IsValid() && audio != nullptr)
    {
        // Destruction can come in the middle of a glide, with the loop still playing, so it is
        // stopped before the release.
        audio->StopInstance(loop, StopAtOnce);
        // The instance goes with the ability: every level load makes a new player.
        audio->ReleaseInstance(loop);
    }
}

bool GlideAbility::CanActivate(const AbilityContext& context)
{
    if (context.input == nullptr || context.state == nullptr || context.movement == nullptr)
    {
        return false;
    }
    const PlayerInputState& input = *context.input;
    const PlayerStateComponent& state = *context.state;
    // The input's unlockGlide opens the glide for this test only; it does not set unlocked.
    if (!(unlocked || input.unlockGlide) || state.HasActiveAbility(AbilityKind::Charge) ||
        !input.jumpPressed || !state.current.airborne)
    {
        return false;
    }
    // Just off a ledge and not rising, a jump press is the coyote jump, not a glide.
    const auto* controller = state.GetOwner()->GetComponent<PhysXPlayerControllerComponent>();
    // With a coyoteTime of 0.2, a press 0.1 seconds after leaving the ground is refused at a
    // vertical speed of -50 but glides at 300, just after a jump. Without a controller both values
    // are 0, so any positive coyoteTime refuses the glide.
    const float airTime = controller != nullptr ? controller->GetAirTime() : 0.0f;
    const float verticalSpeed = controller != nullptr ? controller->GetVelocity().y : 0.0f;
    return !(context.movement->coyoteTime > airTime && verticalSpeed <= RisingSpeed);
}

bool GlideAbility::CanRunWith(const PlayerAbility& running) const
{
    return running.GetKind() != AbilityKind::Charge;
}

void GlideAbility::Activate(const AbilityContext& context)
{
    active = true;
    if (context.state != nullptr)
    {
        context.state->SetMovementState(PlayerMovementState::Gliding);
    }
    if (Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->PlayOneShot(ActivateSound);
        // The previous glide left the parameter at 0, which lets the sound run out, so it has to
        // return to 1 before the instance starts.
        audio->SetParameter(loop, LoopParameter, 1.0f);
        audio->StartInstance(loop);
    }
}

void GlideAbility::Update(const AbilityContext& context, float)
{
    const bool landed = context.state == nullptr || !context.state->current.airborne;
    const PlayerInputState* input = context.input;
    // The first update comes in the frame after activation, so the press that started the glide
    // does not end it as long as jumpPressed lasts a single frame.
    if (landed || input == nullptr || input->chargeHeld || input->cancelGlideHeld || input->jumpPressed)
    {
        Deactivate(context);
    }
}

void GlideAbility::Deactivate(const AbilityContext& context)
{
    active = false;
    if (context.state != nullptr)
    {
        context.state->SetMovementState(PlayerMovementState::Falling);
    }
    if (context.movement != nullptr)
    {
        context.movement->RestoreGravity();
    }
    // The loop is not stopped: with "Loop" at 0 the sound finishes its pass and ends.
    Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>();
    if (loop.IsValid() && audio != nullptr)
    {
        audio->SetParameter(loop, LoopParameter, 0.0f);
    }
}
