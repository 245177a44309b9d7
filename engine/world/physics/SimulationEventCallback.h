#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <utility>

class Actor;

namespace Kiv
{
struct PoseUpdate;
struct TriggerEvent;

// Turns the results of a step into calls on the actors: moved dynamic bodies rewrite their actors'
// transforms, and trigger pairs call enter and exit, trigger side first. Also holds the per-step set of
// actor pairs that de-duplicates contact reports.
class SimulationEventCallback
{
public:
    struct PairHash
    {
        std::size_t operator()(const std::pair<Actor*, Actor*>& pair) const noexcept
        {
            return Fnv(pair.first) ^ (Fnv(pair.second) << 1);
        }
        static std::size_t Fnv(const Actor* pointer) noexcept;
    };

    SimulationEventCallback();
    virtual ~SimulationEventCallback();

    // Calls enter or exit on both actors of every pair, trigger side first. A handler that destroys the
    // scene the events came from (AbandonTriggers) ends the delivery: the remaining events name objects of
    // that scene and are dropped unread.
    void onTrigger(const TriggerEvent* events, std::size_t count);
    void onAdvance(const PoseUpdate* poses, std::size_t count);
    // Called while onTrigger runs, when the stepped scene goes away.
    void AbandonTriggers() { triggersAbandoned = true; }

    void ClearContactPairs() { contactPairs.clear(); }
    // Inserts the pair (lower address first); true when it was new.
    bool AddContactPair(Actor* a, Actor* b);

private:
    bool triggersAbandoned = false;
    std::unordered_set<std::pair<Actor*, Actor*>, PairHash> contactPairs;
};
}  // namespace Kiv
