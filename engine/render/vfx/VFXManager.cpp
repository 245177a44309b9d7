/*
 * Builds pools of effect actors from a JSON configuration, hands them out in turn by name and
 * updates those that play. LoadConfig turns the file into entries, and CreatePool builds their
 * actors within the bounds that Room works out from the pools and the running actor total. Spawn
 * and the gallery both put an actor on one shared active list before playing it; Update walks that
 * list and drops the actors that have finished. The pools own the actors, the list only points at
 * them. The pools must exist before the first gallery update, which fixes the grid's size from
 * their number.
 */
#include "engine/render/vfx/VFXManager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/rive/DebugTextManager.h"
#include "engine/render/vfx/PoolsLeftOut.h"

namespace Kiv
{
namespace
{
constexpr const char* ConfigPath = "Configuration/VFXManager.json";
// The distance between neighbouring gallery cells. UpdateGallery's literal 550 is half of it, so
// the two have to change together.
constexpr float CellSize = 1100.0f;
constexpr float DegreesToRadians = 0.017453292f;
}  // namespace

VFXManager::VFXManager()
{
    labelledPools.max_load_factor(1.0f);
    pools.max_load_factor(1.0f);
    galleryOrbits.max_load_factor(1.0f);
}

VFXManager::~VFXManager() = default;

std::vector<VFXPoolConfig> VFXManager::ReadPoolConfig(const rapidjson::Value& root)
{
    std::vector<VFXPoolConfig> configs;
    if (!root.IsObject())
    {
        return configs;
    }
    const auto list = root.FindMember("VFXPools");
    if (list == root.MemberEnd() || !list->value.IsArray())
    {
        return configs;
    }
    for (const rapidjson::Value& element : list->value.GetArray())
    {
        if (!element.IsObject())
        {
            continue;
        }
        const auto name = element.FindMember("Name");
        const auto path = element.FindMember("Path");
        const auto count = element.FindMember("PoolCount");
        // The order of the tests matters: a member is looked at only once it is known to exist,
        // and its length only once it is known to be a string. IsInt turns down 3.0 and numbers
        // beyond 32 bits; zero and negative counts pass here and are dropped later by LoadConfig,
        // so they do not count as malformed.
        if (name == element.MemberEnd() || !name->value.IsString() || name->value.GetStringLength() == 0 ||
            path == element.MemberEnd() || !path->value.IsString() || path->value.GetStringLength() == 0 ||
            count == element.MemberEnd() || !count->value.IsInt())
        {
            continue;
        }
        configs.push_back({std::string(name->value.GetString(), name->value.GetStringLength()),
                           std::string(path->value.GetString(), path->value.GetStringLength()),
                           count->value.GetInt()});
    }
    return configs;
}

std::vector<VFXPoolConfig> VFXManager::ReadPoolConfigText(std::string_view text)
{
    rapidjson::Document document;
    // The iterative parser keeps its state on the heap, so deeply nested text cannot exhaust the
    // call stack. The length is passed along because a string_view need not end in a null
    // character.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    return document.HasParseError() ? std::vector<VFXPoolConfig>() : ReadPoolConfig(document);
}

void VFXManager::LoadConfig()
{
    // Only spares the first reallocations; the list may grow beyond this when more actors play at
    // once.
    active.reserve(128);
    rapidjson::Document document;
    if (!LoadJsonDocument(ConfigPath, document))
    {
        // Without the file there are no pools; a file that is there but unreadable is named.
        const std::filesystem::path file = ResolveAssetPath(ConfigPath);
        if (FileExists(file))
        {
            RefusedFiles::Report(
                "Effect pools", file,
                document.HasParseError() ? RefusedFiles::JsonParseError(document) : "it cannot be opened",
                "no effect plays");
        }
        return;
    }
    const std::vector<VFXPoolConfig> configs = ReadPoolConfig(document);
    // ReadPoolConfig returns an empty vector both for a missing list and for an empty one. The
    // list is looked up again here to tell them apart: the first is reported, the second is a
    // valid file without pools.
    const rapidjson::Value* list = nullptr;
    if (document.IsObject())
    {
        const auto member = document.FindMember("VFXPools");
        list = member != document.MemberEnd() && member->value.IsArray() ? &member->value : nullptr;
    }
    if (list == nullptr)
    {
        RefusedFiles::Report("Effect pools", ResolveAssetPath(ConfigPath), "it has no \"VFXPools\" list",
                             "no effect plays");
        return;
    }
    PoolsLeftOut leftOut;
    // A definition that failed once fails again: a file listing it many times reads it once.
    std::unordered_set<std::string> failedDefinitions;
    for (const VFXPoolConfig& config : configs)
    {
        if (config.count <= 0 || failedDefinitions.contains(config.path))
        {
            continue;
        }
        const std::int32_t room = Room(config.name);
        // The shortfall is noted before CreatePool cuts the count. With 250 actors in the pool and
        // 20 more asked for, the room is 6 at most, so at least 14 are recorded as left out. The
        // flag marks a name that gets no pool at all.
        if (config.count > room)
        {
            leftOut.Add(config.name, FindPool(config.name) == nullptr && room == 0, config.count - room);
        }
        if (room > 0 && CreatePool(config.name, config.path, config.count) == 0)
        {
            failedDefinitions.insert(config.path);
        }
    }
    // Cannot wrap below zero, since ReadPoolConfig adds at most one config for each element of
    // this same list.
    const std::size_t malformed = list->Size() - configs.size();
    if (malformed > 0 || !leftOut.Empty())
    {
        std::string reason;
        if (malformed > 0)
        {
            reason = std::to_string(malformed) + " of its " + std::to_string(list->Size()) +
                     " entries lack a non-empty \"Name\" or \"Path\" or an integer \"PoolCount\"";
        }
        if (!leftOut.Empty())
        {
            reason += std::string(reason.empty() ? "" : "; ") + "it asks for more than " +
                      std::to_string(MaxPools) + " pools, " + std::to_string(MaxPoolActors) +
                      " actors a pool or " + std::to_string(MaxActors) + " actors in all";
        }
        RefusedFiles::ReportPartial("Effect pools", ResolveAssetPath(ConfigPath), reason,
                                    "left out: " + leftOut.Describe(malformed > 0));
    }
}

std::int32_t VFXManager::Room(const std::string& name) const
{
    const VFXPool* existing = FindPool(name);
    // The limit on pools stops new names only; a pool that exists may still grow when their number
    // is at the limit.
    if (existing == nullptr && pools.size() >= MaxPools)
    {
        return 0;
    }
    const auto held = existing != nullptr ? static_cast<std::int32_t>(existing->actors.size()) : 0;
    return std::max(0, std::min(MaxPoolActors - held, MaxActors - actorCount));
}

std::int32_t VFXManager::CreatePool(const std::string& name, const std::string& definitionPath,
                                    std::int32_t count)
{
    // A count below one asks for no pool; one beyond the bounds is cut before anything is reserved. A
    // name listed again adds to its pool within the same bounds, so that a file repeating one entry, or
    // listing many names, builds no more than the bounds.
    count = std::min(count, Room(name));
    if (count <= 0)
    {
        return 0;
    }
    // This inserts the name, so Room has to be asked first: a new pool would otherwise count
    // itself against MaxPools.
    VFXPool& pool = pools[name];
    pool.actors.reserve(pool.actors.size() + static_cast<std::size_t>(count));
    std::string why;
    std::int32_t built = 0;
    for (; built < count; ++built)
    {
        auto actor = std::make_unique<VFXActor>();
        if (!actor->LoadDefinition(definitionPath, &why))
        {
            break;
        }
        // Each actor has its own heap allocation, so the raw pointers in the active list stay
        // valid when this vector grows.
        pool.actors.push_back(std::move(actor));
    }
    actorCount += built;
    // Reached with an empty pool only if the very first actor of a new name failed. A pool that
    // already had actors keeps them, and the result of 0 alone tells the caller that the
    // definition failed.
    if (pool.actors.empty())
    {
        pools.erase(name);
        RefusedFiles::Report("Effect definition", ResolveAssetPath(definitionPath), why,
                             "the effect pool \"" + name + "\" is left out");
    }
    return built;
}

const VFXPool* VFXManager::FindPool(const std::string& name) const
{
    const auto found = pools.find(name);
    return found != pools.end() ? &found->second : nullptr;
}

// Keeps the rule that an actor is in the active list exactly once while its listed flag is set. A
// second entry would have it updated twice in a frame.
void VFXManager::List(VFXActor& actor)
{
    if (!actor.listed)
    {
        actor.listed = true;
        active.push_back(&actor);
    }
}

VFXActor* VFXManager::Spawn(const std::string& name, const CommonUtilities::Matrix4x4<float>* transform,
                            const CommonUtilities::Vector3<float>* velocity, bool follow)
{
    const auto found = pools.find(name);
    if (found == pools.end() || found->second.actors.empty())
    {
        return nullptr;
    }
    VFXPool& pool = found->second;
    VFXActor& actor = *pool.actors[pool.nextIndex];
    // Goes round the pool: with three actors the indices run 0, 1, 2, 0. When more effects are
    // asked for than the pool holds, the longest-handed-out actor is played again even if it has
    // not finished. Pools only grow once built, so the index stays in range.
    pool.nextIndex = (pool.nextIndex + 1) % pool.actors.size();
    // An actor that is still playing, or was stopped since the last update, is listed already.
    List(actor);
    actor.Play(transform, velocity, follow);
    return &actor;
}

void VFXManager::UpdateGallery(float deltaSeconds)
{
    // The smallest square that holds every pool, worked out once: 14 pools give a root of about
    // 3.74 and so a grid of 4 by 4.
    if (!gridSizeComputed)
    {
        gridSize = static_cast<std::int32_t>(std::ceil(std::sqrt(static_cast<double>(pools.size()))));
        gridSizeComputed = true;
    }
    const std::int32_t n = gridSize;
    DebugTextManager* labels = ServiceRegistry::Get<DebugTextManager>();
    auto pool = pools.begin();
    for (std::int32_t k = 0; k < n && pool != pools.end(); ++k)
    {
        // The iterator advances with the column, so a pool skipped by continue still uses up its
        // cell. Which pool gets which cell follows the map's order, not the file's.
        for (std::int32_t j = 0; j < n && pool != pools.end(); ++j, ++pool)
        {
            const std::string& name = pool->first;
            if (pool->second.actors.empty())
            {
                continue;
            }
            VFXActor& first = *pool->second.actors.front();
            // Spreads the cells about the origin. With n = 4, x runs from -2200 to 1100 as k grows
            // and z from 2200 down to -1100 as j grows.
            const CommonUtilities::Vector3<float> position{
                static_cast<float>(k) * CellSize - static_cast<float>(n) * 550.0f, 50.0f,
                static_cast<float>(n) * 550.0f - static_cast<float>(j) * CellSize};
            CommonUtilities::Matrix4x4<float> cell;
            cell.SetPosition(position);
            if (labels != nullptr && !labelledPools.contains(name))
            {
                // The name is remembered only when a label was really made, so a failed attempt is
                // repeated on the next update.
                if (DebugTextLabel* label =
                        labels->AddText(name, position + CommonUtilities::Vector3<float>(0, 250, 0)))
                {
                    labelledPools.insert(name);
                    label->scale = 0.5f;
                }
            }
            // A playing actor is left alone; once it has finished, a later update comes past here
            // and plays it again, which makes the effect loop.
            if (first.IsActive())
            {
                continue;
            }
            const CommonUtilities::Vector3<float> still;
            if (name.find("ribbon") != std::string::npos || name.find("Ribbon") != std::string::npos)
            {
                // A following actor needs a transform that outlives this call, so it gets the one
                // in the map rather than the local cell. References into an unordered_map survive
                // rehashing, and a replay finds its old entry and goes on from the angle reached.
                auto [orbit, created] = galleryOrbits.try_emplace(name);
                if (created)
                {
                    orbit->second.transform = cell;
                    orbit->second.centre = position;
                }
                List(first);
                first.Play(&orbit->second.transform, &still, true);
            }
            else
            {
                List(first);
                first.Play(&cell, &still, false);
            }
        }
    }
    for (auto& [name, orbit] : galleryOrbits)
    {
        // Runs before Update reaches the actors, so a follower sees this frame's place. An angle
        // of 350 moved on by 20 becomes 370 and wraps to 10.
        orbit.angle += orbit.speed * deltaSeconds;
        if (orbit.angle >= 360.0f)
        {
            orbit.angle -= 360.0f;
        }
        const float a = orbit.angle * DegreesToRadians;
        // Only x and z of the translation are rewritten; the height stays as the cell set it.
        orbit.transform(3, 0) = orbit.centre.x + std::cos(a) * orbit.radius;
        orbit.transform(3, 2) = orbit.centre.z + std::sin(a) * orbit.radius;
    }
}

void VFXManager::Update(float deltaSeconds)
{
    // Forgetting the names outside the gallery lets the next visit add the labels again.
    if (!galleryMode)
    {
        if (!labelledPools.empty())
        {
            labelledPools.clear();
        }
    }
    else if (!pools.empty())
    {
        UpdateGallery(deltaSeconds);
    }
    // Indexing and reading the size on every turn keeps the loop valid if the list grows during an
    // actor's update.
    for (std::size_t i = 0; i < active.size();)
    {
        VFXActor* actor = active[i];
        actor->Update(deltaSeconds);
        if (!actor->IsActive())
        {
            actor->listed = false;
            // The last entry fills the gap, so removal costs the same at any length but changes
            // the order. The index stays put because the moved actor has not been updated yet.
            active[i] = active.back();
            active.pop_back();
            continue;
        }
        ++i;
    }
}

void VFXManager::ResetAll()
{
    for (auto& [name, pool] : pools)
    {
        pool.nextIndex = 0;
        for (const auto& actor : pool.actors)
        {
            // The callback is taken away before the stop, which could otherwise call it.
            actor->SetOnFinished({}, VFXActor::WhenStopped);
            actor->Stop();
        }
    }
    // Cleared only after every actor has stopped, because the ribbon actors follow transforms
    // stored in these entries.
    galleryOrbits.clear();
    for (VFXActor* actor : active)
    {
        // Without this, List would take the actor for one already listed, and later plays would
        // never be updated.
        actor->listed = false;
    }
    active.clear();
}
}  // namespace Kiv
