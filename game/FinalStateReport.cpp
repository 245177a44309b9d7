/*
 * Builds one line of text from a scene and the progress managers, for comparing runs.
 * DescribeState hashes the transforms, adds the managers' counts and appends the places of the
 * player, the camera and the scripted actors; the two public functions only put different openings
 * before it. The hash shows that something differs, and the readable places help to tell what.
 */
#include "game/FinalStateReport.h"

#include <fmt/format.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "engine/core/Fnv1a.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/script/NodeScriptComponent.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "game/progress/CheckpointManager.h"
#include "game/progress/CollectibleManager.h"
#include "game/progress/CrewmateManager.h"

namespace
{
// ", <name> at (x, y, z)" for the first actor with the tag; nothing when the scene has none.
std::string PlaceOf(const Scene* scene, const std::string& tag, const char* name)
{
    // A missing scene, an unknown tag, an empty list and a null first entry all end the same way:
    // the part is left out.
    const std::vector<Actor*>* tagged = scene != nullptr ? scene->FindTagList(tag) : nullptr;
    if (tagged == nullptr || tagged->empty() || tagged->front() == nullptr)
    {
        return {};
    }
    const CommonUtilities::Vector3<float> at = tagged->front()->transform.GetPosition();
    return fmt::format(", {} at ({:.2f}, {:.2f}, {:.2f})", name, at.x, at.y, at.z);
}

// ", scripted at (x, y, z), (x, y, z)" for the actors that carry a script, in scene order; nothing when none
// does.
std::string ScriptedPlaces(const Scene* scene)
{
    std::string places;
    if (scene == nullptr)
    {
        return places;
    }
    for (Actor* actor : scene->GetActors())
    {
        if (actor->GetComponent<NodeScriptComponent>() == nullptr)
        {
            continue;
        }
        const CommonUtilities::Vector3<float> at = actor->transform.GetPosition();
        places += fmt::format("{}({:.2f}, {:.2f}, {:.2f})", places.empty() ? ", scripted at " : ", ", at.x,
                              at.y, at.z);
    }
    return places;
}

std::string DescribeState(const Scene* scene, const std::string& levelName)
{
    // Without a scene this starting value is printed as it is, with 0 actors.
    std::uint64_t hash = Fnv1a({});
    std::size_t actors = 0;
    if (scene != nullptr)
    {
        for (const Actor* actor : scene->GetActors())
        {
            // The raw bytes are hashed, so even a difference that the two printed decimals hide
            // shows up: x = 1.001 and x = 1.004 both print as 1.00 but change the hash.
            char bytes[sizeof(actor->transform.m)];
            std::memcpy(bytes, actor->transform.m.data(), sizeof(bytes));
            // Chained: the hash of the previous actors goes into the next one's.
            const std::uint64_t own = Fnv1a(std::string_view(bytes, sizeof(bytes)));
            // The multiplication makes the order count. With the XOR alone, two actors that
            // swapped transforms would leave the hash unchanged.
            hash = (hash ^ own) * 0x100000001B3ull;
            ++actors;
        }
    }
    const auto* collectibles = Kiv::ServiceRegistry::Get<Kiv::CollectibleManager>();
    const auto* crewmates = Kiv::ServiceRegistry::Get<Kiv::CrewmateManager>();
    const auto* checkpoints = Kiv::ServiceRegistry::Get<Kiv::CheckpointManager>();
    // A manager that is not registered prints as 0, so this part of the line keeps its shape.
    return fmt::format(
               "{}: {} actors, transforms {:016x}, collectibles {}/{}, crewmates {}/{}, "
               "checkpoint {}",
               levelName, actors, hash, collectibles != nullptr ? collectibles->collectedTotal : 0,
               collectibles != nullptr ? collectibles->collectibleTotal : 0,
               crewmates != nullptr ? crewmates->rescuedTotal : 0,
               crewmates != nullptr ? crewmates->crewmateTotal : 0,
               checkpoints != nullptr ? checkpoints->GetCheckpointIndex(levelName) : 0) +
           PlaceOf(scene, "player", "player") + PlaceOf(scene, "camera", "camera") + ScriptedPlaces(scene);
}
}  // namespace

std::string DescribeFinalState(const Scene* scene, const std::string& levelName)
{
    return "Final state in " + DescribeState(scene, levelName);
}

// The frame number appears only in the opening and does not enter the hash, so hashes from
// different frames can be compared directly.
std::string DescribeStateAtFrame(const Scene* scene, const std::string& levelName, std::uint64_t frame)
{
    return fmt::format("State at frame {} in {}", frame, DescribeState(scene, levelName));
}
