#pragma once
// A level played headless, frame by frame, as the game plays it: the real physics service stepped at
// exactly 1/60 s, keys fed to the real input service with the game's bindings (so the game's input events
// reach their listeners as in play), the camera actor with the game's camera rig updated before the scene,
// then the scene update (the player's components in their order: state, ability, movement, controller,
// input), then the effects and the audio service over a recording output. The engine timer advances by
// exactly 1/60 s per frame. Effects have no pools (they spawn nothing) until LoadEffectPools; the renderer
// is not started.
//
// Use: derive a test fixture (or alias one) from GameplayFixture; build the world with AddFloor, AddWall,
// AddLedge, AddBox or SpawnActorJson; SpawnPlayer; then Press/Release/Tap keys and run Frame/Frames. Sounds
// played since the last call come from TakeSounds as the game's sound ids.
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/event/Event.h"
#include "engine/core/math/Vector3.h"

class Actor;
class Scene;
class PhysXPlayerControllerComponent;
class PlayerInputComponent;
class PlayerMovementComponent;
class PlayerStateComponent;
class PlayerAbilityComponent;
class CameraControllerComponent;

namespace Kiv
{
class Input;
class PhysicsInterface;
namespace Platform::Audio
{
class RecordingBackend;
}
}  // namespace Kiv

namespace GameTest
{
class GameplayFixture : public ::testing::Test
{
public:
    using Vec3 = CommonUtilities::Vector3<float>;
    static constexpr float FrameSeconds = 1.0f / 60.0f;

protected:
    // Services over the staged asset root: physics with its default scene, physics materials, the mesh
    // library's built-in meshes, an empty current scene, the input service with the game's bindings, the
    // audio service over a recording output with the game's sound ids, the gameplay tag rules.
    GameplayFixture();
    ~GameplayFixture() override;

    // Solid static geometry as a level holds it: a "StaticMeshActor" with the "Cube" mesh and a static box
    // body. Sizes are full extents in engine axes (centimetres); the box's centre is given.
    Actor& AddBox(const Vec3& centre, const Vec3& size, const std::vector<std::string>& tags = {});
    // A floor 10000 x 10000 whose top is at the height.
    Actor& AddFloor(float topHeight = 0.0f);
    // A wall 1000 wide (x), 1000 high and 100 thick (z), standing on height 0, its near face at z.
    Actor& AddWall(float nearFaceZ);
    // A block standing on height 0 with its top at the height, spanning x -500..500 and z from `fromZ` to
    // its edge at `edgeZ` (edgeZ > fromZ): walking toward +z past the edge walks off it.
    Actor& AddLedge(float topHeight, float fromZ, float edgeZ);
    // Any actor record of a level file (JSON object text), spawned by the level spawner.
    Actor& SpawnActorJson(const std::string& actorJson);
    // The named actor records of a sample level's file in the staged asset root, each spawned as the level
    // load spawns it; their actors in the order of the names.
    std::vector<Actor*> SpawnFromLevel(const std::string& level, const std::vector<std::string>& names);

    // The player as the level spawner makes it (tag "player": state, ability, movement, controller and
    // input components, the capsule, the input and ability Init calls), its foot at the position and facing
    // +z; then the camera actor ("camera", with its camera component and the game's rig following the
    // player in orbit mode). Once per test. With its model, it draws the game's player model in the pose it
    // is modelled in, without an animator (what the camera's fade measures the picture by).
    Actor& SpawnPlayer(const Vec3& foot, bool withModel = false);
    // A level of the game's level list loaded into the fixture's scene as the game's level load spawns it
    // (every actor with its components and animators, the navigation graph), its player taken as the
    // fixture's player, with the camera actor following it as in SpawnPlayer. Once per test, instead of
    // SpawnPlayer.
    Actor& LoadLevel(const std::string& name);

    // Another camera actor like the fixture's, following the player with the game's camera rig in orbit
    // mode, but outside the scene: the test updates it (twice a frame, as the game does).
    std::unique_ptr<Actor> MakeCameraRig() const;

    // Where the player's capsule stands (its foot), which the controller copies into the actor each update.
    Vec3 CapsuleFoot() const;
    // The level's ground direction of a heading in degrees from +z toward +x.
    static Vec3 Heading(float degrees);
    // Stands the player, at rest, with its foot at `foot`, facing the heading, and turns the orbit camera
    // behind it at its resting pitch (the frames that follow let the camera settle there).
    void StandFacing(const Vec3& foot, float headingDegrees);

    // The game's effect service with the pools of "Configuration/VFXManager.json" (nothing is drawn).
    void LoadEffectPools();
    // How many actors of the named effect pool are playing.
    int PlayingEffects(const std::string& pool) const;

    // One frame in the game's order; Frames runs several.
    void Frame();
    void Frames(int count);
    // One frame of the given length, as the engine runs a slow one: the engine timer and the updates take
    // the whole time, physics steps once by 1/60 s when the frames since its last step add up to that.
    void Frame(float seconds);
    // Key events, handled by the input service at the start of the next frame (A/D/W/S move, Space jumps,
    // left Shift charges, left Ctrl cancels a glide).
    void Press(SDL_Scancode key);
    void Release(SDL_Scancode key);
    // A mouse button's event (SDL_BUTTON_LEFT attacks with the flame), handled like the keys'.
    void MouseButton(bool down, std::uint8_t button);
    // Raises a game input event directly, for the actions no key is bound to (state 1 pressed, 2 released).
    template <typename Event>
    static void Raise(std::uint8_t state, float x = 0.0f, float y = 0.0f);

    // The game's sound ids of the sounds started since the last call, in order (0 for a sound the fixture
    // cannot tell), and of the looping sounds among them.
    std::vector<std::uint32_t> TakeSounds(std::vector<std::uint32_t>* looping = nullptr);
    // The game's sound ids of the looping sounds whose loop was let go since the last TakeSounds (each then
    // plays out the pass under way), without taking anything.
    std::vector<std::uint32_t> LoopsLetGo() const;

    Scene* scene = nullptr;
    Actor* player = nullptr;
    Actor* camera = nullptr;
    PlayerStateComponent* state = nullptr;
    PlayerAbilityComponent* ability = nullptr;
    PlayerMovementComponent* movement = nullptr;
    PhysXPlayerControllerComponent* controller = nullptr;
    PlayerInputComponent* input = nullptr;
    CameraControllerComponent* cameraController = nullptr;
    Kiv::PhysicsInterface* physics = nullptr;
    Kiv::Input* inputService = nullptr;
    Kiv::Platform::Audio::RecordingBackend* recording = nullptr;

private:
    void AdoptPlayer(Actor& actor);

    std::unique_ptr<Scene> ownedScene;
    float physicsBacklog = 0.0f;  // frame time not yet stepped by physics
    std::filesystem::path savedRoot;
    std::unordered_map<std::uint32_t, std::uint32_t> soundOfBuffer;
    // The sound each voice was last started with, kept across TakeSounds.
    std::unordered_map<std::uint32_t, std::uint32_t> soundOfVoice;
};

template <typename Event>
void GameplayFixture::Raise(std::uint8_t state, float x, float y)
{
    Event event;
    event.value.state = state;
    event.value.x = x;
    event.value.y = y;
    Kiv::Event::Dispatch(event);
}
}  // namespace GameTest
