/*
 * Sets up a small running game for tests: services, a physics scene, a world scene, input, and
 * audio whose output is a recorder. Actors are written as level JSON and go through the level
 * loader, and AdoptPlayer then caches the player's components and adds a camera that follows it.
 * Tests feed key and mouse events, advance time with Frame, and read sounds back from the
 * recorder. The constructor learns which sample buffer belongs to which sound id, and TakeSounds
 * and LoopsLetGo use that table. SpawnPlayer or LoadLevel has to come before the methods that use
 * the player or its capsule.
 */
#include "GameplayFixture.h"

#include <SDL_events.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "LevelServices.h"

#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"
#include "engine/assets/animation/StateMachineLibrary.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/core/input/Input.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/TagQueryService.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/level/GameplayHooks.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"
#include "engine/world/physics/CapsuleController.h"
#include "engine/world/physics/PhysXMaterialLibrary.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "game/Game.h"
#include "game/InputBindings.h"
#include "game/SoundEvents.h"
#include "game/gameplay/ActorTagSetup.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "game/gameplay/camera/CameraRig.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerAbilityComponent.h"
#include "game/gameplay/player/PlayerInputComponent.h"
#include "game/gameplay/player/PlayerMovementComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "platform/audio/RecordingBackend.h"

namespace GameTest
{
namespace
{
using Call = Kiv::Platform::Audio::RecordingBackend::Call;

// The one-shot sounds the game plays; the fixture learns which sample buffer each one starts.
constexpr std::uint32_t OneShotSounds[] = {3,  4,  5,  6,  7,  8,  9,  11, 13, 14, 16,
                                           17, 20, 25, 26, 28, 29, 30, 31, 32, 33};
// The looping sounds the player's components start as instances: learnt by starting and stopping one.
constexpr std::uint32_t LoopingSounds[] = {12};

// A level file's transform: editor axes (engine x, y, z = editor y, z, x), scale on the diagonal.
std::string EditorTransform(const GameplayFixture::Vec3& position, const GameplayFixture::Vec3& scale)
{
    // The matrix is written row by row with the translation in the last row. An engine position of
    // (1, 2, 3) ends up as 3, 1, 2 there, and a scale of (1, 2, 3) puts 3, 1, 2 on the diagonal.
    std::ostringstream text;
    text << "[" << scale.z << ",0,0,0, 0," << scale.x << ",0,0, 0,0," << scale.y << ",0, " << position.z
         << "," << position.x << "," << position.y << ",1]";
    return text.str();
}

// Two tags a and b give ["a","b"], and an empty list gives []. The tags are copied as they are, so
// they must not hold quotes or backslashes, which would break the JSON around them.
std::string Tags(const std::vector<std::string>& tags)
{
    std::string text = "[";
    for (std::size_t i = 0; i < tags.size(); ++i)
    {
        text += (i == 0 ? "\"" : ",\"") + tags[i] + "\"";
    }
    return text + "]";
}

// Sets the scan code and leaves the key symbol alone, so a key pressed through the fixture is
// identified by its scan code.
SDL_Event KeyEvent(bool down, SDL_Scancode key)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = key;
    return event;
}

// The camera component and the game's rig, following the player as the level set-up has it.
void BuildCameraRig(Actor& camera, Actor& player)
{
    // Both the scene's camera in AdoptPlayer and the loose rig of MakeCameraRig are put together
    // here, so the two carry the same components in the same order.
    camera.EmplaceComponent<CameraComponent>(Game::CameraFieldOfView, Game::CameraNear, Game::CameraFar, 640u,
                                             360u);
    CameraRig::AddCameraComponents(camera);
    CameraRig::FollowPlayer(camera, player, 1.0f);
    CameraRig::AddCollisionSweep(camera, &player);
}
}  // namespace

GameplayFixture::GameplayFixture() : savedRoot(EngineAssetRoot)
{
    // The registry and the event table are global and may still hold what an earlier test in this
    // process left there, so both are emptied before anything is registered.
    Kiv::ServiceRegistry::Clear();
    Kiv::Audio::EventTable.clear();
    EngineAssetRoot = KIV_ASSET_DIR;
    CommandLine::Set({});
    ModelImporter::Initialize();
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysXMaterialLibrary>());
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysicsInterface>(100.0f, 981.0f));
    // The registry owns the services; the fixture keeps raw pointers to a few of them. These
    // pointers hold until the registry is cleared in the destructor.
    physics = Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>();
    physics->Initialize();
    physics->CreateScene(Kiv::Engine::DefaultPhysicsSceneName);
    // The physics scene exists and is active before any actor is spawned, so that bodies made by
    // the spawn calls have a scene to go into.
    physics->SetActiveScene(Kiv::Engine::DefaultPhysicsSceneName);
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::MeshLibrary>());
    Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->LoadDefaults();
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::SceneProvider>());
    ownedScene = std::make_unique<Scene>();
    ownedScene->Clear();
    // ownedScene holds the scene's lifetime, while scene and the provider's pointer below only
    // refer to it.
    scene = ownedScene.get();
    Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene = scene;
    Kiv::InstallGameplayHooks();

    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::Input>());
    inputService = Kiv::ServiceRegistry::Get<Kiv::Input>();
    // Input state comes from the events that Press, Release and MouseButton hand over, so nothing
    // else is supplied here.
    inputService->Initialize(nullptr);
    InitializeInputBindings();

    Kiv::Platform::Audio::SystemSettings settings;
    // The audio system owns the recorder and the fixture keeps a plain pointer to it. That pointer
    // is set when this function is called, which has to have happened by the end of Init, because
    // the learning loops below use it at once. The function captures the fixture itself, which
    // outlives the audio service: the destructor clears the registry before the members go.
    settings.makeOutput = [this]() -> std::unique_ptr<Kiv::Platform::Audio::OutputBackend>
    {
        auto output = std::make_unique<Kiv::Platform::Audio::RecordingBackend>();
        recording = output.get();
        return output;
    };
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::Audio>(settings));
    auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>();
    audio->Init();
    InitializeSoundEvents();
    for (const std::uint32_t id : OneShotSounds)
    {
        // Emptying the log before each sound makes sure that the voices found afterwards belong to
        // this id and not to the one before it.
        recording->ClearRecords();
        audio->PlayOneShot(id);
        for (const auto& record : recording->Records())
        {
            if (record.call == Call::PlayVoice)
            {
                // Two sounds on one sample cannot be told apart.
                const auto [it, added] = soundOfBuffer.emplace(record.buffer, id);
                // If sounds 3 and 5 both start buffer 2, the first stores 3 for it, the second
                // finds the entry taken and turns it into 0. TakeSounds then reports 0 for that
                // buffer instead of naming the wrong sound.
                if (!added)
                {
                    it->second = 0;
                }
            }
        }
    }
    for (const std::uint32_t id : LoopingSounds)
    {
        recording->ClearRecords();
        const Kiv::AudioHandle instance = audio->CreateInstance(id);
        audio->StartInstance(instance);
        // An instance is read after an Update, unlike a one-shot, whose records are looked at
        // straight after the call.
        audio->Update();
        for (const auto& record : recording->Records())
        {
            if (record.call == Call::PlayVoice)
            {
                const auto [it, added] = soundOfBuffer.emplace(record.buffer, id);
                if (!added)
                {
                    it->second = 0;
                }
            }
        }
        // The loop is stopped again once its buffer is known, so that it does not play on into the
        // test.
        audio->StopInstance(instance, 1);
    }
    // One more Update follows the last stop, and then the log is emptied, so a test does not find
    // the learning sounds among its own.
    audio->Update();
    recording->ClearRecords();
    Kiv::Engine::GetInstance();  // its timer counts the frames
}

GameplayFixture::~GameplayFixture()
{
    // A loaded level's scripts stop before their actors go.
    if (auto* scripts = Kiv::ServiceRegistry::Get<Kiv::NodeScriptManager>())
    {
        scripts->Clear();
    }
    // The actors go while physics, audio and the other services are still registered, so
    // components that reach for a service as they are destroyed can still find it. The registry is
    // cleared only after that.
    ownedScene.reset();
    Kiv::SetGameplayHooks({});
    Kiv::ServiceRegistry::Clear();
    Kiv::Audio::EventTable.clear();
    ModelImporter::Shutdown();
    // The asset root is a global that was saved before the constructor changed it, and later tests
    // get the old value back.
    EngineAssetRoot = savedRoot;
}

// Takes one actor in the level file's format and sends it through the loader's own reading and
// spawning, so a test actor is made the way a level's actor is. The checks use EXPECT and print
// the JSON, so a mistake in a hand-written actor can be seen in the test output.
Actor& GameplayFixture::SpawnActorJson(const std::string& actorJson)
{
    rapidjson::Document document;
    document.Parse(actorJson.c_str());
    EXPECT_FALSE(document.HasParseError()) << actorJson;
    ActorRecord record;
    EXPECT_TRUE(LevelLoader::ReadActorRecord(document, record, false)) << actorJson;
    // The actor reader leaves the components to the level reader; they are read one by one here.
    if (document.HasMember("Components") && document["Components"].IsArray())
    {
        for (const rapidjson::Value& component : document["Components"].GetArray())
        {
            record.components.push_back(LevelLoader::ReadComponentRecord(component));
            EXPECT_NE(record.components.back(), nullptr) << actorJson;
        }
    }
    const std::size_t before = scene->GetActors().size();
    EXPECT_TRUE(LevelLoader::Get().SpawnLevelActors({record}, scene, nullptr));
    // The new actor is taken from the end of the scene's list. The count confirms that exactly one
    // actor was added by the call.
    EXPECT_EQ(scene->GetActors().size(), before + 1);
    return *scene->GetActors().back();
}

Actor& GameplayFixture::AddBox(const Vec3& centre, const Vec3& size, const std::vector<std::string>& tags)
{
    // The built-in cube is 100 on a side; the body's box size is half extents in editor axes.
    const Vec3 half = size * 0.5f;
    std::ostringstream text;
    // For AddWall's size of (1000, 1000, 100) the scale is (10, 10, 1) and the half extents are
    // (500, 500, 50). In the body's editor axes that reads x 50, y 500, z 500. The visible cube
    // and the body are given separately, so both have to follow from the same size or they would
    // not match.
    text
        << R"({"Name": "Box", "Archetype": "StaticMeshActor", "Transform": )"
        << EditorTransform(centre, size * 0.01f) << R"(, "Tags": )" << Tags(tags)
        << R"(, "Components": [{"Name": "Mesh", "TypeID": 1, "Mesh": "Cube", "ContentPath": "/Engine/BasicShapes/Cube",)"
        << R"( "Materials": ["M_Default"]}, {"Name": "Body", "TypeID": -1, "CustomType": "PhysX_C", "Properties": [)"
        << R"({"Name": "ActorType", "Value": "Static"}, {"Name": "PhysicsGeometryType", "Value": "Box"},)"
        << R"( {"Name": "BoxSize", "Value": {"x": )" << half.z << R"(, "y": )" << half.x << R"(, "z": )"
        << half.y << R"(}}]}]})";
    return SpawnActorJson(text.str());
}

Actor& GameplayFixture::AddFloor(float topHeight)
{
    // The box is 100 thick and its centre lies 50 below the given height, so the upper face is at
    // topHeight. It reaches 5000 from the origin along both x and z.
    return AddBox({0.0f, topHeight - 50.0f, 0.0f}, {10000.0f, 100.0f, 10000.0f});
}

Actor& GameplayFixture::AddWall(float nearFaceZ)
{
    // With nearFaceZ 300 the centre is at z 350 and the wall fills 300 to 400, so something moving
    // along positive z meets it at 300. It stands from height 0 to 1000.
    return AddBox({0.0f, 500.0f, nearFaceZ + 50.0f}, {1000.0f, 1000.0f, 100.0f});
}

Actor& GameplayFixture::AddLedge(float topHeight, float fromZ, float edgeZ)
{
    // A ledge of height 200 from z 0 to 400 gets its centre at (0, 100, 200) and the size (1000,
    // 200, 400), standing on height 0. edgeZ must be greater than fromZ and topHeight above 0, or
    // the size would not be positive.
    return AddBox({0.0f, topHeight * 0.5f, (fromZ + edgeZ) * 0.5f}, {1000.0f, topHeight, edgeZ - fromZ});
}

Actor& GameplayFixture::SpawnPlayer(const Vec3& foot, bool withModel)
{
    std::ostringstream text;
    text << R"({"Name": "Player", "Archetype": "Player", "Transform": )" << EditorTransform(foot, {1, 1, 1})
         << R"(, "Tags": ["player"], "Components": [)"
         << (withModel ? R"({"Name": "Mesh", "TypeID": 1, "Mesh": "SK_Player", "ContentPath":)"
                         R"( "/Game/Meshes/SK_Player.fbx", "Materials": ["M_Player", "M_PlayerAccent",)"
                         R"( "M_PlayerVisor"]})"
                       : "")
         << "]}";
    Actor& spawned = SpawnActorJson(text.str());
    // The transform that came out of the level format is replaced by a pure translation, so the
    // player starts unrotated and at unit scale with the foot at the given point.
    spawned.transform = CommonUtilities::Matrix4x4<float>::CreateTranslation(foot);
    AdoptPlayer(spawned);
    return *player;
}

std::vector<Actor*> GameplayFixture::SpawnFromLevel(const std::string& level,
                                                    const std::vector<std::string>& names)
{
    const std::string path = ResolveAssetPath("Levels/" + level + "/" + level + "_Level.json").string();
    // The result follows the order of names, not that of the level file, and a name that is not
    // found keeps its null entry and is reported below. If names holds the same name twice, the
    // search stops at the first, so the second entry stays null.
    std::vector<Actor*> spawned(names.size(), nullptr);
    for (ActorRecord& record : LevelLoader::Get().LoadLevelFile(path, nullptr))
    {
        const auto named = std::find(names.begin(), names.end(), record.name);
        if (named == names.end())
        {
            continue;
        }
        std::vector<ActorRecord> one;
        one.push_back(std::move(record));
        // The record has been moved from by now, so the message takes the name from the caller's
        // list.
        EXPECT_TRUE(LevelLoader::Get().SpawnLevelActors(one, scene, nullptr)) << *named;
        spawned[static_cast<std::size_t>(named - names.begin())] = scene->GetActors().back();
    }
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_NE(spawned[i], nullptr) << names[i] << " is not in " << path;
    }
    return spawned;
}

std::unique_ptr<Actor> GameplayFixture::MakeCameraRig() const
{
    // The rig is not put into the scene: the caller owns it and has to update it, since Frame does
    // not reach it. A player must have been adopted first, because the rig is set to follow it.
    auto rig = std::make_unique<Actor>();
    BuildCameraRig(*rig, *player);
    return rig;
}

Actor& GameplayFixture::LoadLevel(const std::string& name)
{
    // The level list is read before the level's index is looked up by name further down.
    EXPECT_TRUE(LevelLoader::Get().LoadLevelList());
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::StateMachineLibrary>(), true);
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::LevelManager>(), true);
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::NodeScriptManager>(), true);
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::TagQueryService>(), true);
    RegisterScriptTypesOnce(*Kiv::ServiceRegistry::Get<Kiv::NodeScriptManager>());
    auto* levels = Kiv::ServiceRegistry::Get<Kiv::LevelManager>();
    levels->Init();
    levels->SetLevelIndex(Kiv::LevelManager::FindLevelIndex(name));
    EXPECT_EQ(levels->GetCurrentLevelName(), name);
    // Nothing here sets this flag, so the load is never asked to stop.
    bool cancel = false;
    levels->LoadCurrentLevel(scene, &cancel);
    Actor* found = FindFirstActorWithTag("player");
    EXPECT_NE(found, nullptr) << name << " places no player";
    if (found != nullptr)
    {
        AdoptPlayer(*found);
    }
    return *player;
}

void GameplayFixture::AdoptPlayer(Actor& actor)
{
    // The cached pointers belong to the actor passed in, and adopting another player replaces them
    // all. Each call also adds one more camera to the scene and makes it the one that Frame and
    // StandFacing use.
    player = &actor;
    state = player->GetComponent<PlayerStateComponent>();
    ability = player->GetComponent<PlayerAbilityComponent>();
    movement = player->GetComponent<PlayerMovementComponent>();
    controller = player->GetComponent<PhysXPlayerControllerComponent>();
    input = player->GetComponent<PlayerInputComponent>();
    EXPECT_NE(controller, nullptr);
    EXPECT_NE(controller->GetController(), nullptr) << "the capsule";

    // The camera actor as the level set-up makes it, after the level's actors.
    camera = new Actor();
    camera->AddTag("camera");
    camera->AddTag("currentcamera");
    camera->isStatic = false;
    // The fixture never deletes the camera, so its ownership has to pass to the scene here.
    scene->AddActor(camera);
    scene->AddActorToTag("camera", camera);
    BuildCameraRig(*camera, *player);
    cameraController = camera->GetComponent<CameraControllerComponent>();
}

GameplayFixture::Vec3 GameplayFixture::CapsuleFoot() const
{
    // The capsule's position is kept in doubles and is narrowed to float for comparing with the
    // game's vectors. It is read from the controller and not from the actor's transform, so a test
    // can hold the two against each other.
    const CommonUtilities::Vector3<double> foot = controller->GetController()->GetFootPosition();
    return {static_cast<float>(foot.x), static_cast<float>(foot.y), static_cast<float>(foot.z)};
}

GameplayFixture::Vec3 GameplayFixture::Heading(float degrees)
{
    // 0 degrees points along positive z and 90 degrees along positive x; the height part is always
    // 0.
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    return {std::sin(radians), 0.0f, std::cos(radians)};
}

void GameplayFixture::StandFacing(const Vec3& foot, float headingDegrees)
{
    const Vec3 direction = Heading(headingDegrees);
    CommonUtilities::Matrix4x4<float> facing;
    // Row 0 is the right-hand axis and row 2 the forward one. At 90 degrees forward is (1, 0, 0)
    // and right is (0, 0, -1). The up row is left as the matrix has it.
    facing.SetRow(0, {direction.z, 0.0f, -direction.x, 0.0f});
    facing.SetRow(2, {direction.x, 0.0f, direction.z, 0.0f});
    facing.SetPosition(foot);
    player->transform = facing;
    // Transform and capsule hold separate positions, so both are moved. The velocity is cleared
    // too, or the player would carry on with the speed it had before.
    controller->SetFootPosition(foot);
    controller->SetVelocity({});
    auto* orbit = camera->GetComponent<CameraOrbitComponent>();
    // The orbit takes radians, so 90 degrees goes in as about 1.571, and the camera then looks the
    // way the player faces.
    orbit->SetYaw(headingDegrees * std::numbers::pi_v<float> / 180.0f);
    orbit->ResetPitch();
}

void GameplayFixture::Frame()
{
    Frame(FrameSeconds);
}

void GameplayFixture::Frame(float seconds)
{
    Kiv::Engine::GetTimer()->Advance(seconds);
    // Physics runs in fixed steps of FrameSeconds. Two calls with half that time make one step, on
    // the second call. A single call never makes more than one step: after a long frame the rest
    // stays in the backlog and later calls use it up one step at a time.
    physicsBacklog += seconds;
    if (physicsBacklog >= FrameSeconds)
    {
        physics->Step(FrameSeconds);
        physicsBacklog -= FrameSeconds;
    }
    // Input is updated before the camera and the scene, so components see the events handed over
    // since the last frame during this one.
    inputService->Update();
    if (camera != nullptr)
    {
        camera->Update(seconds);  // also updated with the scene, as the game does
    }
    scene->Update(seconds);
    if (auto* effects = Kiv::ServiceRegistry::Get<Kiv::VFXManager>())
    {
        effects->Update(seconds);
    }
    // Audio comes last, so that sounds requested by this frame's updates are passed on before the
    // test looks at the recorder.
    Kiv::ServiceRegistry::Get<Kiv::Audio>()->Update();
}

void GameplayFixture::Frames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        Frame();
    }
}

void GameplayFixture::Press(SDL_Scancode key)
{
    // Runs no frame by itself; components can react when Frame is called next. No release is sent
    // either, so the key counts as held until Release.
    inputService->HandleEvent(KeyEvent(true, key));
}

void GameplayFixture::Release(SDL_Scancode key)
{
    inputService->HandleEvent(KeyEvent(false, key));
}

void GameplayFixture::MouseButton(bool down, std::uint8_t button)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    inputService->HandleEvent(event);
}

// Returns the sounds started since the log was last emptied, in the order they started, with 0 for
// a buffer that is unknown or shared. Looping ones are also appended to the optional list, which
// is not cleared first. The log is emptied at the end, so a second call straight after gives
// nothing.
std::vector<std::uint32_t> GameplayFixture::TakeSounds(std::vector<std::uint32_t>* looping)
{
    std::vector<std::uint32_t> sounds;
    for (const auto& record : recording->Records())
    {
        if (record.call == Call::PlayVoice)
        {
            const auto it = soundOfBuffer.find(record.buffer);
            const std::uint32_t sound = it != soundOfBuffer.end() ? it->second : 0u;
            sounds.push_back(sound);
            // Remembers what the voice plays beyond this call, for LoopsLetGo. A voice that is
            // used again simply takes on the newer sound.
            soundOfVoice[record.voice] = sound;
            if (looping != nullptr && record.flag)
            {
                looping->push_back(sound);
            }
        }
    }
    recording->ClearRecords();
    return sounds;
}

std::vector<std::uint32_t> GameplayFixture::LoopsLetGo() const
{
    // Works on a copy and leaves the log alone, so it has to be called before TakeSounds, which
    // empties the log. The records are replayed in order because a voice may have been restarted
    // since. If voice 4 was seen starting sound 12 earlier and its looping is now switched off,
    // the result holds 12; a voice never seen starting gives 0.
    std::unordered_map<std::uint32_t, std::uint32_t> voices = soundOfVoice;
    std::vector<std::uint32_t> sounds;
    for (const auto& record : recording->Records())
    {
        if (record.call == Call::PlayVoice)
        {
            const auto it = soundOfBuffer.find(record.buffer);
            voices[record.voice] = it != soundOfBuffer.end() ? it->second : 0u;
        }
        else if (record.call == Call::SetVoiceLooping && !record.flag)
        {
            const auto it = voices.find(record.voice);
            sounds.push_back(it != voices.end() ? it->second : 0u);
        }
    }
    return sounds;
}

void GameplayFixture::LoadEffectPools()
{
    // Effects are left out of the constructor, so a test that needs them calls this first. Frame
    // updates the manager only if it is registered.
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::VFXManager>(), true);
    Kiv::ServiceRegistry::Get<Kiv::VFXManager>()->LoadConfig();
}

// Counts the active actors of the pool. An unregistered manager or an unknown pool name also gives
// 0, so a misspelt name looks the same as no effect playing.
int GameplayFixture::PlayingEffects(const std::string& pool) const
{
    const auto* effects = Kiv::ServiceRegistry::Get<Kiv::VFXManager>();
    const VFXPool* found = effects != nullptr ? effects->FindPool(pool) : nullptr;
    int playing = 0;
    if (found != nullptr)
    {
        for (const auto& actor : found->actors)
        {
            playing += actor->IsActive() ? 1 : 0;
        }
    }
    return playing;
}
}  // namespace GameTest
