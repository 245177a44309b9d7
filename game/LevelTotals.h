#pragma once
#include <cstdint>
#include <string>
#include <vector>

// How many collectibles and crewmates the whole game holds.
struct LevelTotals
{
    std::uint16_t collectibles = 0;
    std::uint16_t crewmates = 0;
};

// Counts over the hub and the action levels (level-list positions 1 to 4; positions beyond the list are
// skipped), reading each level's file "<folder>/<name>/<name>_Level.json": per actor and per tag,
// "collectible" counts 1, "enemy" 3 and "chest" 5 collectibles (what they hold), "crewmatepod" one
// crewmate. The counts are 16-bit and wrap. Reading only: nothing is spawned, no label is made and no file is
// named in the log (the load of a level names what it refuses).
LevelTotals CountLevelTotals(const std::string& levelsFolder, const std::vector<std::string>& levelNames);
