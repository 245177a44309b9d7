/*
 * Runs PlayerAbilityComponent's per-frame pass and checks the exact sequence of calls it makes on
 * its abilities. ScriptedAbility stands in for the real abilities and writes each call to a log
 * that Arena owns; a test sets the script flags, clears the log, runs Update and compares the log,
 * the published kinds and the active list. The flags must be set before Update, because the
 * abilities read them while the pass runs. The last test uses the real abilities instead and
 * checks how their unlocking depends on the level index.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/player/PlayerAbility.h"
#include "game/gameplay/player/PlayerAbilityComponent.h"
#include "game/gameplay/player/PlayerInputComponent.h"
#include "game/gameplay/player/PlayerMovementComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace
{
// Uses the enum value as an index into "CGF", so Charge, Glide and Flame must keep the values 0, 1
// and 2. Reordering the enum would change the meaning of every expected log below.
char Letter(AbilityKind kind)
{
    return "CGF"[static_cast<int>(kind)];
}

// Keeps the order of the input, so a comparison also checks order: glide, flame, charge gives
// "GFC", not "CGF".
std::string Letters(const std::vector<AbilityKind>& kinds)
{
    std::string text;
    for (const AbilityKind kind : kinds)
    {
        text += Letter(kind);
    }
    return text;
}

// An ability that does what the test says and writes every call into a shared log:
// "?G:C" CanActivate of the glide while the published kinds were "C"; "rGC-" the glide asked whether it
// may run with the charge, refused; "aG" activate, "uG" update, "dG" deactivate.
class ScriptedAbility final : public PlayerAbility
{
public:
    ScriptedAbility(AbilityKind kind, std::string& log) : PlayerAbility(kind, true), log(log) {}

    bool CanActivate(const AbilityContext& context) override
    {
        // Reads the published kinds at the moment of the call. With none published the colon is
        // left out too, giving "?G" rather than "?G:".
        Write(std::string("?") + Letter(kind) +
              (context.state->current.activeKinds.empty()
                   ? ""
                   : ":" + Letters(context.state->current.activeKinds)));
        return wants;
    }
    bool CanRunWith(const PlayerAbility& running) const override
    {
        // A refusal is a letter found in refuses; an empty string therefore accepts every running
        // kind.
        const bool yes = refuses.find(Letter(running.GetKind())) == std::string::npos;
        Write(std::string("r") + Letter(kind) + Letter(running.GetKind()) + (yes ? "+" : "-"));
        return yes;
    }
    void Activate(const AbilityContext&) override
    {
        Write(std::string("a") + Letter(kind));
        active = true;
    }
    void Update(const AbilityContext& context, float) override
    {
        Write(std::string("u") + Letter(kind));
        // Ending from inside Update puts "dF" directly after "uF" in the log, while the component
        // is still in the middle of its pass.
        if (endsItself)
        {
            Deactivate(context);
        }
    }
    void Deactivate(const AbilityContext&) override
    {
        Write(std::string("d") + Letter(kind));
        // The ability clears its own flag and does not touch the component's list; the component
        // has to notice the change and drop the entry.
        active = false;
    }

    bool wants = false;
    bool endsItself = false;
    std::string refuses;  // the kinds this one will not start beside

private:
    // The space goes in front of every entry but the first, so a cleared log starts without one
    // and expected strings need no trailing blank. The method can be const, as CanRunWith needs,
    // because it changes the referenced string and not the ability.
    void Write(const std::string& entry) const { log += (log.empty() ? "" : " ") + entry; }
    std::string& log;
};

// A scene with the camera and a player whose ability component holds the three scripted abilities.
struct Arena
{
    Arena()
    {
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::SceneProvider>());
        // The provider gets a plain pointer to the member scene, so it must not be used after this
        // Arena is gone.
        Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene = &scene;
        auto* cameraActor = new Actor();
        scene.AddActor(cameraActor);
        scene.AddActorToTag("camera", cameraActor);
        camera = cameraActor->AddComponent<CameraControllerComponent>();
        camera->SetMode(CameraMode::Orbit);
        auto* playerActor = new Actor();
        scene.AddActor(playerActor);
        scene.AddActorToTag("player", playerActor);
        state = playerActor->AddComponent<PlayerStateComponent>();
        abilities = playerActor->AddComponent<PlayerAbilityComponent>();
        std::vector<std::unique_ptr<PlayerAbility>> scripted;
        // The compatibility the real abilities answer: the glide and the flame will not start beside a
        // charge; the charge starts beside either.
        for (const auto& [kind, refuses] :
             {std::pair{AbilityKind::Charge, "C"}, std::pair{AbilityKind::Glide, "GC"},
              std::pair{AbilityKind::Flame, "FC"}})
        {
            // The plain pointer is stored before ownership moves to the component. Moving a
            // unique_ptr leaves the object where it is, so script stays usable for changing flags
            // later.
            auto ability = std::make_unique<ScriptedAbility>(kind, log);
            ability->refuses = refuses;
            script.push_back(ability.get());
            scripted.push_back(std::move(ability));
        }
        // The scripted abilities read nothing from the context but the state, which is why
        // movement and input can be null here. The order of the vector is the creation order that
        // the tests expect candidates to be asked in.
        abilities->Init(state, nullptr, nullptr, std::move(scripted));
    }
    // The destructor body runs before the members are destroyed, so the registry is cleared while
    // the scene its provider points to still exists.
    ~Arena() { Kiv::ServiceRegistry::Clear(); }

    // Position in "CGF" must match the order in which the constructor filled script. Only those
    // three letters are valid, since a failed find would index far out of range.
    ScriptedAbility& Script(char letter) { return *script[std::string("CGF").find(letter)]; }

    // Declared before scene and so destroyed after it; the references held by the abilities stay
    // valid while the scene is torn down.
    std::string log;
    Scene scene;
    CameraControllerComponent* camera = nullptr;
    PlayerStateComponent* state = nullptr;
    PlayerAbilityComponent* abilities = nullptr;
    std::vector<ScriptedAbility*> script;  // charge, glide, flame
};

// One frame of input and its expected result. Letter order is irrelevant in wants and ends, which
// are only searched, but matters in log, published and running, which are compared as whole
// strings.
struct Step
{
    const char* wants;  // kinds whose CanActivate answers yes this frame
    const char* ends;   // kinds that end themselves in their update
    bool cinematic;
    const char* log;
    const char* published;  // the state's active kinds after the frame
    const char* running;    // the active list after the frame
};

// The expected logs describe one pass: running abilities update first in activation order, then
// those not listed are asked in creation order, and a willing one is checked against the live list
// and started at once. The kinds are published last. In the first case "?F" has no suffix although
// the charge has just started, yet "rFC-" shows that the live list already holds it.
TEST(AbilityArbitration, FramesFollowTheFixedOrderOfThePass)
{
    struct Case
    {
        const char* what;
        const char* extraRefusal;  // "" or a candidate and a running kind added to the usual refusals
        std::vector<Step> frames;
    } cases[] = {
        {"charge and flame in one frame: creation order wins, the flame is refused by the live list",
         "",
         {{"CF", "", false, "?C aC ?G ?F rFC-", "C", "C"}}},
        {"a running ability is updated, its kind not asked again, and CanActivate sees last frame's kinds",
         "",
         {{"C", "", false, "?C aC ?G ?F", "C", "C"}, {"CG", "", false, "uC ?G:C rGC- ?F:C", "C", "C"}}},
        {"an ability that ended itself stays listed until the pass is over and cannot restart that frame",
         "",
         {{"F", "", false, "?C ?G ?F aF", "F", "F"},
          {"F", "F", false, "uF dF ?C:F ?G:F", "", ""},
          {"F", "", false, "?C ?G ?F aF", "F", "F"}}},
        {"a running glide that ends when the charge is wanted makes way for the charge in the same frame",
         "",
         {{"G", "", false, "?C ?G aG ?F", "G", "G"}, {"C", "G", false, "uG dG ?C:G rCG+ aC ?F:G", "C", "C"}}},
        {"an ability started earlier in the pass is asked about by later candidates",
         "",
         {{"GF", "", false, "?C ?G aG ?F rFG+ aF", "GF", "GF"},
          {"C", "", false, "uG uF ?C:GF rCG+ rCF+ aC", "GFC", "GFC"}}},
        {"CanRunWith stops at the first refusal",
         "GF",
         {{"F", "", false, "?C ?G ?F aF", "F", "F"},
          {"C", "", false, "uF ?C:F rCF+ aC ?G:F", "FC", "FC"},
          {"G", "", false, "uF uC ?G:FC rGF-", "FC", "FC"}}},
        {"a cinematic stops everything in activation order, starts nothing and publishes nothing",
         "",
         {{"F", "", false, "?C ?G ?F aF", "F", "F"},
          {"C", "", false, "uF ?C:F rCF+ aC ?G:F", "FC", "FC"},
          {"CGF", "", true, "dF dC", "FC", ""},
          {"C", "", false, "?C:FC aC ?G:FC ?F:FC", "C", "C"}}},
    };
    // Each case gets a new Arena, so running abilities, published kinds and added refusals cannot
    // leak into the next one. Frames within a case share theirs on purpose.
    for (const Case& c : cases)
    {
        Arena arena;
        if (c.extraRefusal[0] != 0)
        {
            // For "GF" the glide's refusals grow from "GC" to "GCF". With flame and charge running
            // in that order, the log then ends at "rGF-" and the charge is never asked about.
            arena.Script(c.extraRefusal[0]).refuses += c.extraRefusal[1];
        }
        int number = 0;
        for (const Step& frame : c.frames)
        {
            // Both flags are rewritten for all three abilities, so a wish from the previous frame
            // does not carry over unless the step repeats it.
            for (ScriptedAbility* ability : arena.script)
            {
                ability->wants =
                    std::string(frame.wants).find(Letter(ability->GetKind())) != std::string::npos;
                ability->endsItself =
                    std::string(frame.ends).find(Letter(ability->GetKind())) != std::string::npos;
            }
            arena.camera->SetMode(frame.cinematic ? CameraMode::Cinematic : CameraMode::Orbit);
            arena.log.clear();
            arena.abilities->Update(1.0f / 60.0f);
            ++number;
            EXPECT_EQ(arena.log, frame.log) << c.what << ", frame " << number;
            EXPECT_EQ(Letters(arena.state->current.activeKinds), frame.published)
                << c.what << ", frame " << number;
            // The active list is checked apart from the published kinds because they can differ:
            // after the cinematic frame the list is empty while the state still says "FC".
            std::vector<AbilityKind> running;
            for (const PlayerAbility* ability : arena.abilities->GetActive())
            {
                EXPECT_TRUE(ability->IsActive()) << c.what;
                running.push_back(ability->GetKind());
            }
            EXPECT_EQ(Letters(running), frame.running) << c.what << ", frame " << number;
        }
    }
}

// The flame is started a frame before the charge, so activation order (F, C) differs from creation
// order (C, G, F). Stopping in creation order would log "dC dF" and fail.
TEST(AbilityArbitration, DeactivateAllStopsTheRunningInActivationOrder)
{
    Arena arena;
    arena.Script('F').wants = true;
    arena.abilities->Update(1.0f / 60.0f);
    arena.Script('F').wants = false;
    arena.Script('C').wants = true;
    arena.abilities->Update(1.0f / 60.0f);
    ASSERT_EQ(arena.abilities->GetActive().size(), 2u);
    arena.log.clear();
    arena.abilities->DeactivateAll();
    EXPECT_EQ(arena.log, "dF dC");
    EXPECT_TRUE(arena.abilities->GetActive().empty());
    // Nothing left to stop: a second call calls nobody.
    arena.log.clear();
    arena.abilities->DeactivateAll();
    EXPECT_EQ(arena.log, "");
    // GetAbilities still returns all three after everything has stopped, in creation order rather
    // than activation order.
    const std::vector<PlayerAbility*> all = arena.abilities->GetAbilities();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(Letter(all[0]->GetKind()), 'C');
    EXPECT_EQ(Letter(all[1]->GetKind()), 'G');
    EXPECT_EQ(Letter(all[2]->GetKind()), 'F');
}
}  // namespace

namespace
{
TEST(AbilityArbitration, InitCreatesChargeGlideFlameWithTheGlideUnlockedFromTheFourthLevel)
{
    const std::filesystem::path savedRoot = EngineAssetRoot;
    // The process id keeps test processes running at the same time from sharing, and deleting, one
    // directory.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("kiv_ability_levels_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Configuration");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the level list is loaded.
    std::ofstream(root / "Configuration" / "Levels.json")
        << R"({"Levels": ["lvmenu", "lvhub", "lv02", "lv03", "lv04"], "DebugStartIndex": 0})";
    EngineAssetRoot = root;
    ASSERT_TRUE(LevelLoader::Get().LoadLevelList());
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::LevelManager>());
    // Indices count from zero, so the fourth level is index 3. Index 2 is the last with the glide
    // locked and 3 the first with it unlocked, which pins both sides of the limit.
    for (const std::int32_t index : {0, 2, 3, 4})
    {
        // The index is set before Init and each index gets a new player, so the unlock state seen
        // belongs to abilities created under that index.
        Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->SetLevelIndex(index);
        ASSERT_EQ(Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->GetCurrentLevelIndex(), index);
        Actor player;
        auto* state = player.AddComponent<PlayerStateComponent>();
        auto* movement = player.AddComponent<PlayerMovementComponent>();
        auto* input = player.AddComponent<PlayerInputComponent>();
        auto* abilities = player.AddComponent<PlayerAbilityComponent>();
        // Without a vector of abilities, Init creates the real ones.
        abilities->Init(state, movement, input);
        const std::vector<PlayerAbility*> all = abilities->GetAbilities();
        ASSERT_EQ(all.size(), 3u);
        const std::string expected[] = {"C", "G", "F"};
        for (std::size_t i = 0; i < all.size(); ++i)
        {
            EXPECT_EQ(std::string(1, Letter(all[i]->GetKind())), expected[i]) << index;
            EXPECT_FALSE(all[i]->IsActive()) << index;
        }
        EXPECT_TRUE(all[0]->IsUnlocked());
        EXPECT_EQ(all[1]->IsUnlocked(), index > 2) << index;
        EXPECT_TRUE(all[2]->IsUnlocked());
    }
    Kiv::ServiceRegistry::Clear();
    EngineAssetRoot = savedRoot;
    // The asset root and the loader are shared by the whole process, so the list is read again
    // once the old root is back; otherwise later tests would see the five levels written here.
    LevelLoader::Get().LoadLevelList();
    std::filesystem::remove_all(root);
}
}  // namespace
