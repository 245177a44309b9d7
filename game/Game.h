#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Environment.h"
#include "engine/core/event/SafeListener.h"
#include "engine/core/events/EngineEvents.h"
#include "engine/core/events/GameEvents.h"
#include "engine/core/events/GameInputEvents.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/render/RenderList.h"
#include "engine/render/rive/RiveScene.h"

class Actor;
class MeshComponent;
class CameraCollisionComponent;
namespace Kiv
{
class CheckpointManager;
struct RiveProperty;
}  // namespace Kiv
struct CameraKeyframe;

// What one level load works from: taken on the main thread when the load starts, so the loading thread
// never reads state that the main thread may change while it runs.
struct LevelLoadRequest
{
    std::string levelName;
    std::int32_t levelIndex = 0;
    // The level whose physics scene is left behind (empty when none is loaded).
    std::string leavingLevelName;
    bool placeAtEntrance = false;
    bool playIntroCinematic = false;
    bool loadFromInterface = false;
    std::uint32_t previousLevel = GameEvent::NoLevel;
    float mouseSensitivity = 0.0f;
};

// The program's environment: creates the game's services, loads levels on the loading thread while the
// frames go on, decides each frame what is updated and drawn, and hands the scene to the renderer.
// Its listeners end with it (the program keeps it to the end; tests make several).
class Game final : public Kiv::Environment, private Kiv::SafeListener
{
public:
    // Test runs only: a whole number N in this variable makes the game quit after N frames.
    static constexpr const char* QuitAfterFramesVariable = "KIV_QUIT_AFTER_FRAMES";
    // Test runs only: a whole number N above 0 in this variable makes the game log its state (as the final
    // state line sums it up) every N frames, so that a run can be followed while it plays.
    static constexpr const char* ReportEveryFramesVariable = "KIV_REPORT_EVERY_FRAMES";
    // The seed of the game's random choices in a run with a fixed frame time.
    static constexpr std::uint32_t FixedRunSeed = 20261215;
    static constexpr float MaxWorldStep = 0.1f;
    static constexpr std::uint32_t StartSoundId = 41;
    // The level camera: horizontal field of view in degrees, near and far planes.
    static constexpr float CameraFieldOfView = 57.3f;
    static constexpr float CameraNear = 1.0f;
    static constexpr float CameraFar = 350000.0f;
    // The menu backdrop gets one settling update before it is shown.
    static constexpr float MenuSettleStep = 0.016f;
    // A frame draws at most this many meshes and lights.
    static constexpr std::uint32_t MaxRenderEntries = 4096;
    static constexpr std::size_t MaxFrameLights = 8;
    // The sun follows the player this far behind along its own direction.
    static constexpr float SunDistance = 5000.0f;
    // How often a frame held for a load (fixed frame time) looks for the load's end or a closed window.
    static constexpr std::chrono::milliseconds LoadHoldPoll{5};

    Game();
    ~Game() override;

    bool Init() override;
    void Update(float deltaSeconds) override;
    void Render(GraphicsCommandList& commandList) override;

    // Stores the pause and muffles the sound while paused ("Lowpass"); leaving a pause resumes play.
    void SetPaused(bool value);
    // The actor whose transform is the view and the audio listener; it alone carries "currentcamera".
    void SetActiveCamera(Actor* actor);
    void OnWindowResized(const Kiv::Event::WindowResized& event) const;
    // The interface's frame, bottom layer first: the level's world labels (while a level runs), then the
    // splash or the interface (menus, HUD, dialogue), each advanced by the frame time.
    void UpdateInterface(float deltaSeconds);
    // Loads and binds the interface scenes and subscribes the game's interface listeners.
    void InitializeRive();
    // The interface takes over from the splash and gets pointer input.
    void EndSplash();

    // Level changes. A request selects the level and asks for a load at the next update; a request made
    // while a level is loading waits until that load is done.
    void OnRequestBeginLoadLevel(const GameEvent::RequestBeginLoadLevel& event);
    void RequestLevelLoad(bool fromInterface);
    // Empties the world for the next level: scripts, labels and effects cleared, the loading thread joined,
    // the running flag cleared, a fresh scene.
    void ResetLevel();
    // Builds the requested level into the scene (on the loading thread, or on the main thread for the
    // first level) and sets the running flag as its last step. What it raises for the interface and the
    // audio is delivered on the main thread.
    void LoadLevel(const LevelLoadRequest& request);
    // Recounts the game's collectible and crewmate totals into the progress managers.
    void CountLevelTotals();
    // A new game: the progress managers reset, totals recounted, ship details hidden, the opening
    // cinematic armed. Never while a level is loading: it then waits for the load.
    void OnStartGame(const GameEvent::StartGame& event);

    // Hands the visible part of the level to the renderer.
    void RenderScene(GraphicsCommandList& commandList);
    // The first update that finds a freshly loaded level bakes its static shadows.
    void OnLevelLoaded();
    // What the last RenderScene and OnLevelLoaded handed the renderer (entries valid until the next one).
    const RenderList& GetFrameRenderList() const { return frameRenderList; }
    const RenderList& GetBakeRenderList() const { return bakeRenderList; }

    // Runs the action on the main thread at once when no level is loading, else once the running load is
    // done and its results are delivered (before the next load starts).
    void WhenNoLoadInFlight(std::function<void()> action);
    bool IsLoadInFlight() const { return loadInFlight; }
    // Loading thread: queues work for the main thread, delivered in order when the load is done.
    void PostToMainThread(std::function<void()> action);

    // The spawn tag of a placement at an entrance: "hubportal1" to "hubportal3" in the hub for a return
    // from levels 2 to 4 (none for other previous levels), "levelstart" in every other level.
    static const char* EntranceTag(std::int32_t levelIndex, std::uint32_t previousLevel);
    // The five keys of the opening cinematic around the player's transform.
    static std::vector<CameraKeyframe> MakeOpeningCinematic(const CommonUtilities::Matrix4x4<float>& player);

    Scene* GetScene() const { return scene.get(); }

    // Fields, in the order the game has always kept them.
    bool paused = false;
    bool animationTestOn = false;
    Actor* animationTestActor = nullptr;
    bool loadRequested = false;
    bool stopRequested = false;
    bool levelPrepared = false;
    bool interfaceVisible = false;
    std::unique_ptr<Kiv::RiveScene> interfaceScene;
    std::unique_ptr<Kiv::RiveScene> splashScene;
    bool splashShowing = false;
    bool ignoreAnyKey = false;
    Actor* cameraActor = nullptr;
    Actor* activeCamera = nullptr;
    Actor* freeCameraActor = nullptr;
    Actor* sunLightActor = nullptr;
    Actor* playerActor = nullptr;
    bool playIntroCinematic = false;
    bool loadFromInterface = false;
    bool placeAtEntrance = false;
    std::uint32_t previousLevel = GameEvent::NoLevel;
    float mouseSensitivity = 0.0f;

private:
    // Play goes on after a pause: the mouse captured again, the presses made in the menu forgotten.
    void ResumePlay();
    // The engine's video service plays a video now.
    static bool VideoPlaying();
    // Chooses the level of a later load (which then is requested): the load's naming of refused files begins
    // here, since choosing the level applies its look (skybox, environment map, colour grading), whose files
    // are that load's.
    void ChooseLevel(std::int32_t index);
    void StartLevelLoad();
    // Main thread: waits for the load just started, unless the window system asks to quit meanwhile.
    void HoldFrameForLoad();
    LevelLoadRequest TakeLoadRequest();
    void RunLoader(const LevelLoadRequest& request);
    // Main thread: joins a finished or running loader and completes its load.
    void JoinLoader();
    // Main thread: when the running load is done, delivers its results and runs what waited for it; after a
    // load that failed, returns to the start menu.
    void CompleteLoadIfDone();
    void CompleteLoad();
    // A level that cannot be built must not leave the player on the loading page: the start menu is shown
    // again over the menu backdrop level, which is loaded unless it is the level that failed.
    void ReturnToStartMenu();
    // The first level, on the main thread: a failure ends start-up with an error that names the level and
    // the files refused while it loaded.
    void LoadFirstLevel(const LevelLoadRequest& request);
    void UnloadLevelPhysics(const std::string& leavingLevelName);
    void PlacePlayer(const LevelLoadRequest& request, std::uint16_t checkpointIndex);
    // The player's transform as placed becomes the level's restart transform.
    void RecordPlayerAsRestart(Kiv::CheckpointManager& checkpoints) const;
    void BuildCameraRig(const LevelLoadRequest& request);
    void PlayOpeningCinematic();
    void SelectSunLight();
    void MoveCraterIntoPlace(Actor& crater);
    // The next free entry of the list's table, reset to its defaults; null once the table is full.
    RenderEntry* NextRenderEntry(RenderEntry* table, RenderList& list);
    // The mesh groups and particle systems of the effects that play.
    void AppendEffects(RenderList& list);
    // With the frame's state (palette, fade, how much of it the camera sees through) or, for the shadow
    // bake, without.
    bool AppendMeshEntry(RenderEntry* table, RenderList& list, Actor& actor, MeshComponent& mesh,
                         bool withFrameState, const CameraCollisionComponent* seeThrough = nullptr);
    void OnDebugToggleFreeCam(const GameInputEvent::DebugToggleFreeCam& event);
    void OnTestAnimationSystem(const GameInputEvent::TestAnimationSystem& event);

    std::uint64_t quitAfterFrames = 0;
    std::uint64_t reportEveryFrames = 0;
    bool startedInLevel = false;  // "ovlevel": straight into a level, without the menus

    // Level loading. loadInFlight: from the start of a load until the main thread has taken its results.
    bool loadInFlight = false;
    std::atomic<bool> loaderFinished{false};
    bool loadFailed = false;      // written by the loader before loaderFinished
    bool levelChosen = false;     // the next load's level was chosen, and its naming of refused files began
    std::string loadedLevelName;  // the level whose physics scene exists
    std::mutex loaderResultsMutex;
    std::vector<std::function<void()>> loaderResults;
    std::vector<std::function<void()>> afterLoad;

    // Scene submission, reused from frame to frame.
    std::unique_ptr<RenderEntry[]> renderEntries;
    std::unique_ptr<RenderEntry[]> bakeEntries;  // made at the first bake
    RenderList frameRenderList;
    RenderList bakeRenderList;
    std::vector<Actor*> frameCandidates;
    std::vector<Actor*> bakeCandidates;
    bool renderTableFullLogged = false;

    // The HUD's counters as the interface holds them: logged once in the frame after they changed.
    struct HudReport
    {
        Kiv::RiveProperty* scrapCount = nullptr;
        Kiv::RiveProperty* scrapTotal = nullptr;
        Kiv::RiveProperty* crewCount = nullptr;
        Kiv::RiveProperty* crewTotal = nullptr;
        Kiv::RiveProperty* progress = nullptr;
        bool changed = false;
    };
    HudReport hudReport;
    void LogHudIfChanged();
};
