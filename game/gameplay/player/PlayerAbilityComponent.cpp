/*
 * Owns the player's abilities and decides each frame which of them run. An update first lets the
 * running abilities act, then offers a start to the idle ones, then drops those that ended and
 * publishes the remaining kinds to the player state. The order of the ability list sets
 * precedence, because a candidate must tolerate those already started. A cinematic camera ends
 * everything that runs and skips the rest of the update. Init has to supply the list before
 * anything can start.
 */
#include "game/gameplay/player/PlayerAbilityComponent.h"

#include <algorithm>
#include <string>

#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/level/LevelManager.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/player/ChargeAbility.h"
#include "game/gameplay/player/FlameAbility.h"
#include "game/gameplay/player/GlideAbility.h"
#include "game/gameplay/player/PlayerAbility.h"
#include "game/gameplay/player/PlayerInputComponent.h"

namespace
{
// The first levels of the list teach the game without the glide; from this index on it is there at once.
constexpr std::uint32_t LastLevelWithoutGlide = 2;

// Looks only at the first actor tagged as a camera. A missing provider, scene, camera or
// controller counts as not cinematic, so the abilities keep running.
bool CameraIsCinematic()
{
    static const std::string cameraTag = "camera";
    const Kiv::SceneProvider* provider = Kiv::ServiceRegistry::Get<Kiv::SceneProvider>();
    const Scene* scene = provider != nullptr ? provider->scene : nullptr;
    const std::vector<Actor*>* cameras = scene != nullptr ? scene->FindTagList(cameraTag) : nullptr;
    if (cameras == nullptr || cameras->empty() || cameras->front() == nullptr)
    {
        return false;
    }
    const auto* controller = cameras->front()->GetComponent<CameraControllerComponent>();
    return controller != nullptr && controller->GetMode() == CameraMode::Cinematic;
}
}  // namespace

PlayerAbilityComponent::PlayerAbilityComponent(Actor* owner) : Component(owner) {}

// Defaulted here, where PlayerAbility is a complete type, as deleting through the unique_ptr list
// requires. No Deactivate is called on this path, so an ability must release what it holds in its
// own destructor, as the glide does with its loop.
PlayerAbilityComponent::~PlayerAbilityComponent() = default;

void PlayerAbilityComponent::Init(PlayerStateComponent* stateComponent,
                                  PlayerMovementComponent* movementComponent, PlayerInputComponent* input)
{
    std::vector<std::unique_ptr<PlayerAbility>> standard;
    standard.push_back(std::make_unique<ChargeAbility>());
    auto glide = std::make_unique<GlideAbility>();
    const Kiv::LevelManager* levels = Kiv::ServiceRegistry::Get<Kiv::LevelManager>();
    // Index 3 is the first that starts with the glide unlocked; index 2 still starts without it.
    if (levels != nullptr &&
        static_cast<std::uint32_t>(levels->GetCurrentLevelIndex()) > LastLevelWithoutGlide)
    {
        glide->SetUnlocked(true);
    }
    standard.push_back(std::move(glide));
    standard.push_back(std::make_unique<FlameAbility>());
    Init(stateComponent, movementComponent, input, std::move(standard));
}

void PlayerAbilityComponent::Init(PlayerStateComponent* stateComponent,
                                  PlayerMovementComponent* movementComponent, PlayerInputComponent* input,
                                  std::vector<std::unique_ptr<PlayerAbility>> created)
{
    state = stateComponent;
    movement = movementComponent;
    inputComponent = input;
    // The active list holds plain pointers to the objects owned by abilities, so replacing the
    // owners invalidates its entries and both must be reset together.
    abilities = std::move(created);
    active.clear();
    active.reserve(abilities.size());
    activeKinds.reserve(abilities.size());
}

AbilityContext PlayerAbilityComponent::MakeContext() const
{
    return {state, movement, inputComponent != nullptr ? &inputComponent->GetState() : nullptr};
}

void PlayerAbilityComponent::Update(float deltaSeconds)
{
    const AbilityContext context = MakeContext();
    if (CameraIsCinematic())
    {
        // The state component clears its own records in a cinematic, the published kinds included.
        for (PlayerAbility* ability : active)
        {
            ability->Deactivate(context);
        }
        active.clear();
        return;
    }
    // An ability that ends itself only lowers its own flag, so the list does not change while this
    // loop walks it.
    for (PlayerAbility* ability : active)
    {
        ability->Update(context, deltaSeconds);
    }
    ActivationPass(context);
    // An ability that ended itself leaves only now, so its kind could not restart in this frame.
    std::erase_if(active, [](const PlayerAbility* ability) { return !ability->IsActive(); });
    activeKinds.clear();
    for (const PlayerAbility* ability : active)
    {
        activeKinds.push_back(ability->GetKind());
    }
    if (state != nullptr)
    {
        state->current.activeKinds = activeKinds;
    }
}

void PlayerAbilityComponent::ActivationPass(const AbilityContext& context)
{
    for (const std::unique_ptr<PlayerAbility>& candidate : abilities)
    {
        const AbilityKind kind = candidate->GetKind();
        // A glide ended by a jump press is still listed at this point. Without this test the same
        // press could pass its CanActivate and start it again at once.
        const bool sameKindListed = std::any_of(
            active.begin(), active.end(), [kind](const PlayerAbility* a) { return a->GetKind() == kind; });
        if (sameKindListed || !candidate->CanActivate(context))
        {
            continue;
        }
        // Only the candidate is asked, not the abilities already running, and with nothing running
        // the answer is yes. If the charge starts in this pass, the glide and the flame come later
        // in the standard list, find it in active and are refused.
        const bool tolerated =
            std::all_of(active.begin(), active.end(),
                        [&](const PlayerAbility* running) { return candidate->CanRunWith(*running); });
        if (!tolerated)
        {
            continue;
        }
        candidate->Activate(context);
        active.push_back(candidate.get());
    }
}

void PlayerAbilityComponent::DeactivateAll()
{
    const AbilityContext context = MakeContext();
    for (PlayerAbility* ability : active)
    {
        ability->Deactivate(context);
    }
    active.clear();
}

// The component keeps ownership; the pointers are valid until the next Init or the component's
// destruction.
std::vector<PlayerAbility*> PlayerAbilityComponent::GetAbilities() const
{
    std::vector<PlayerAbility*> list;
    list.reserve(abilities.size());
    for (const std::unique_ptr<PlayerAbility>& ability : abilities)
    {
        list.push_back(ability.get());
    }
    return list;
}
