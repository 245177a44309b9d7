#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>

class Scene;

namespace Kiv
{
// Knows which level is current: the folder holding one sub-folder per level, the level's name and its
// index in the level list; loads the current level on the game's level-loading thread.
class LevelManager
{
public:
    LevelManager() = default;
    LevelManager(const LevelManager&) = delete;
    LevelManager& operator=(const LevelManager&) = delete;
    ~LevelManager();

    // Takes the level from the command line's "ovlevel" (folder/name) when given, else the asset root's
    // "Levels/" folder and the current index.
    void Init();
    // False, with nothing changed, for an index beyond the level list.
    bool SelectLevel(std::uint32_t index);
    // Selects the level, stores the index and applies the level's visual settings; an out-of-range index
    // changes nothing.
    void SetLevelIndex(std::int32_t index);
    // The index of the first level with that name; 0 when there is none (the same as the first level).
    static int FindLevelIndex(const std::string& name);

    void LoadCurrentLevel(Scene* scene, const bool* cancel);
    void LoadLevelFiles(Scene* scene, const bool* cancel);
    // The current level's entry of "Configuration/LevelVisuals.json" to the graphics engine's skybox, cube
    // map, colour-grading and fog setters and to the gameplay layer's cloud layers; the registered effect
    // manager's gallery is on only for "lv_vfxgym". Main thread (level selection).
    void ApplyLevelVisuals();

    const std::string& GetLevelsFolder() const { return levelsFolder; }
    const std::string& GetCurrentLevelName() const { return currentLevelName; }
    std::int32_t GetCurrentLevelIndex() const { return currentLevelIndex; }
    std::string GetLevelFilePath() const;
    std::string GetNavigationMeshPath() const;

    // Called on the loading thread each time the navigation mesh's read asks whether the load is to stop,
    // just before the cancel flag is read. None in the game; a test sets the flag from here to choose where
    // in the read a close lands.
    void SetNavigationMeshAskHook(std::function<void()> hook) { navigationMeshAskHook = std::move(hook); }

private:
    std::thread workerThread;  // never started
    std::function<void()> navigationMeshAskHook;
    std::string levelsFolder;
    std::string currentLevelName;
    std::int32_t currentLevelIndex = 0;
};
}  // namespace Kiv
