#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <rapidjson/document.h>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/vfx/GalleryOrbit.h"
#include "engine/render/vfx/VFXActor.h"
#include "engine/render/vfx/VFXPool.h"

namespace Kiv
{
// One pool of "Configuration/VFXManager.json".
struct VFXPoolConfig
{
    std::string name;
    std::string path;  // the effect definition
    std::int32_t count = 0;
};

// The effect pools: named sets of pre-built effect actors, spawned by name in turn, updated while they
// play, and, in the effect gallery, laid out on a grid and replayed endlessly. A service in the registry;
// main thread only, no lock.
class VFXManager
{
public:
    // The most actors one pool gets, whatever its "PoolCount" says.
    static constexpr std::int32_t MaxPoolActors = 256;
    // The most pools, and actors in all pools, the manager builds, however many entries a configuration
    // lists (the sample content has 14 pools of 36 actors): every actor holds its own particle systems.
    static constexpr std::size_t MaxPools = 128;
    static constexpr std::int32_t MaxActors = 1024;

    VFXManager();
    VFXManager(const VFXManager&) = delete;
    VFXManager& operator=(const VFXManager&) = delete;
    ~VFXManager();

    // Reads "Configuration/VFXManager.json" and creates its pools.
    void LoadConfig();
    // The pools a configuration document lists: elements with a non-empty "Name" and "Path" and an integer
    // "PoolCount", in file order. None when "VFXPools" is missing or not an array.
    static std::vector<VFXPoolConfig> ReadPoolConfig(const rapidjson::Value& root);
    // The same for a configuration's text.
    static std::vector<VFXPoolConfig> ReadPoolConfigText(std::string_view text);
    // Builds up to `count` actors from the definition into the pool of that name (an existing pool gets
    // more), no more than Room(name); the first actor whose definition fails ends the building. A count
    // of 0 or less builds nothing, and a pool left without actors is removed. Returns the actors built.
    std::int32_t CreatePool(const std::string& name, const std::string& definitionPath, std::int32_t count);
    // How many more actors the pool of that name may get: up to MaxPoolActors in the pool and MaxActors in
    // all, and none for a new pool once there are MaxPools.
    std::int32_t Room(const std::string& name) const;
    // The pool's next actor, played at the transform (null when no pool has that name or it is empty).
    // With follow the actor keeps to the transform, which must stay valid while the effect plays.
    VFXActor* Spawn(const std::string& name, const CommonUtilities::Matrix4x4<float>* transform,
                    const CommonUtilities::Vector3<float>* velocity, bool follow);
    // Gallery work when the gallery is on, then every active actor's update; finished actors leave the
    // active list.
    void Update(float deltaSeconds);
    // Stops every actor without calling its callback and empties the active list.
    void ResetAll();

    const std::unordered_map<std::string, VFXPool>& GetPools() const { return pools; }
    const VFXPool* FindPool(const std::string& name) const;
    const std::vector<VFXActor*>& GetActive() const { return active; }
    const std::unordered_map<std::string, GalleryOrbit>& GetGalleryOrbits() const { return galleryOrbits; }
    const std::unordered_set<std::string>& GetLabelledPools() const { return labelledPools; }
    std::int32_t GetGridSize() const { return gridSize; }
    // The actors of every pool.
    std::int32_t GetActorCount() const { return actorCount; }

    // Set by the level visuals: on while the loaded level is the effect gallery.
    bool galleryMode = false;

private:
    void List(VFXActor& actor);
    void UpdateGallery(float deltaSeconds);

    std::unordered_set<std::string> labelledPools;
    std::unordered_map<std::string, VFXPool> pools;
    std::unordered_map<std::string, GalleryOrbit> galleryOrbits;
    std::vector<VFXActor*> active;
    bool gridSizeComputed = false;
    std::int32_t gridSize = 0;
    std::int32_t actorCount = 0;
};
}  // namespace Kiv
