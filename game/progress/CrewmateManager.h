#pragma once
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/event/SafeListener.h"

class Scene;

namespace Kiv
{
// Remembers which crewmates were rescued, level by level, for the whole game: pairs every pod of a level
// with a crewmate when it loads, counts the level's crewmates, restores the pods opened on an earlier visit,
// and records rescues with their progress.
class CrewmateManager : public SafeListener
{
public:
    // A level holds at most this many crewmates; indices at or beyond it are never recorded.
    static constexpr std::size_t MaxCrewmates = 20;
    // The rescue cheat's total, beyond any level's crewmates.
    static constexpr std::uint16_t CheatRescuedTotal = 9999;

    // Offers the "Cheats" panel with its button that counts every crewmate as rescued.
    CrewmateManager();
    // Withdraws the panel, which would otherwise reach a destroyed manager.
    ~CrewmateManager() override;

    // Level set-up, in this order for every level load. A null scene changes nothing.
    void RegisterLevelCrewmates(const std::string& levelName, Scene* scene);
    void ApplyRescuedState(const std::string& levelName, Scene* scene);
    // Pairs the i-th "crewmatepod" actor with the i-th "crewmate" actor; lists of unequal length pair none.
    void PairPodsWithCrewmates(const std::string& levelName, Scene* scene);

    void AddRescued(const std::string& levelName, std::uint16_t index);
    unsigned GetRescuedCount(const std::string& levelName) const;
    int GetLevelCrewmateCount(const std::string& levelName) const;
    // Recomputes the progress without raising its event.
    void UpdateProgress();
    void Reset();
    // The "Cheats" panel: one button.
    void DrawCheatsPanel();

    std::unordered_map<std::string, std::bitset<MaxCrewmates>> rescuedMasks;
    std::unordered_map<std::string, std::uint16_t> levelCrewmateCounts;
    std::unordered_set<std::string> countedLevels;
    std::uint16_t rescuedTotal = 0;
    // The number of crewmates of the whole game, written by the game.
    std::uint16_t crewmateTotal = 0;
    float progress = 0.0f;

private:
    float ComputeProgress() const;
};
}  // namespace Kiv
