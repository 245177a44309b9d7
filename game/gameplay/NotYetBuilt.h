#pragma once
#include <string>

class Actor;
struct Dialogue;

// The one place where the gameplay layer stands in for gameplay behaviour and game services that are not
// built yet. Each entry moves to its owner when that lands; the README's "Not yet" section lists what is
// still here.
namespace Kiv::GameplayNotYetBuilt
{
// The player controller's vertical velocity (0 until the player's own controller keeps one).
float PlayerVerticalVelocity(const Actor& player);

// The dialogue table: the dialogue of an id, or null when the id is not in the table. Until the table
// exists no id is; the lookup, when set, stands in for it.
using DialogueLookup = Dialogue* (*)(const std::string& id);
void SetDialogueLookup(DialogueLookup lookup);
Dialogue* FindDialogue(const std::string& id);
}  // namespace Kiv::GameplayNotYetBuilt
