#include "game/gameplay/NotYetBuilt.h"

#include <atomic>

namespace Kiv::GameplayNotYetBuilt
{
namespace
{
std::atomic<DialogueLookup> dialogueLookup{nullptr};
}  // namespace

float PlayerVerticalVelocity(const Actor&)
{
    return 0.0f;
}

void SetDialogueLookup(DialogueLookup lookup)
{
    dialogueLookup.store(lookup);
}

Dialogue* FindDialogue(const std::string& id)
{
    const DialogueLookup lookup = dialogueLookup.load();
    return lookup != nullptr ? lookup(id) : nullptr;
}
}  // namespace Kiv::GameplayNotYetBuilt
