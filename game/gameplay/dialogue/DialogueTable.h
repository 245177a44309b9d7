#pragma once
#include <string>
#include <unordered_map>

#include "game/gameplay/dialogue/Dialogue.h"

// Every spoken text of the game: fixed dialogues that live as long as the program. The crewmate and ship
// components address the story dialogues directly; a level file names a pod's dialogue through an id tag
// ("dg_hub_first", ...), looked up with Find.
namespace DialogueTable
{
extern const Dialogue DefaultCrewmateDialogue;
extern const Dialogue ShipLaunchDialogue;
extern const Dialogue ShipCrewMissingDialogue;
extern const Dialogue ShipScrapMissingDialogue;
extern const Dialogue ShipFirstCrewmateDialogue;
extern const Dialogue ShipHalfCrewDialogue;
extern const Dialogue ShipAloneDialogue;
extern const Dialogue LastCrewmateDialogue;

// Every record, in the order of definition (the eight above, then the pod dialogues).
inline constexpr std::size_t RecordCount = 20;
const Dialogue* const* Records();

// The dialogue of an id (matched exactly, case included), or null.
const Dialogue* Find(const std::string& id);
// The ids and their dialogues.
const std::unordered_map<std::string, const Dialogue*>& Ids();
}  // namespace DialogueTable
