// Damaged content: one sample file at a time is damaged in a copy of the staged asset root, its reader is
// run as the game runs it, and the log must name the file under the asset root with the reader's reason
// (or, for the level list, name nothing at all).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "GameTestSupport.h"
#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/assets/animation/AnimationLayer.h"
#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/core/CommandLine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/render/Font.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Mesh.h"
#include "engine/render/rive/InterfaceFile.h"
#include "engine/render/rive/RiveScene.h"
#include "engine/render/rive/RiveValues.h"
#include "engine/render/rive/RiveViewModelHandle.h"
#include "engine/render/vfx/VFXActor.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/render/video/VideoManager.h"
#include "engine/script/NodeScriptComponent.h"
#include "engine/script/NodeScriptManager.h"
#include "engine/world/Actor.h"
#include "engine/world/NavigationGraph.h"
#include "engine/world/Scene.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/ParticleSystemComponent.h"
#include "engine/world/level/ComponentRecords.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"
#include "engine/world/physics/JumpTuning.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "game/Game.h"
#include "game/SoundEvents.h"
#include "game/gameplay/TuningFile.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "tests/support/BytesRead.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PipeSwap.h"
#include "tests/support/PipeWatch.h"
#include "tests/support/TextCount.h"

namespace
{
namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A copy of the staged asset root (a copy, not links: readers resolve asset paths to canonical ones, so a
// bank reached through a link would read its sounds beside the staged bank). Damage writes a damaged file
// over one file, Restore copies the staged one back. Removed with the object.
class AssetCopy
{
public:
    AssetCopy()
    {
        static std::atomic<int> counter{0};
        root = fs::temp_directory_path() /
               ("kiv_damaged_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(root);
        fs::copy(GameTest::StagedAssets(), root, fs::copy_options::recursive);
    }
    ~AssetCopy() { fs::remove_all(root); }
    AssetCopy(const AssetCopy&) = delete;
    AssetCopy& operator=(const AssetCopy&) = delete;

    void Damage(const std::string& file, const std::function<std::string(const std::string&)>& damage) const
    {
        const fs::path staged = GameTest::StagedAssets() / file;
        EXPECT_TRUE(fs::exists(staged)) << file;
        std::ofstream(root / file, std::ios::binary | std::ios::trunc) << damage(ReadBytes(staged));
    }
    void Restore(const std::string& file) const
    {
        fs::copy_file(GameTest::StagedAssets() / file, root / file, fs::copy_options::overwrite_existing);
    }

    fs::path root;
};

using KivTest::LogCapture;
using KivTest::Occurrences;

// The file between quotes, as the log names it. Appended rather than put together with operator+: from
// `"\"" + std::string(file)` (an insert at the front of the temporary) GCC 12 at -O3 makes a copy it takes
// for an overlapping one, and warns (-Wrestrict) where nothing overlaps.
std::string Quoted(std::string_view file)
{
    std::string quoted;
    quoted.reserve(file.size() + 2);
    quoted.append(1, '"').append(file).append(1, '"');
    return quoted;
}

// Damages.
std::string Half(const std::string& bytes)
{
    return bytes.substr(0, bytes.size() / 2);
}

std::string NotItsKind(const std::string& bytes)
{
    // As many bytes as the file had, none of them making a header of any kind.
    return std::string(bytes.size(), '\x7f');
}

std::function<std::string(const std::string&)> Text(std::string text)
{
    return [text](const std::string&) { return text; };
}

std::function<std::string(const std::string&)> Replace(std::string from, std::string to)
{
    return [from, to](const std::string& bytes)
    {
        std::string damaged = bytes;
        const std::size_t at = damaged.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
        {
            damaged.replace(at, from.size(), to);
        }
        return damaged;
    };
}

std::string Deep(const std::string&)
{
    return "{\"Materials\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
}

// Readers as the game calls them.
void Material()
{
    EXPECT_ANY_THROW(Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->GetMaterial("Materials/M_Grass"));
}

void MaterialStandIn()
{
    Kiv::MeshLibrary& library = *Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>();
    EXPECT_EQ(library.GetMaterial("Materials/M_Grass"), library.GetMaterial("M_Default"));
}

void Texture()
{
    EXPECT_EQ(GraphicsEngine::GetInstance().LoadTexture("Textures/T_Cloud_C.dds"), nullptr);
}

void Model()
{
    EXPECT_EQ(Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->GetMesh(
                  ResolveAssetPath("Meshes/SM_Crate.fbx").string()),
              nullptr);
}

void Clip()
{
    AnimationImportResult result;
    EXPECT_FALSE(
        ModelImporter::ImportAnimation(ResolveAssetPath("Animations/SK_Player_Run.fbx"), result).Succeeded());
}

void Sounds(GameTest::EngineServices& services)
{
    // A fresh sound service, which loads the banks as the game's start-up does.
    Kiv::ServiceRegistry::Remove<Kiv::Audio>();
    Kiv::Audio::EventTable.clear();
    services.RegisterRecordingAudio();
    InitializeSoundEvents();
}

void ScriptGraph()
{
    Kiv::NodeScriptManager().RegisterScriptTypes();
    Actor actor;
    NodeScriptComponentRecord record;
    record.kind = NodeScriptKind;
    record.scriptName = "RotatingPlatform.data";
    actor.AddComponent<NodeScriptComponent>()->Init(record);
}

void BehaviourTree()
{
    Actor enemy;
    enemy.AddComponent<AIBehaviourCore>()->LoadBehaviourTree(1);
}

void Video()
{
    EXPECT_FALSE(Kiv::ServiceRegistry::Get<Kiv::VideoManager>()->AddVideo(
        "Intro", ResolveAssetPath("Video/intro.mp4")));
}

void JumpTuning()
{
    Kiv::JumpTuning tuning;
    EXPECT_TRUE(tuning.Load(ResolveAssetPath("Configuration/P_JumpVariables.json")));
}

void OrbitTuning()
{
    float fov = 1.0f;
    TuningFile::Value values[] = {{"myMinFov", &fov}};
    EXPECT_TRUE(TuningFile::Load(ResolveAssetPath("Configuration/P_OrbitCameraVariables.json"), values));
    EXPECT_EQ(fov, 1.0f);
}

void MovementTuning()
{
    float run = 1.0f;
    float charge = 1.0f;
    TuningFile::Value values[] = {{"myRunSpeed", &run}, {"myChargeSpeed", &charge}};
    EXPECT_TRUE(TuningFile::Load(ResolveAssetPath("Configuration/P_MovementVariables.json"), values));
    EXPECT_EQ(run, 1.0f);
    EXPECT_EQ(charge, 1000.0f);
}

void ParticleSystem()
{
    Actor actor;
    ParticleSystemComponentRecord record;
    record.kind = ParticleSystemKind;
    record.particleFile = "PS_Sparks";
    auto* particles = actor.AddComponent<ParticleSystemComponent>();
    particles->Init(record);
    EXPECT_EQ(particles->GetEmitterCount(), 0u);
}

void EffectPools()
{
    Kiv::VFXManager effects;
    effects.LoadConfig();
}

// The player's actor with its skeletal mesh, animated as the level's tag rule animates it.
void PlayerAnimator()
{
    Actor player;
    player.EmplaceComponent<MeshComponent>(Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->GetMesh(
        ResolveAssetPath("Meshes/SK_Player.fbx").string()));
    player.AddComponent<Kiv::AnimatorComponent>()->LoadAnimatorByName("SK_Player");
}

void PhysicsMaterials()
{
    EXPECT_FALSE(Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>()->LoadMaterials(
        ResolveAssetPath("Configuration/PhysicsMaterials.json")));
}

void InterfaceFile()
{
    EXPECT_EQ(Kiv::LoadInterfaceFile("Rive/splash.riv"), nullptr);
}

void EngineFont()
{
    Font font;
    EXPECT_ANY_THROW(GraphicsEngine::GetInstance().LoadFont(ResolveAssetPath("Text/comic.json"),
                                                            ResolveAssetPath("Text/comic.dds"), font));
}

void LevelVisuals()
{
    Kiv::LevelManager levels;
    levels.Init();
    levels.ApplyLevelVisuals();
}

void LevelFile()
{
    EXPECT_TRUE(LevelLoader::Get()
                    .LoadLevelFile(ResolveAssetPath("Levels/lvhub/lvhub_Level.json").string(), nullptr)
                    .empty());
}

// Readers met only by the cases of a file that is not there to read.
void NavigationMesh()
{
    PositionsImportResult result;
    EXPECT_EQ(
        ModelImporter::ImportPositions(ResolveAssetPath("Levels/lv02/lv02_NavMesh.fbx"), result, true).status,
        ModelImportStatus::Refused);
}

// A compiled shader not in the renderer's table yet, so that its file is read.
void CompiledShader()
{
    EXPECT_FALSE(GraphicsEngine::GetInstance().LoadCompiledShader("Piped_PS"));
}

// A level's particle system named without its folder, read as the level reader reads it.
void LevelParticleFile()
{
    rapidjson::Document document;
    EXPECT_FALSE(LevelLoader::LoadJsonFile("/VFX/PS_Dust.json", document));
}

// The hub's effect, its component read as the level reader reads it.
void LevelEffect()
{
    rapidjson::Document component;
    component.Parse(R"({"Name": "Effect", "TypeID": -1, "CustomType": "VFX_C", "Tags": ["VFX"],
                        "Properties": [{"Name": "JsonName", "Value": "VFX_PortalGlow"}]})");
    ASSERT_FALSE(component.HasParseError());
    EXPECT_EQ(LevelLoader::ReadComponentRecord(component), nullptr);
}

void MissingMovementTuning()
{
    float run = 1.0f;
    TuningFile::Value values[] = {{"myRunSpeed", &run}};
    EXPECT_FALSE(TuningFile::Load(ResolveAssetPath("Configuration/P_MovementVariables.json"), values));
    EXPECT_EQ(run, 1.0f);
}

void MissingEngineFont()
{
    Font font;
    EXPECT_FALSE(GraphicsEngine::GetInstance().LoadFont(ResolveAssetPath("Text/comic.json"),
                                                        ResolveAssetPath("Text/comic.dds"), font));
}

struct DamageCase
{
    const char* name;
    const char* file;
    std::function<std::string(const std::string&)> damage;
    std::function<void(GameTest::EngineServices&)> load;
    std::vector<std::string> lines;  // parts of the lines the log must hold; none: the file is not named
};

// The reader given no services: called as a plain function.
std::function<void(GameTest::EngineServices&)> Plain(void (*reader)())
{
    return [reader](GameTest::EngineServices&) { reader(); };
}

// Runs frames until the condition holds and no level load is requested or in flight; false when that takes
// more than two minutes (a load that never ends).
bool RunUntilLoaded(GameTest::EngineServices& services, Game& game, const std::function<bool()>& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!condition() || game.IsLoadInFlight() || game.loadRequested)
    {
        if (std::chrono::steady_clock::now() > giveUp)
        {
            return false;
        }
        services.RunFrame(game);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(DamagedContent, EachRefusedFileIsNamedWithTheReadersReason)
{
    const std::vector<DamageCase> cases = {
        // Before the effect pools' cases, whose materials put the shader in the renderer's table.
        {"compiled shader that is no shader",
         "Shaders/VFXMesh_PS.cso",
         NotItsKind,
         Plain([] { EXPECT_FALSE(GraphicsEngine::GetInstance().LoadCompiledShader("VFXMesh_PS")); }),
         {"Shader \"Shaders/VFXMesh_PS.cso\" refused: not a compiled shader (format tag missing)\n"}},
        {"material cut in half",
         "Materials/M_Grass.json",
         Half,
         Plain(Material),
         {"Material \"Materials/M_Grass.json\" refused: [json.exception.parse_error"}},
        {"material with a domain out of range",
         "Materials/M_Grass.json",
         Replace("\"Domain\": 1", "\"Domain\": 7"),
         Plain(MaterialStandIn),
         {"Material \"Materials/M_Grass.json\" refused: its \"Domain\" 7 is not 0, 1 or 2; the default "
          "material "
          "stands in"}},
        {"texture that is not a DDS file",
         "Textures/T_Cloud_C.dds",
         NotItsKind,
         Plain(Texture),
         {"Texture \"Textures/T_Cloud_C.dds\" refused: not a DDS file, or shorter than its header "
          "(0x80004005)"}},
        // Another texture: the cache remembers the one refused above for the session.
        {"texture cut in half",
         "Textures/T_EN_Cubemap_03.dds",
         Half,
         Plain(
             [] {
                 EXPECT_EQ(GraphicsEngine::GetInstance().LoadTexture("Textures/T_EN_Cubemap_03.dds"),
                           nullptr);
             }),
         {"Texture \"Textures/T_EN_Cubemap_03.dds\" refused: its texels end before the sizes in its header "
          "say"}},
        {"model cut in half",
         "Meshes/SM_Crate.fbx",
         Half,
         Plain(Model),
         {"Model \"Meshes/SM_Crate.fbx\" refused: the FBX reader refused it: "}},
        {"clip file holding a model without joints",
         "Animations/SK_Player_Run.fbx",
         [](const std::string&) { return ReadBytes(GameTest::StagedAssets() / "Meshes/SM_Crate.fbx"); },
         Plain(Clip),
         {"Model \"Animations/SK_Player_Run.fbx\" refused: it has no joints to animate"}},
        {"sound file that is no sound",
         "Audio/Sounds/Player_Jump.wav",
         NotItsKind,
         Sounds,
         {"Sound file \"Audio/Sounds/Player_Jump.wav\" refused: ", "; left out: event:/Player/Jump",
          "Sounds: 39 of 40 bound, music playing; left out: event:/Player/Jump\n"}},
        {"one of the music's tracks that is no sound",
         "Audio/Sounds/Music_Track3.wav",
         NotItsKind,
         Sounds,
         {"Sound file \"Audio/Sounds/Music_Track3.wav\" refused: ",
          "; silent where chosen in: event:/Music\n", "Sounds: 40 of 40 bound, music playing\n"}},
        {"bank without its format",
         "Audio/Desktop/Master.bank",
         Replace("\"format\": \"kiv-audio-bank\"", "\"form\": \"kiv-audio-bank\""),
         Sounds,
         {"Sound bank \"Audio/Desktop/Master.bank\" refused: \"format\" must be \"kiv-audio-bank\"; its "
          "events "
          "are left out",
          "Sounds: 0 of 40 bound, music silent; left out: every sound"}},
        {"script graph cut in half",
         "Scripts/RotatingPlatform.data",
         Half,
         Plain(ScriptGraph),
         {"Script graph \"Scripts/RotatingPlatform.data\" refused: [json.exception.parse_error"}},
        {"behaviour tree with a name of the wrong type",
         "BehaviourTree/AttackingEnemy.json",
         Text(R"([{"Name": 7}])"),
         Plain(BehaviourTree),
         {"Behaviour tree \"BehaviourTree/AttackingEnemy.json\" refused: [json.exception.type_error",
          "; the enemy stays inert"}},
        {"behaviour tree with nodes without a usable name",
         "BehaviourTree/AttackingEnemy.json",
         Text(R"([{"Name": "Root", "Number": 0, "Root": true, "Children": [1, 2]}, {"Nom": "Leaf_Surprise"},
                  {"Name": "Leaf_Dance"}])"),
         Plain(BehaviourTree),
         {"Behaviour tree \"BehaviourTree/AttackingEnemy.json\" read in part: node 1 has no name, node 2 "
          "names "
          "the unknown node \"Leaf_Dance\"; those nodes are left out"}},
        {"video that is no video",
         "Video/intro.mp4",
         NotItsKind,
         Plain(Video),
         {"Video \"Video/intro.mp4\" refused: the demuxer refused it: ", "; \"Intro\" is not shown"}},
        {"jump tuning with NaN",
         "Configuration/P_JumpVariables.json",
         Replace("500.0", "NaN"),
         Plain(JumpTuning),
         {"Tuning file \"Configuration/P_JumpVariables.json\" refused: Invalid value. (at byte "}},
        {"orbit tuning with 1e999",
         "Configuration/P_OrbitCameraVariables.json",
         Text("{\"myMinFov\": 1e999}"),
         Plain(OrbitTuning),
         {"Tuning file \"Configuration/P_OrbitCameraVariables.json\" refused: Number too big to be stored in "
          "double. (at byte 13)"}},
        {"movement tuning with a value of the wrong type",
         "Configuration/P_MovementVariables.json",
         Replace("450.0", "\"fast\""),
         Plain(MovementTuning),
         {"Tuning file \"Configuration/P_MovementVariables.json\" read in part: \"myRunSpeed\" is not a "
          "number; "
          "those values keep their defaults"}},
        {"particle system with emitters of the wrong type",
         "VFX/PS_Sparks.json",
         Text("{\"Emitters\": 3}"),
         Plain(ParticleSystem),
         {"Particle system \"VFX/PS_Sparks.json\" refused: it builds no emitter"}},
        {"particle system cut in half",
         "VFX/PS_Sparks.json",
         Half,
         Plain(ParticleSystem),
         {"Particle system \"VFX/PS_Sparks.json\" refused: [json.exception.parse_error"}},
        {"level effect that is empty",
         "VFX/VFX_PortalGlow.json",
         Text(""),
         Plain(LevelEffect),
         {"Level effect \"VFX/VFX_PortalGlow.json\" refused: The document is empty. (at byte 0); "
          "it is left out of the level\n"}},
        {"effect pools cut in half",
         "Configuration/VFXManager.json",
         Half,
         Plain(EffectPools),
         {"Effect pools \"Configuration/VFXManager.json\" refused: "}},
        {"effect pools with an entry of the wrong type",
         "Configuration/VFXManager.json",
         Replace("\"PoolCount\": 3}", "\"PoolCount\": \"3\"}"),
         Plain(EffectPools),
         {"Effect pools \"Configuration/VFXManager.json\" read in part: 1 of its "}},
        {"effect definition with an entry without content",
         "VFX/Definitions/VFX_Jump.json",
         Text(R"({"ParticleSystems": [{"ContentPath": 7}, {"ContentPath": "VFX/PS_Dust.json"}]})"),
         Plain(EffectPools),
         {"Effect definition \"VFX/Definitions/VFX_Jump.json\" read in part: 1 of its entries have no string "
          "\"ContentPath\"; those entries are left out"}},
        {"effect definition that is not an object",
         "VFX/Definitions/VFX_Jump.json",
         Text("[1, 2]"),
         Plain(EffectPools),
         {"Effect definition \"VFX/Definitions/VFX_Jump.json\" refused: its top level is not an object; the "
          "effect pool \"JumpVFX\" is left out"}},
        {"animator cut in half",
         "Animations/AnimatorJSONs/SK_Player_Animator.json",
         Half,
         Plain(PlayerAnimator),
         {"Animator \"Animations/AnimatorJSONs/SK_Player_Animator.json\" refused: "}},
        {"state machine without states",
         "Animations/AnimatorJSONs/Player/Player_SM.json",
         Replace("\"States\"", "\"Staates\""),
         Plain(PlayerAnimator),
         {"State machine \"Animations/AnimatorJSONs/Player/Player_SM.json\" refused: it has no \"States\" "
          "list"}},
        {"clip set without clips",
         "Animations/AnimatorJSONs/Player/Player_Clips.json",
         Text("{\"Animations\": []}"),
         Plain(PlayerAnimator),
         {"Clip set \"Animations/AnimatorJSONs/Player/Player_Clips.json\" refused: it has no \"Animations\" "
          "list with a usable clip"}},
        {"physics materials nested too deeply",
         "Configuration/PhysicsMaterials.json",
         Deep,
         Plain(PhysicsMaterials),
         {"Physics materials \"Configuration/PhysicsMaterials.json\" refused: it nests deeper than 128 "
          "levels (at "
          "byte 142)"}},
        {"interface file cut in half",
         "Rive/splash.riv",
         Half,
         Plain(InterfaceFile),
         {"Interface file \"Rive/splash.riv\" refused: "}},
        {"font cut in half",
         "Text/comic.json",
         Half,
         Plain(EngineFont),
         {"Font \"Text/comic.json\" refused: [json.exception.parse_error"}},
        {"level visuals cut in half",
         "Configuration/LevelVisuals.json",
         Half,
         Plain(LevelVisuals),
         {"Level visuals \"Configuration/LevelVisuals.json\" refused: ", " (at byte ",
          "; the levels keep the default look\n"}},
        {"level visuals that are not an object",
         "Configuration/LevelVisuals.json",
         Text("[1]"),
         Plain(LevelVisuals),
         {"Level visuals \"Configuration/LevelVisuals.json\" refused: its top level is not an object; the "
          "levels "
          "keep the default look\n"}},
        {"level file cut in half",
         "Levels/lvhub/lvhub_Level.json",
         Half,
         Plain(LevelFile),
         {"Level file \"Levels/lvhub/lvhub_Level.json\" refused: ", " (at byte ",
          "; the level has no actors\n"}},
        {"level file without actors",
         "Levels/lvhub/lvhub_Level.json",
         Text(R"({"Actor": []})"),
         Plain(LevelFile),
         {"Level file \"Levels/lvhub/lvhub_Level.json\" refused: it has no \"Actors\" list; the level has no "
          "actors\n"}},
    };
    // One set of services over the copy for every case: each case damages its file, runs its reader, and
    // puts the file back. Readers that keep what they read (the libraries' caches) keep only what loaded.
    const AssetCopy assets;
    GameTest::EngineServices services(assets.root, GameTest::EngineServices::Renderer::DeviceOnly);
    for (const DamageCase& c : cases)
    {
        assets.Damage(c.file, c.damage);
        const LogCapture log;
        c.load(services);
        assets.Restore(c.file);
        const std::string text = log.Text();
        for (const std::string& line : c.lines)
        {
            EXPECT_NE(text.find(line), std::string::npos) << c.name << ": " << line << "\n" << text;
        }
        if (c.lines.empty())
        {
            EXPECT_EQ(text.find(fs::path(c.file).filename().string()), std::string::npos) << c.name << "\n"
                                                                                          << text;
        }
        // Named once, however many readers met the file.
        const std::string name = Quoted(c.file);
        const std::size_t first = text.find(name);
        EXPECT_EQ(first == std::string::npos ? first : text.find(name, first + 1), std::string::npos)
            << c.name << "\n"
            << text;
    }
}

// What can lie where content names a file and is no file a reader can take. A named pipe: opening it waits
// until something writes to it, which may be never, and held the loading thread (or start-up) for good. A
// folder: the model reader took its size for a file's and ended the load with std::bad_alloc, the script
// reader with an exception. A sparse file of 3 GiB, which costs no disk: every reader read it whole, some
// for 45 s and 6.5 GB, before it refused it. A file swapped for a named pipe after the reader looked at it:
// the physics materials waited in their open for good. A link to a device: named by where it led, not by the
// content path. Each is left out as a missing file is, named once by its content path with what it is, and
// nothing of it is read.
struct NotAFile
{
    enum class Placed
    {
        Made,          // by `make`, where the file lay
        Pipe,          // a named pipe made and watched there (PipeWatch)
        SwappedLater,  // the file stays until a reader has looked at it (PipeSwap)
    };
    const char* kind;
    std::string what;  // the start of the reason the log gives
    Placed placed;
    std::function<void(const fs::path& file)> make;
};

constexpr std::uintmax_t SparseBytes = std::uintmax_t{3} << 30;

const NotAFile NotFiles[] = {
    {"named pipe", "it is a named pipe, not a regular file", NotAFile::Placed::Pipe, {}},
    {"folder", "it is a folder, not a regular file", NotAFile::Placed::Made,
     [](const fs::path& file) { fs::create_directory(file); }},
    {"3 GiB sparse file", "it holds " + std::to_string(SparseBytes) + " bytes; at most ",
     NotAFile::Placed::Made,
     [](const fs::path& file)
     {
         std::ofstream(file, std::ios::binary) << "{";
         fs::resize_file(file, SparseBytes);
     }},
    {"swapped for a named pipe after the look",
     "it is a named pipe, not a regular file",
     NotAFile::Placed::SwappedLater,
     {}},
    {"link to a device", "it is a character device, not a regular file", NotAFile::Placed::Made,
     [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
};

TEST(DamagedContent, WhatIsNoFileWhereContentNamesOneIsLeftOutUnreadAndNamed)
{
    const auto asset = [](const std::string& file, const std::string& what)
    { return "Asset \"" + file + "\" refused: " + what; };
    struct Case
    {
        const char* file;
        std::function<void(GameTest::EngineServices&)> load;
        // The line's start, for the reason's start: empty, the content reader's line.
        std::function<std::string(const std::string& what)> line;
    };
    const std::vector<Case> cases = {
        {"Configuration/Levels.json", Plain([] { EXPECT_FALSE(LevelLoader::Get().LoadLevelList()); })},
        {"Levels/lvhub/lvhub_Level.json", Plain(LevelFile)},
        {"Levels/lv02/lv02_NavMesh.fbx", Plain(NavigationMesh)},
        {"Configuration/LevelVisuals.json", Plain(LevelVisuals)},
        {"Materials/M_Grass.json", Plain(MaterialStandIn)},
        {"Textures/T_Cloud_C.dds", Plain(Texture)},
        {"Meshes/SM_Crate.fbx", Plain(Model)},
        {"Animations/SK_Player_Run.fbx", Plain(Clip)},
        {"Animations/AnimatorJSONs/SK_Player_Animator.json", Plain(PlayerAnimator)},
        {"Animations/AnimatorJSONs/Player/Player_SM.json", Plain(PlayerAnimator)},
        {"Animations/AnimatorJSONs/Player/Player_Clips.json", Plain(PlayerAnimator)},
        {"Shaders/Piped_PS.cso", Plain(CompiledShader)},
        {"Scripts/RotatingPlatform.data", Plain(ScriptGraph)},
        {"BehaviourTree/AttackingEnemy.json", Plain(BehaviourTree)},
        {"VFX/PS_Sparks.json", Plain(ParticleSystem)},
        {"VFX/PS_Dust.json", Plain(LevelParticleFile)},
        {"Configuration/VFXManager.json", Plain(EffectPools)},
        {"VFX/Definitions/VFX_Jump.json", Plain(EffectPools)},
        {"Configuration/P_JumpVariables.json",
         Plain(
             [] {
                 EXPECT_FALSE(Kiv::JumpTuning().Load(ResolveAssetPath("Configuration/P_JumpVariables.json")));
             })},
        {"Configuration/P_MovementVariables.json", Plain(MissingMovementTuning)},
        {"Configuration/PhysicsMaterials.json", Plain(PhysicsMaterials)},
        {"Audio/Desktop/Master.bank", Sounds},
        // The sound layer reads sounds itself, through the same reader, and names them as sounds.
        {"Audio/Sounds/Player_Jump.wav", Sounds,
         [](const std::string& what)
         { return "Sound file \"Audio/Sounds/Player_Jump.wav\" refused: " + what; }},
        {"Video/intro.mp4", Plain(Video)},
        {"Rive/splash.riv", Plain(InterfaceFile)},
        {"Text/comic.json", Plain(MissingEngineFont)},
    };
    const AssetCopy assets;
    for (const NotAFile& notAFile : NotFiles)
    {
        // Fresh services for each kind: the texture cache remembers what it refused for the session.
        GameTest::EngineServices services(assets.root, GameTest::EngineServices::Renderer::DeviceOnly);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.file) + ", " + notAFile.kind);
            const fs::path file = assets.root / c.file;
            const bool staged = fs::exists(GameTest::StagedAssets() / c.file);  // else not in the content yet
            if (notAFile.placed == NotAFile::Placed::SwappedLater)
            {
                if (!staged)
                {
                    std::ofstream(file, std::ios::binary) << "{}";  // a file to look at, swapped at its open
                }
            }
            else
            {
                fs::remove(file);
                if (notAFile.placed == NotAFile::Placed::Made)
                {
                    notAFile.make(file);
                }
            }
            {
                const LogCapture log;
                std::optional<KivTest::PipeWatch> watch;
                std::optional<KivTest::PipeSwap> swap;
                if (notAFile.placed == NotAFile::Placed::SwappedLater)
                {
                    swap.emplace(file);
                }
                else if (notAFile.placed == NotAFile::Placed::Pipe)
                {
                    watch.emplace(std::vector<fs::path>{file});
                }
                const std::uint64_t readBefore = KivTest::BytesReadByProcess();
                EXPECT_NO_THROW(c.load(services));
                // Every staged file together is 9 MB; the refused one alone would be 3 GiB.
                EXPECT_LT(KivTest::BytesReadByProcess() - readBefore, std::uint64_t{64} << 20);
                if (watch)
                {
                    watch->Stop();
                    EXPECT_EQ(watch->Opened(0), 0u) << "a reader opened the pipe";
                }
                if (swap)
                {
                    EXPECT_TRUE(swap->Swapped()) << "no reader came to open the file";
                }
                const std::string text = log.Text();
                const std::string line = c.line ? c.line(notAFile.what) : asset(c.file, notAFile.what);
                EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
                const std::string name = Quoted(c.file);
                const std::size_t first = text.find(name);
                EXPECT_EQ(first == std::string::npos ? first : text.find(name, first + 1), std::string::npos)
                    << "once:\n"
                    << text;
            }
            fs::remove_all(file);
            if (staged)
            {
                assets.Restore(c.file);
            }
        }
    }
}

// M_Grass with one of its texts replaced.
std::string GrassWith(const std::string& from, const std::string& to)
{
    return Replace(from, to)(ReadBytes(GameTest::StagedAssets() / "Materials/M_Grass.json"));
}

// Several content paths linked to one file that cannot be used: each is named by its own path, never by the
// file it leads to, and once in each level load, as is the file's own path read after them. The readers that
// remember a refused file for the session (the texture cache, the mesh library) named only the first path,
// and by the file's name; a compiled shader named with its extension was named by the file's name too. A
// material is remembered whether it was built or not, and the default stands in for one that was not: each
// later load names again what its build refused (the material, its shader, its texture), which only the first
// load named.
TEST(DamagedContent, EachPathLinkedToOneUnusableFileIsNamedByItsOwn)
{
    struct Case
    {
        const char* name;
        const char* file;                                        // the one file, made under the asset root
        std::optional<std::string> bytes;                        // its bytes; none: a folder
        std::vector<std::pair<const char*, const char*>> links;  // content path, link target
        std::function<void(const std::string& path)> load;
        std::function<std::vector<std::string>(const std::string& path)> lines;  // each named once per load
        std::vector<std::pair<const char*, std::string>> besides;                // other files the file uses
    };
    const auto texture = [](const std::string& path)
    { EXPECT_EQ(GraphicsEngine::GetInstance().LoadTexture(path), nullptr); };
    const auto model = [](const std::string& path)
    {
        EXPECT_EQ(Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->GetMesh(ResolveAssetPath(path).string()),
                  nullptr);
    };
    const auto material = [](const std::string& path)
    {
        EXPECT_NE(
            Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->GetMaterial(fs::path(path).replace_extension()),
            nullptr);
    };
    // The path's line, and those of other files named the same in each load.
    const auto named = [](std::string what, std::string reason, std::vector<std::string> others = {})
    {
        return [what, reason, others](const std::string& path)
        {
            std::vector<std::string> lines = others;
            lines.push_back(what + " " + Quoted(path) + " refused: " + reason);
            return lines;
        };
    };
    const std::string notADds = "not a DDS file, or shorter than its header (0x80004005)\n";
    const Case cases[] = {
        {"textures linked to one that is no DDS file",
         "Textures/T_NotADds.dds",
         std::string(200, '\x7f'),
         {{"Textures/T_LinkA.dds", "T_NotADds.dds"},
          {"Textures/T_LinkB.dds", "T_NotADds.dds"},
          {"VFX/Textures/T_LinkC.dds", "../../Textures/T_NotADds.dds"}},
         texture,
         named("Texture", notADds)},
        {"textures linked to an empty file",
         "Textures/T_Empty.dds",
         "",
         {{"Textures/T_LinkD.dds", "T_Empty.dds"}, {"Textures/T_LinkE.dds", "T_Empty.dds"}},
         texture,
         named("Texture", "it is empty\n")},
        {"models linked to one cut in half",
         "Meshes/SM_Half.fbx",
         Half(ReadBytes(GameTest::StagedAssets() / "Meshes/SM_Crate.fbx")),
         {{"Meshes/SM_LinkA.fbx", "SM_Half.fbx"}, {"Meshes/SM_LinkB.fbx", "SM_Half.fbx"}},
         model,
         named("Model", "the FBX reader refused it: ")},
        {"models linked to a folder",
         "Meshes/SM_Folder",
         std::nullopt,
         {{"Meshes/SM_LinkC.fbx", "SM_Folder"}, {"Meshes/SM_LinkD.fbx", "SM_Folder"}},
         model,
         named("Asset", "it is a folder, not a regular file; it is left out\n")},
        {"compiled shaders, named with their extension, linked to one that is no shader",
         "Shaders/NotAShader_PS.cso",
         "not a shader",
         {{"Shaders/LinkA_PS.cso", "NotAShader_PS.cso"}, {"Shaders/LinkB_PS.cso", "NotAShader_PS.cso"}},
         [](const std::string& path)
         { EXPECT_FALSE(GraphicsEngine::GetInstance().LoadCompiledShader(fs::path(path).filename())); },
         named("Shader", "not a compiled shader (format tag missing)\n")},
        {"materials linked to one with a domain out of range",
         "Materials/M_Domain7.json",
         GrassWith("\"Domain\": 1", "\"Domain\": 7"),
         {{"Materials/M_LinkA.json", "M_Domain7.json"}},
         material,
         named("Material", "its \"Domain\" 7 is not 0, 1 or 2; the default material stands in\n")},
        {"materials linked to one whose pixel shader is no shader",
         "Materials/M_BrokenShader.json",
         GrassWith("\"Deferred_PS\"", "\"Broken_PS\""),
         {{"Materials/M_LinkB.json", "M_BrokenShader.json"}},
         material,
         named("Material",
               "its pipeline of the shaders \"VertexShader_VS\" and \"Broken_PS\" with \"Forward_GS\" cannot "
               "be "
               "built",
               {"Shader \"Shaders/Broken_PS.cso\" refused: not a compiled shader (format tag missing)\n"}),
         {{"Shaders/Broken_PS.cso", "not a shader"}}},
        {"materials linked to a folder",
         "Materials/M_Folder.json",
         std::nullopt,
         {{"Materials/M_LinkC.json", "M_Folder.json"}},
         material,
         named("Asset", "it is a folder, not a regular file; it is left out\n")},
        {"materials built without their normal map, which is no DDS file",
         "Materials/M_BadNormal.json",
         GrassWith("Textures/T_Default_N.dds", "Textures/T_BadNormal_N.dds"),
         {{"Materials/M_LinkD.json", "M_BadNormal.json"}},
         material,
         [&notADds](const std::string&)
         { return std::vector<std::string>{"Texture \"Textures/T_BadNormal_N.dds\" refused: " + notADds}; },
         {{"Textures/T_BadNormal_N.dds", std::string(200, '\x7f')}}},
    };
    const AssetCopy assets;
    GameTest::EngineServices services(assets.root, GameTest::EngineServices::Renderer::DeviceOnly);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.bytes.has_value())
        {
            std::ofstream(assets.root / c.file, std::ios::binary) << *c.bytes;
        }
        else
        {
            fs::create_directory(assets.root / c.file);
        }
        for (const auto& [file, bytes] : c.besides)
        {
            std::ofstream(assets.root / file, std::ios::binary) << bytes;
        }
        std::vector<std::string> paths;
        for (const auto& [path, target] : c.links)
        {
            fs::create_symlink(target, assets.root / path);
            paths.emplace_back(path);
        }
        paths.emplace_back(c.file);
        // Three level loads (a log capture begins one), each reading every path twice.
        for (const char* load : {"first load", "later load", "load after that"})
        {
            SCOPED_TRACE(load);
            const LogCapture log;
            for (const std::string& path : paths)
            {
                c.load(path);
                c.load(path);
            }
            const std::string text = log.Text();
            for (const std::string& path : paths)
            {
                for (const std::string& line : c.lines(path))
                {
                    EXPECT_EQ(Occurrences(text, line, 0, text.size()), 1u) << "once: " << line << "\n"
                                                                           << text;
                }
            }
        }
    }
}

// The hub with some of its files no files a reader can take, of every sort: it loads and runs without them
// (the crate without its model, the rotating platform without its script, the materials without that normal
// map, the grass without its material, the player without that clip), each named once, and nothing of them
// read. A folder at the crate's model ended the load with std::bad_alloc and sent the player back to the
// start menu.
TEST(DamagedContent, AHubWithFilesThatAreNoFilesLoadsWithoutThem)
{
    const AssetCopy assets;
    struct Damage
    {
        const char* file;
        const NotAFile& notAFile;
    };
    const Damage damages[] = {
        {"Meshes/SM_Crate.fbx", NotFiles[1]},      {"Scripts/RotatingPlatform.data", NotFiles[2]},
        {"Textures/T_Default_N.dds", NotFiles[2]}, {"Animations/SK_Player_Run.fbx", NotFiles[4]},
        {"Materials/M_Grass.json", NotFiles[3]},
    };
    for (const Damage& damage : damages)
    {
        if (damage.notAFile.placed == NotAFile::Placed::Made)
        {
            fs::remove(assets.root / damage.file);
            damage.notAFile.make(assets.root / damage.file);
        }
    }
    GameTest::EngineServices services(assets.root, GameTest::EngineServices::Renderer::DeviceOnly);
    services.RegisterRecordingAudio();
    Game game;
    ASSERT_TRUE(game.Init());
    const LogCapture log;
    std::uint64_t readBefore = 0;
    {
        KivTest::PipeSwap swap(assets.root / "Materials/M_Grass.json");
        readBefore = KivTest::BytesReadByProcess();
        Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{1, GameEvent::NoLevel, true});
        ASSERT_TRUE(RunUntilLoaded(services, game, [] { return true; }));
        EXPECT_TRUE(swap.Swapped());
    }
    // The hub's own files are read (some 9 MB in all); none of the 3 GiB ones.
    EXPECT_LT(KivTest::BytesReadByProcess() - readBefore, std::uint64_t{64} << 20);
    services.RunFrame(game);
    EXPECT_TRUE(game.IsRunning());
    EXPECT_EQ(Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->GetCurrentLevelIndex(), 1);
    const std::string text = log.Text();
    for (const Damage& damage : damages)
    {
        const std::string line =
            "Asset \"" + std::string(damage.file) + "\" refused: " + damage.notAFile.what;
        const std::size_t first = text.find(line);
        EXPECT_NE(first, std::string::npos) << line << "\n" << text;
        EXPECT_EQ(first == std::string::npos ? first : text.find(line, first + 1), std::string::npos)
            << "once:\n"
            << text;
    }
    EXPECT_EQ(text.find("Loading level lvhub failed"), std::string::npos) << text;
}

// Content paths the file system cannot follow, each as the stand-in for a file name in a content path ("@"
// below) and the reason the log gives: a file name beyond the 255 bytes file names end at, and a folder
// "Loop" that is a symbolic link to itself (AddLinkLoops puts one in each content folder).
struct UnresolvablePath
{
    const char* kind;
    std::string name;
    std::string reason;
};

const UnresolvablePath UnresolvablePaths[] = {
    {"name too long", std::string(300, 'x'),
     "its name is longer than the file system allows (File name too long)"},
    {"link loop", "Loop/T",
     "its path runs into a loop of symbolic links (Too many levels of symbolic links)"},
};

// The text with each "@" replaced by the path's stand-in name.
std::string Placed(const std::string& text, const UnresolvablePath& path)
{
    std::string placed = text;
    for (std::size_t at = placed.find('@'); at != std::string::npos;
         at = placed.find('@', at + path.name.size()))
    {
        placed.replace(at, 1, path.name);
    }
    return placed;
}

// A folder "Loop" linked to itself in each folder that content paths name files in.
void AddLinkLoops(const fs::path& root)
{
    for (const char* folder : {"Textures", "Meshes", "Animations", "Animations/AnimatorJSONs/Player", "VFX"})
    {
        fs::create_symlink("Loop", root / folder / "Loop");
    }
}

// The line that names the path once, as the log must hold it.
void ExpectNamedOnce(const std::string& text, const std::string& asset, const UnresolvablePath& path,
                     const std::string& context)
{
    const std::string line = "Asset \"" + asset + "\" refused: " + path.reason + "; it is left out\n";
    const std::size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << context << "\n" << text;
    EXPECT_EQ(first == std::string::npos ? first : text.find(line, first + 1), std::string::npos)
        << context << "\n"
        << text;
}

// A content path the file system cannot follow (too long, or through a loop of links) names no file: each
// reader that meets one goes on without that file, as it does without a missing one, and the log names the
// path once, with what happened.
TEST(DamagedContent, APathTheFileSystemCannotFollowIsLeftOutAndNamed)
{
    struct Case
    {
        const char* name;
        const char* file;
        std::string from;
        std::string to;  // "@" stands for the path's name
        std::function<void()> load;
        std::string asset;  // the path the log names, "@" as above
    };
    const auto playerAnimator = []
    {
        Actor player;
        player.EmplaceComponent<MeshComponent>(Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->GetMesh(
            ResolveAssetPath("Meshes/SK_Player.fbx").string()));
        auto* animator = player.AddComponent<Kiv::AnimatorComponent>();
        animator->LoadAnimatorByName("SK_Player");
        EXPECT_TRUE(animator->IsLoaded());
        EXPECT_NE(animator->GetLayer(0), nullptr);
    };
    const Case cases[] = {
        {"level-visuals texture", "Configuration/LevelVisuals.json", "\"lvmenu\": {",
         "\"lvmenu\": {\"skybox\": \"Textures/@.dds\", ",
         []
         {
             Kiv::LevelManager levels;
             levels.Init();
             EXPECT_EQ(GraphicsEngine::GetInstance().GetSkybox(), nullptr);
         },
         "Textures/@.dds"},
        {"material texture", "Materials/M_Grass.json", "Textures/T_Default_N.dds", "Textures/@.dds",
         []
         {
             Kiv::MeshLibrary& library = *Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>();
             EXPECT_NE(library.GetMaterial("Materials/M_Grass"), library.GetMaterial("M_Default"));
         },
         "Textures/@.dds"},
        // The shader folder's name is joined to it; the material falls back as for a missing shader.
        {"material shader", "Materials/M_Chest.json", "\"PixelShader\": \"Deferred_PS\"",
         "\"PixelShader\": \"../Textures/@/Deferred_PS\"",
         [] { Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->GetMaterial("Materials/M_Chest"); },
         "Textures/@/Deferred_PS"},
        {"clip path", "Animations/AnimatorJSONs/Player/Player_Clips.json", "Animations/SK_Player_Run.fbx",
         "Animations/@.fbx", playerAnimator, "Animations/@.fbx"},
        {"state-machine path", "Animations/AnimatorJSONs/SK_Player_Animator.json",
         "Animations/AnimatorJSONs/Player/PlayerUpper_SM.json", "Animations/AnimatorJSONs/Player/@",
         playerAnimator, "Animations/AnimatorJSONs/Player/@"},
        {"level mesh path", "Levels/lvhub/lvhub_Level.json", "/Game/Meshes/SM_Crate.fbx",
         "/Game/Meshes/@.fbx",
         []
         {
             const std::vector<ActorRecord> records = LevelLoader::Get().LoadLevelFile(
                 ResolveAssetPath("Levels/lvhub/lvhub_Level.json").string(), nullptr);
             std::size_t meshes = 0;
             std::size_t resolved = 0;
             for (const ActorRecord& record : records)
             {
                 for (const auto& component : record.components)
                 {
                     if (component->kind == StaticMeshKind)
                     {
                         ++meshes;
                         resolved += MeshComponent::ResolveMesh(
                                         static_cast<const MeshComponentRecord&>(*component)) != nullptr
                                         ? 1
                                         : 0;
                     }
                 }
             }
             // Every other mesh of the level is there.
             EXPECT_EQ(resolved + 1, meshes);
         },
         "Meshes/@.fbx"},
        {"effect's particle system", "VFX/Definitions/VFX_Sparks.json", "VFX/PS_Sparks.json", "VFX/@.json",
         []
         {
             Kiv::VFXActor effect;
             EXPECT_TRUE(effect.LoadDefinition("VFX/Definitions/VFX_Sparks.json"));
             EXPECT_EQ(effect.GetParticleSystems()[0], nullptr);
         },
         "VFX/@.json"},
        {"level's particle system", "Levels/lvmenu/lvmenu_Level.json", "\"PS_Sparks.json\"", "\"@.json\"",
         []
         {
             const std::vector<ActorRecord> records = LevelLoader::Get().LoadLevelFile(
                 ResolveAssetPath("Levels/lvmenu/lvmenu_Level.json").string(), nullptr);
             std::size_t systems = 0;
             for (const ActorRecord& record : records)
             {
                 for (const auto& component : record.components)
                 {
                     if (component->kind == ParticleSystemKind)
                     {
                         ++systems;
                         Actor actor;
                         auto* particles = actor.AddComponent<ParticleSystemComponent>();
                         particles->Init(*component);
                         EXPECT_EQ(particles->GetEmitterCount(), 0u);
                     }
                 }
             }
             EXPECT_EQ(systems, 1u);
         },
         "VFX/@.json"},
    };
    const AssetCopy assets;
    AddLinkLoops(assets.root);
    for (const UnresolvablePath& path : UnresolvablePaths)
    {
        // Fresh services for each kind of path: the mesh library keeps the materials it has read.
        GameTest::EngineServices services(assets.root, GameTest::EngineServices::Renderer::DeviceOnly);
        for (const Case& c : cases)
        {
            const std::string context = std::string(c.name) + ", " + path.kind;
            assets.Damage(c.file, Replace(c.from, Placed(c.to, path)));
            Kiv::RefusedFiles::BeginLevelLoad();  // several cases name one path; each is named once
            const LogCapture log;
            EXPECT_NO_THROW(c.load()) << context;
            assets.Restore(c.file);
            ExpectNamedOnce(log.Text(), Placed(c.asset, path), path, context);
        }
    }
}

// The level list is read before any service: a damaged one ends start-up with no message (the program test
// checks the exit code), and its reader names nothing.
TEST(DamagedContent, ADamagedLevelListIsRefusedSilently)
{
    const AssetCopy assets;
    assets.Damage("Configuration/Levels.json", Half);
    const fs::path previous = EngineAssetRoot;
    EngineAssetRoot = assets.root;
    const LogCapture log;
    EXPECT_FALSE(LevelLoader::Get().LoadLevelList());
    EngineAssetRoot = previous;
    EXPECT_EQ(log.Text(), "");
}
// The level's look (its skybox, environment map and colour grading, from the level visuals) is applied as the
// level is chosen, before its load starts: what of it cannot be used is named in the load of the level that
// uses it, once in each, and counted among that load's refused files. It was counted in the load before, and
// the hub's load, chosen while the start's naming went on, did not name it at all.
struct LookDamage
{
    const char* file;
    std::string line;
};

const LookDamage LookDamages[] = {
    {"Configuration/LevelVisuals.json", "Level visuals \"Configuration/LevelVisuals.json\" refused: "},
    {"Textures/T_EN_Cubemap_01.dds",
     "Texture \"Textures/T_EN_Cubemap_01.dds\" refused: not a DDS file, or shorter than its header "
     "(0x80004005)\n"},
    {"Textures/LUT1.dds",
     "Texture \"Textures/LUT1.dds\" refused: not a DDS file, or shorter than its header (0x80004005)\n"},
};

// A level exit into a level that cannot be built (its wall material damaged): the failure is logged with the
// files refused in its load, and the player is not left on the loading page but taken to the start menu,
// paused, over the menu level. The look of every level is damaged too (LookDamages): the start, the hub's
// load, the failed load and the menu level's load each name it once. One capture of the log over all of them,
// since a capture begins a load's naming of its own.
TEST(DamagedContent, ALevelExitIntoALevelThatCannotBeBuiltReturnsToTheStartMenu)
{
    const AssetCopy assets;
    assets.Damage("Materials/M_Wall.json", Half);
    for (const LookDamage& damage : LookDamages)
    {
        assets.Damage(damage.file, fs::path(damage.file).extension() == ".dds" ? NotItsKind : Half);
    }
    GameTest::EngineServices services(assets.root, GameTest::EngineServices::Renderer::DeviceOnly);
    services.RegisterRecordingAudio();
    const LogCapture log;
    Game game;
    ASSERT_TRUE(game.Init());
    Kiv::RiveViewModelHandle* interface = game.interfaceScene->GetViewModelHandle();
    ASSERT_NE(interface, nullptr);
    const auto page = [interface] { return GetEnumIndex(interface->GetProperty("currentPage")); };
    const auto level = [] { return Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->GetCurrentLevelIndex(); };
    const auto runUntil = [&](const std::function<bool()>& condition)
    { return RunUntilLoaded(services, game, condition); };
    const std::size_t started = log.Text().size();
    // The hub, chosen in the interface, loads.
    Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{1, GameEvent::NoLevel, true});
    ASSERT_TRUE(runUntil([&] { return game.IsRunning() && level() == 1; }));
    ASSERT_EQ(page(), 1u);

    // Its exit to lv02 shows the loading page; the load fails, and the start menu follows.
    const std::size_t hubLoaded = log.Text().size();
    Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{2, 1, false});
    services.RunFrame(game);
    EXPECT_EQ(page(), 2u);
    ASSERT_TRUE(runUntil([&] { return game.IsRunning() && level() == 0; }));
    services.RunFrame(game);  // the interface's rules follow the page at its next advance
    EXPECT_EQ(page(), 0u);
    EXPECT_TRUE(game.paused);
    const std::string text = log.Text();
    const std::string after = text.substr(hubLoaded);
    EXPECT_NE(after.find("Material \"Materials/M_Wall.json\" refused: [json.exception.parse_error"),
              std::string::npos)
        << after;
    EXPECT_NE(after.find("Loading level lv02 failed: "), std::string::npos) << after;
    EXPECT_NE(after.find("; files refused: Configuration/LevelVisuals.json, Textures/T_EN_Cubemap_01.dds, "
                         "Textures/LUT1.dds, Materials/M_Wall.json\n"),
              std::string::npos)
        << after;
    const std::size_t back = text.find("Level lv02 could not be loaded: back to the start menu", hubLoaded);
    ASSERT_NE(back, std::string::npos) << after;

    const std::pair<const char*, std::pair<std::size_t, std::size_t>> loads[] = {
        {"start", {0, started}},
        {"hub", {started, hubLoaded}},
        {"lv02", {hubLoaded, back}},
        {"menu level", {back, text.size()}},
    };
    for (const auto& [name, part] : loads)
    {
        for (const LookDamage& damage : LookDamages)
        {
            EXPECT_EQ(Occurrences(text, damage.line, part.first, part.second), 1u)
                << name << ": " << damage.line << "\n"
                << text.substr(part.first, part.second - part.first);
        }
    }
}

// A hub whose content names a path the file system cannot follow loads without that file: a crate's model
// named longer than the file system allows (the crate stays, without a mesh), or the grass material's normal
// map reached through a loop of links (the material stays, without that texture). The log names the path;
// the load neither fails nor takes the player back to the start menu.
TEST(DamagedContent, AHubNamingAPathTheFileSystemCannotFollowLoads)
{
    struct Case
    {
        const char* file;
        std::string from;
        std::string to;
        const UnresolvablePath& path;
        std::string asset;
    };
    const Case cases[] = {
        {"Levels/lvhub/lvhub_Level.json", "/Game/Meshes/SM_Crate.fbx", "/Game/Meshes/@.fbx",
         UnresolvablePaths[0], "Meshes/@.fbx"},
        {"Materials/M_Grass.json", "Textures/T_Default_N.dds", "Textures/@.dds", UnresolvablePaths[1],
         "Textures/@.dds"},
    };
    for (const Case& c : cases)
    {
        const std::string context = std::string(c.file) + ", " + c.path.kind;
        const AssetCopy assets;
        AddLinkLoops(assets.root);
        assets.Damage(c.file, Replace(c.from, Placed(c.to, c.path)));
        GameTest::EngineServices services(assets.root, GameTest::EngineServices::Renderer::DeviceOnly);
        services.RegisterRecordingAudio();
        Game game;
        ASSERT_TRUE(game.Init()) << context;
        const LogCapture log;
        Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{1, GameEvent::NoLevel, true});
        ASSERT_TRUE(RunUntilLoaded(services, game, [] { return true; })) << context;
        EXPECT_TRUE(game.IsRunning()) << context;
        EXPECT_EQ(Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->GetCurrentLevelIndex(), 1) << context;
        const std::string text = log.Text();
        ExpectNamedOnce(text, Placed(c.asset, c.path), c.path, context);
        EXPECT_EQ(text.find("Loading level lvhub failed"), std::string::npos) << context << "\n" << text;
    }
}

// Runs the game into the level (the hub from the start menu; another level through the hub's arch) and checks
// that the level runs as one without a navigation mesh: no graph for its enemies (when it has any), the
// mesh's path named once with the reason, and neither a failed load nor a return to the start menu.
void ExpectRunsWithoutANavigationMesh(const AssetCopy& assets, std::int32_t level, bool enemies,
                                      const std::string& mesh, const std::string& reason)
{
    GameTest::EngineServices services(assets.root, GameTest::EngineServices::Renderer::DeviceOnly);
    services.RegisterRecordingAudio();
    Game game;
    ASSERT_TRUE(game.Init());
    const auto current = []
    { return Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->GetCurrentLevelIndex(); };
    if (level != 1)
    {
        Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{1, GameEvent::NoLevel, true});
        ASSERT_TRUE(RunUntilLoaded(services, game, [&] { return game.IsRunning() && current() == 1; }));
    }
    const LogCapture log;
    Kiv::Event::Dispatch(level == 1 ? GameEvent::RequestBeginLoadLevel{1, GameEvent::NoLevel, true}
                                    : GameEvent::RequestBeginLoadLevel{level, 1, false});
    ASSERT_TRUE(RunUntilLoaded(services, game, [] { return true; }));
    services.RunFrame(game);
    EXPECT_TRUE(game.IsRunning());
    EXPECT_EQ(current(), level);
    ASSERT_NE(game.GetScene(), nullptr);
    EXPECT_EQ(game.GetScene()->GetActorsWithTag("enemy").empty(), !enemies);
    ASSERT_NE(game.GetScene()->GetNavigationGraph(), nullptr);
    EXPECT_TRUE(game.GetScene()->GetNavigationGraph()->nodes.empty());
    const std::string text = log.Text();
    const std::string line = "Asset \"" + mesh + "\" refused: " + reason + "; it is left out\n";
    const std::size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(first == std::string::npos ? first : text.find(line, first + 1), std::string::npos) << text;
    const std::string name = LevelLoader::Get().GetLevelNames().at(static_cast<std::size_t>(level));
    EXPECT_EQ(text.find("Loading level " + name + " failed"), std::string::npos) << text;
}

// The arch from the hub into lv02, whose navigation mesh's path runs into a loop of links: the player arrives
// in lv02, whose enemies go without a graph (the load raised the file system's error, and the player was
// sent back to the start menu, never to reach the crash site).
TEST(DamagedContent, ALevelWhoseNavigationMeshPathRunsIntoALinkLoopRunsWithoutAGraph)
{
    const AssetCopy assets;
    fs::remove(assets.root / "Levels/lv02/lv02_NavMesh.fbx");
    fs::create_symlink("lv02_NavMesh.fbx", assets.root / "Levels/lv02/lv02_NavMesh.fbx");
    ExpectRunsWithoutANavigationMesh(assets, 2, true, "Levels/lv02/lv02_NavMesh.fbx",
                                     UnresolvablePaths[1].reason);
}

// The hub, whose level folder the game may not search: its absent navigation mesh is looked for there, which
// raised the file system's error. The folder hides the level file too, which is read without a word, so the
// hub runs empty. Permission bits do not stop the superuser, so the case cannot be made when the tests run
// as root.
TEST(DamagedContent, AHubWhoseLevelFolderMayNotBeSearchedRunsWithoutAGraph)
{
    if (::geteuid() == 0)
    {
        GTEST_SKIP() << "running as root, whom folder permissions do not stop";
    }
    const AssetCopy assets;
    fs::permissions(assets.root / "Levels/lvhub", fs::perms::owner_read | fs::perms::owner_write);
    struct Unlock
    {
        fs::path folder;
        ~Unlock() { fs::permissions(folder, fs::perms::owner_all); }
    } const unlock{assets.root / "Levels/lvhub"};
    ExpectRunsWithoutANavigationMesh(
        assets, 1, false, "Levels/lvhub/lvhub_NavMesh.fbx",
        "its path passes through a folder the game may not search (Permission denied)");
}

// The process's command line for one start of the game, emptied again after it.
class StartCommandLine
{
public:
    explicit StartCommandLine(const CommandLine::Table& table) { CommandLine::Set(table); }
    ~StartCommandLine() { CommandLine::Set({}); }
    StartCommandLine(const StartCommandLine&) = delete;
    StartCommandLine& operator=(const StartCommandLine&) = delete;
};

// Start-up reads the effect pools' definitions, the interface files, every level file to count what the
// game holds, and the first level; each file it cannot use is named once, with what happened, and the game
// starts. A particle system reached through a loop of links is left out of its effect, or of the menu level.
// Started in the hub, the hub's empty effect file is left out of it: the count of the levels named it before
// the hub's load named it again. The splash's interface file behind a loop of links: its reader, handed no
// file, named it again as one it could not open.
TEST(DamagedContent, StartUpGoesOnWithoutWhatItCannotUseAndNamesItOnce)
{
    const UnresolvablePath& loop = UnresolvablePaths[1];
    const auto looped = [&loop](const std::string& file)
    { return "Asset \"" + file + "\" refused: " + loop.reason + "; it is left out\n"; };
    const auto replace = [&loop](const char* file, const char* from, const char* to)
    { return [=, &loop](const AssetCopy& assets) { assets.Damage(file, Replace(from, Placed(to, loop))); }; };
    struct Case
    {
        const char* name;
        std::function<void(const AssetCopy&)> damage;
        bool inHub;        // started in the hub ("ovlevel"), else in the menu level as the game starts
        std::string file;  // named in one line only, this one:
        std::string line;
    };
    const std::string throughLoop = Placed("VFX/@.json", loop);
    const Case cases[] = {
        {"effect's particle system through a loop",
         replace("VFX/Definitions/VFX_Sparks.json", "VFX/PS_Sparks.json", "VFX/@.json"), false, throughLoop,
         looped(throughLoop)},
        {"menu level's particle system through a loop",
         replace("Levels/lvmenu/lvmenu_Level.json", "\"PS_Sparks.json\"", "\"@.json\""), false, throughLoop,
         looped(throughLoop)},
        {"hub's empty effect file",
         [](const AssetCopy& assets) { assets.Damage("VFX/VFX_PortalGlow.json", Text("")); }, true,
         "VFX/VFX_PortalGlow.json",
         "Level effect \"VFX/VFX_PortalGlow.json\" refused: The document is empty. (at byte 0); "
         "it is left out of the level\n"},
        {"splash's interface file through a loop",
         [](const AssetCopy& assets)
         {
             fs::remove(assets.root / "Rive/splash.riv");
             fs::create_symlink("splash.riv", assets.root / "Rive/splash.riv");
         },
         false, "Rive/splash.riv", looped("Rive/splash.riv")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const AssetCopy assets;
        AddLinkLoops(assets.root);
        c.damage(assets);
        const StartCommandLine commandLine(
            c.inHub ? CommandLine::Table{{"ovlevel", (assets.root / "Levels/lvhub").string()}}
                    : CommandLine::Table{});
        GameTest::EngineServices services(assets.root, GameTest::EngineServices::Renderer::DeviceOnly);
        services.RegisterRecordingAudio();
        const LogCapture log;
        Game game;
        bool started = false;
        EXPECT_NO_THROW(started = game.Init());
        EXPECT_TRUE(started);
        EXPECT_EQ(Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->GetCurrentLevelIndex(), c.inHub ? 1 : 0);
        const std::string text = log.Text();
        EXPECT_NE(text.find(c.line), std::string::npos) << c.line << "\n" << text;
        const std::string name = Quoted(c.file);
        const std::size_t named = text.find(name);
        EXPECT_EQ(named == std::string::npos ? named : text.find(name, named + 1), std::string::npos)
            << "once:\n"
            << text;
    }
}
}  // namespace
