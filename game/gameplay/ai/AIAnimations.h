#pragma once
#include "engine/world/Component.h"
#include "game/gameplay/ai/AIRequest.h"

namespace Kiv
{
class VFXActor;
}

// Mirrors an enemy's request into its animator's flags ("IsMoving", "Attack", "Surprise", "IsDead",
// "IsScared") and keeps a walking dust effect while it moves. A fleeing enemy's animator follows a new
// request kind one frame late.
class AIAnimations : public Component
{
public:
    explicit AIAnimations(Actor* owner);
    ~AIAnimations() override;

    using Component::Update;
    void Update(const AIRequest& request);

    AIRequest rememberedRequest;
    Kiv::VFXActor* walkEffect = nullptr;  // belongs to the effect pool

private:
    void UpdateMove();
    void EndWalkEffect();
};
