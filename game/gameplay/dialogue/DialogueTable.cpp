/*
 * Builds the spoken texts once as constant objects and hands out pointers to them, by position
 * through Records or by id through Find and Ids. The eight story dialogues can also be named
 * directly by other code, but have no id. The twelve pod dialogues are local to this unit and are
 * reached only through the two tables. A new pod dialogue therefore needs its object, an entry in
 * AllRecords, an entry in IdMap and a higher RecordCount.
 */
#include "game/gameplay/dialogue/DialogueTable.h"

#include <array>

namespace DialogueTable
{
namespace
{
// The ship's voice speaks the progress dialogues; the player speaks when nobody is aboard yet.
const char* const ShipVoice = "Ship Voice";
// Speaker of ShipAloneDialogue only. Both speaker names are pointers to literals, set before any
// dynamic initialisation runs, so the dialogues below can build their strings from them at
// start-up.
const char* const Player = "Pellow";
}  // namespace

// The extern declaration in the header gives this const object external linkage. A const defined
// here without one would be local to this unit, and code elsewhere that names it would not link.
const Dialogue DefaultCrewmateDialogue{
    "Crewmate",
    {"You found me! I thought I would be stuck in that pod forever.",
     "The crash threw us all over the valley. Some of the others are still out there.",
     "I will head back to the ship. Keep looking, captain!"}};

// Each literal is one page, so this dialogue has four. The commas matter: without one, the
// compiler joins two neighbouring literals into a single longer page and reports nothing.
const Dialogue ShipLaunchDialogue{
    ShipVoice,
    {"Hull sealed. Engines warm. Every seat is taken.",
     "Scrap reserves are enough for a full burn out of the atmosphere.",
     "Launch window opens on your word, captain.", "Hold on tight. Next stop: home."}};

const Dialogue ShipCrewMissingDialogue{ShipVoice,
                                       {"Repairs are holding, but the crew roster is incomplete.",
                                        "I still read distress beacons from pods out in the valley.",
                                        "Bring the rest of the crew aboard before we try to launch."}};

const Dialogue ShipScrapMissingDialogue{ShipVoice,
                                        {"The whole crew is aboard. Well done, captain.",
                                         "The engines still need more scrap before they can lift us.",
                                         "Search the levels and the chests for the scrap we are missing."}};

const Dialogue ShipFirstCrewmateDialogue{
    ShipVoice,
    {"First crewmate aboard. Life support is back at minimum.", "With more hands the repairs will go faster.",
     "The other pods cannot have drifted far. Go and find them."}};

const Dialogue ShipHalfCrewDialogue{ShipVoice,
                                    {"Half of the crew is back on board.",
                                     "The engine room is humming again, though not for long without scrap.",
                                     "Keep going, captain. We are closer than it looks."}};

const Dialogue ShipAloneDialogue{Player,
                                 {"The ship is dark and quiet. Nobody made it back yet.",
                                  "The crew must still be in their escape pods somewhere out there.",
                                  "I will find every one of them, and enough scrap to fly us home."}};

// Has the same speaker text as DefaultCrewmateDialogue, so the speaker does not tell the two
// apart; their addresses do.
const Dialogue LastCrewmateDialogue{
    "Crewmate",
    {"Captain! Am I really the last one?", "Then everybody made it. I can hardly believe it.",
     "The ship should be ready to fly as soon as the scrap is in.", "Let us go home."}};

namespace
{
// From here on the records sit in an unnamed namespace, so they need no header entry and their
// names cannot clash with other units.
const Dialogue HubFirst{"Engineer Oli",
                        {"Ow. Who turned the gravity on so hard?",
                         "Captain, the ship looks worse than I do. We need scrap to patch the hull.",
                         "Pick up every shiny bit of metal you see. It all counts.",
                         "Press jump to glide over gaps once you find the jetpack."}};
const Dialogue HubSecond{
    "Navigator Ru",
    {"My charts landed somewhere in the river. Typical.",
     "The portals around the camp lead to the crash sites.", "Each one hides more pods. I can feel it."}};
const Dialogue HubThird{
    "Cook Marta",
    {"Is it dinner time? It feels like dinner time.", "Everything in my galley is scattered over the hills.",
     "Find the others and I will cook something worth flying home for."}};
const Dialogue LevelFirst{"Medic Juno",
                          {"Hold still, I am the one who checks for bruises around here.",
                           "The creatures on this side do not like visitors.",
                           "Charge through them if you must, but watch your step."}};
const Dialogue LevelSecond{
    "Pilot Sven",
    {"I swear the landing was not my fault.", "There are chests up on the ledges. Break them for scrap.",
     "I will meet you back at the ship. Probably."}};
const Dialogue LevelThird{
    "Gunner Pia",
    {"Finally, a friendly face!", "Something keeps stealing our scrap and running off with it.",
     "Catch it and it will drop whatever it took."}};
// The text describes the level itself (two bridges, one more rescue to open the way up). Nothing
// here ties it to level data, so a change to either has to be matched by hand.
const Dialogue Lv2First{
    "Botanist Eli",
    {"Careful, those plants bite. I checked.",
     "Two bridges cross the gap ahead to the crash site, and with the jetpack you can glide over it.",
     "Get one more of us out of a pod here, and the way up the stone lookout on the sand will open."}};
const Dialogue Lv2Second{
    "Mechanic Bo",
    {"This pod took a beating, but so did I.", "There is a platform folded away beside that stone lookout.",
     "It will need two of us to get it moving."}};
const Dialogue Lv2Third{
    "Radio Kai",
    {"Testing, testing. Oh, it is you, captain.", "The beacon on this hill kept me company all night.",
     "Follow the signal back and the ship will not be far."}};
// Defined ahead of Lv3First, and AllRecords keeps the same order. Lookup by id does not depend on
// position.
const Dialogue Lv3Second{
    "Scout Nadia",
    {"I climbed all the way up here to get a better view.", "Bad news: the craters are still smoking.",
     "Good news: I can see the ship from here."}};
const Dialogue Lv3First{"Cadet Tomas",
                        {"Is this my first mission? It is my first mission.",
                         "I did everything the manual said. The manual was on fire.",
                         "Thank you for coming back for me, captain."}};
const Dialogue Lv3Third{
    "Officer Lin",
    {"Report: pod intact, officer slightly dizzy.", "The valley is quiet now that the storm has passed.",
     "Let us gather everyone and leave this rock behind."}};

// The array size is RecordCount, not the number of entries. One entry too many fails to compile,
// but one too few compiles and leaves a null pointer at the end, which a caller looping to
// RecordCount would meet.
const std::array<const Dialogue*, RecordCount> AllRecords = {
    &DefaultCrewmateDialogue,
    &ShipLaunchDialogue,
    &ShipCrewMissingDialogue,
    &ShipScrapMissingDialogue,
    &ShipFirstCrewmateDialogue,
    &ShipHalfCrewDialogue,
    &ShipAloneDialogue,
    &LastCrewmateDialogue,
    &HubFirst,
    &HubSecond,
    &HubThird,
    &LevelFirst,
    &LevelSecond,
    &LevelThird,
    &Lv2First,
    &Lv2Second,
    &Lv2Third,
    &Lv3Second,
    &Lv3First,
    &Lv3Third,
};

// Holds addresses, so a found dialogue stays valid however the map is used. Keys must be unique:
// of two equal keys in this list only one is kept, without an error.
const std::unordered_map<std::string, const Dialogue*> IdMap = {
    {"dg_hub_first", &HubFirst},     {"dg_hub_second", &HubSecond},     {"dg_hub_third", &HubThird},
    {"dg_level_first", &LevelFirst}, {"dg_level_second", &LevelSecond}, {"dg_level_third", &LevelThird},
    {"dg_lv2_first", &Lv2First},     {"dg_lv2_second", &Lv2Second},     {"dg_lv2_third", &Lv2Third},
    {"dg_lv3_second", &Lv3Second},   {"dg_lv3_first", &Lv3First},       {"dg_lv3_third", &Lv3Third},
};
}  // namespace

// The pointer carries no length, so callers pair it with RecordCount; valid indices are 0 to 19.
const Dialogue* const* Records()
{
    return AllRecords.data();
}

// "dg_hub_first" gives HubFirst, while "DG_HUB_FIRST" gives null, as does a story dialogue's name.
const Dialogue* Find(const std::string& id)
{
    const auto it = IdMap.find(id);
    return it != IdMap.end() ? it->second : nullptr;
}

// Iteration order of this map is unspecified; use Records where a stable order matters.
const std::unordered_map<std::string, const Dialogue*>& Ids()
{
    return IdMap;
}
}  // namespace DialogueTable
