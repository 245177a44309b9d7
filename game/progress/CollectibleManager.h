#pragma once
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Actor;
class Scene;

namespace Kiv
{
// Remembers which collectibles were taken, level by level, for the whole game: numbers a level's
// collectibles when it loads, hides the ones taken on an earlier visit, keeps the per-level and game-wide
// counts, the collection progress and the glide unlock, and creates the hidden collectibles that chests
// and enemies hold until they release them.
class CollectibleManager
{
public:
    // Ids below this are recorded; the last of them is the glide unlock.
    static constexpr std::size_t IdCount = 1000;
    static constexpr std::uint16_t GlideUnlockId = 999;
    static constexpr int HeldPerEnemy = 3;
    static constexpr int HeldPerChest = 5;
    // Where held collectibles wait, out of the way, until released.
    static constexpr float ParkingCoordinate = 10000.0f;
    static constexpr float ReleaseRadius = 50.0f;

    using ActorTable = std::unordered_map<Actor*, std::vector<Actor*>>;

    // Level set-up, in this order for every level load. The first two work on the scene the scene
    // provider publishes; a null scene changes nothing.
    void CreateEnemyCollectibles();
    void CreateChestCollectibles();
    void RegisterLevelCollectibles(const std::string& levelName, Scene* scene);
    void ApplyCollectedState(const std::string& levelName, Scene* scene);
    void HideEmptiedChests(const std::string& levelName, Scene* scene);

    // Numbers the scene's "collectible" actors 0, 1, 2, ... in list order, then gives the glide unlock 999.
    void AssignCollectibleIds(Scene* scene);
    void RegisterGlideUnlock(Scene* scene);
    // True when the chest holds at least one collectible and every one of them has been taken.
    bool AreChestCollectiblesTaken(Actor* chest) const;
    // A hidden, parked collectible actor with its trigger sphere and mesh; the caller hands it to a scene.
    static Actor* CreateCollectibleActor();

    // Set bits of the level's set, the glide unlock included; 0 for a level never seen.
    unsigned GetCollectedCount(const std::string& levelName) const;
    // The level's scrap taken, what the HUD shows against the level's total: the set without the glide
    // unlock, which is no scrap of the level.
    unsigned GetCollectedScrapCount(const std::string& levelName) const;
    int GetLevelTotal(const std::string& levelName) const;
    void AddCollected(const std::string& levelName, std::uint16_t id);
    void ReleaseChestCollectibles(Actor* chest);
    void ReleaseEnemyCollectibles(Actor* enemy);
    // The same on the registered manager (nothing without one): how a dead enemy's frame releases its drops.
    static void ReleaseRegisteredEnemyCollectibles(Actor& enemy);
    // Recomputes the progress without raising its event.
    void UpdateProgress();
    void Reset();

    std::unordered_map<std::string, std::bitset<IdCount>> collectedSets;
    std::uint16_t collectedTotal = 0;
    std::unordered_map<std::string, std::uint16_t> levelTotals;
    std::unordered_set<std::string> countedLevels;
    bool glideUnlocked = false;
    // The number of collectibles of the whole game, written by the game.
    std::uint16_t collectibleTotal = 0;
    ActorTable enemyDrops;
    ActorTable chestContents;
    float progress = 0.0f;

private:
    static void CreateHeldCollectibles(const std::string& holderTag, int perHolder, ActorTable& table);
    static void Release(ActorTable& table, Actor* holder);
    float ComputeProgress() const;
};
}  // namespace Kiv
