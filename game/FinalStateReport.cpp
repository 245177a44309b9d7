#include "game/FinalStateReport.h"

#include <fmt/format.h>

#include <cstring>
#include <string_view>

#include "engine/core/Fnv1a.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "game/progress/CheckpointManager.h"
#include "game/progress/CollectibleManager.h"
#include "game/progress/CrewmateManager.h"

std::string DescribeFinalState(const Scene* scene, const std::string& levelName)
{
    std::uint64_t hash = Fnv1a({});
    std::size_t actors = 0;
    if (scene != nullptr)
    {
        for (const Actor* actor : scene->GetActors())
        {
            char bytes[sizeof(actor->transform.m)];
            std::memcpy(bytes, actor->transform.m.data(), sizeof(bytes));
            // Chained: the hash of the previous actors goes into the next one's.
            const std::uint64_t own = Fnv1a(std::string_view(bytes, sizeof(bytes)));
            hash = (hash ^ own) * 0x100000001B3ull;
            ++actors;
        }
    }
    const auto* collectibles = Kiv::ServiceRegistry::Get<Kiv::CollectibleManager>();
    const auto* crewmates = Kiv::ServiceRegistry::Get<Kiv::CrewmateManager>();
    const auto* checkpoints = Kiv::ServiceRegistry::Get<Kiv::CheckpointManager>();
    return fmt::format(
        "Final state in {}: {} actors, transforms {:016x}, collectibles {}/{}, crewmates {}/{}, "
        "checkpoint {}",
        levelName, actors, hash, collectibles != nullptr ? collectibles->collectedTotal : 0,
        collectibles != nullptr ? collectibles->collectibleTotal : 0,
        crewmates != nullptr ? crewmates->rescuedTotal : 0,
        crewmates != nullptr ? crewmates->crewmateTotal : 0,
        checkpoints != nullptr ? checkpoints->GetCheckpointIndex(levelName) : 0);
}
