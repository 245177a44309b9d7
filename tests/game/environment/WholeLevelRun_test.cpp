// The hub and the action level run headless through the game's own level loading, the real objects driven
// by placing the player where a person would walk it: the ship touched before anything is done, the hub's
// pickups and chest, the portal to the action level, its two attackers defeated by charges, every pickup,
// its chest, both crewmates rescued through their animations and dialogues, the exit back to the hub, and
// the launch dialogue that wins the game. After each step the progress managers' counts and the HUD's
// view-model values are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GameTestSupport.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/event/SafeListener.h"
#include "engine/core/events/GameEvents.h"
#include "engine/core/events/GameInputEvents.h"
#include "engine/core/events/RiveEvents.h"
#include "engine/render/rive/RiveProperty.h"
#include "engine/render/rive/RiveScene.h"
#include "engine/render/rive/RiveValues.h"
#include "engine/render/rive/RiveViewModelHandle.h"
#include "engine/render/video/VideoManager.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/level/LevelManager.h"
#include "engine/world/physics/QueryHit.h"
#include "engine/world/physics/RaycastQuery.h"
#include "engine/world/physics/SceneQueryFilter.h"
#include "game/Game.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/dialogue/DialogueController.h"
#include "game/gameplay/dialogue/DialogueTable.h"
#include "game/gameplay/objects/ChestComponent.h"
#include "game/gameplay/objects/Collectible.h"
#include "game/gameplay/objects/CrewmateComponent.h"
#include "game/gameplay/objects/CrewmatePodComponent.h"
#include "game/gameplay/objects/ShipComponent.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "game/progress/CheckpointManager.h"
#include "game/progress/CollectibleManager.h"
#include "game/progress/CrewmateManager.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;

constexpr std::uint8_t Pressed = 1;
constexpr std::uint8_t Released = 2;
constexpr std::int32_t HubIndex = 1;
// The sample game's scrap: the hub holds one loose piece and a chest (5), the action level five loose
// pieces, a chest (5) and four enemies (3 each): 28 in all, so the ship needs 14.
constexpr int GameScrap = 28;
constexpr int ScrapNeeded = 14;
constexpr int GameCrew = 2;

// A key's value as the input service hands it to the actions.
Kiv::InputValue Key(std::uint8_t state)
{
    Kiv::InputValue value;
    value.state = state;
    return value;
}

// What the run raised, in order.
class RunEvents : public Kiv::SafeListener
{
public:
    int loadsCompleted = 0;
    int loadsRequested = 0;
    int gamesWon = 0;
    std::vector<const Dialogue*> dialoguesShown;
    RunEvents()
    {
        Subscribe<GameEvent::LoadLevelComplete>([this](const GameEvent::LoadLevelComplete&)
                                                { ++loadsCompleted; });
        Subscribe<GameEvent::RequestBeginLoadLevel>([this](const GameEvent::RequestBeginLoadLevel&)
                                                    { ++loadsRequested; });
        Subscribe<GameEvent::GameWon>([this](const GameEvent::GameWon&) { ++gamesWon; });
        Subscribe<GameEvent::PlayDialogue>(
            [this](const GameEvent::PlayDialogue&) {
                dialoguesShown.push_back(
                    Kiv::ServiceRegistry::Get<DialogueController>()->GetCurrentDialogue());
            });
    }
};

// The HUD's counters and bars as the interface holds them.
struct Hud
{
    float scrap;
    float scrapTotal;
    float crew;
    float crewTotal;
    float scrapProgress;
    float crewProgress;
    float totalProgress;
};

class WholeLevelRun : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game.Init());
        interface = game.interfaceScene->GetViewModelHandle();
        ASSERT_NE(interface, nullptr);
        collectibles = Kiv::ServiceRegistry::Get<Kiv::CollectibleManager>();
        crewmates = Kiv::ServiceRegistry::Get<Kiv::CrewmateManager>();
        ASSERT_EQ(collectibles->collectibleTotal, GameScrap) << "counted from the level files";
        ASSERT_EQ(crewmates->crewmateTotal, GameCrew);
        // The splash dismissed and play unpaused, as the interface does once a game starts.
        Kiv::Event::Dispatch(GameInputEvent::ActionDismiss{Key(Released)});
        Kiv::Event::Dispatch(RiveEvent::RSetPause{false});
    }

    // Frames until the condition holds; false after the frame limit (a load may take longer on its thread).
    bool RunUntil(const std::function<bool()>& condition, int frameLimit = 60 * 20)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        int frames = 0;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > giveUp || (!game.IsLoadInFlight() && frames >= frameLimit))
            {
                return false;
            }
            services.RunFrame(game);
            frames += game.IsLoadInFlight() ? 0 : 1;
            if (game.IsLoadInFlight())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return true;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            services.RunFrame(game);
        }
    }

    bool WaitForLevel(const std::string& name, int loadsBefore)
    {
        return RunUntil(
            [&]
            {
                return events.loadsCompleted > loadsBefore && game.IsRunning() && !game.IsLoadInFlight() &&
                       Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->GetCurrentLevelName() == name;
            });
    }

    Actor& Player() const { return *game.playerActor; }
    Actor* Named(const std::string& tag, std::size_t index = 0) const
    {
        const std::vector<Actor*> tagged = game.GetScene()->GetActorsWithTag(tag);
        return index < tagged.size() ? tagged[index] : nullptr;
    }

    // The player's controller put down with its feet at the position, facing along the direction.
    void Teleport(const Vec3& foot, const Vec3& facing = {0.0f, 0.0f, 1.0f})
    {
        Face(facing);
        Player().transform.SetPosition(foot);
        Player().GetComponent<PhysXPlayerControllerComponent>()->SetFootPosition(foot);
    }
    // Turns the player about its position to look along the direction (flattened), as steering does.
    void Face(const Vec3& direction)
    {
        Actor& player = Player();
        const Vec3 forward = Vec3{direction.x, 0.0f, direction.z}.GetNormalized();
        const Vec3 position = player.transform.GetPosition();
        player.transform.SetRow(0, {forward.z, 0.0f, -forward.x, 0.0f});
        player.transform.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
        player.transform.SetRow(2, {forward.x, 0.0f, forward.z, 0.0f});
        player.transform.SetPosition(position);
    }

    float Number(const char* path) const { return GetNumberValue(interface->GetProperty(path)); }
    Hud ReadHud() const
    {
        return {Number("pGameView/pCollectibleHUD/pCollectibleState/currentTotalScrapCount"),
                Number("pGameView/pCollectibleHUD/pCollectibleState/totalScrapCount"),
                Number("pGameView/pCollectibleHUD/pCollectibleState/currentTotalCrewmateCount"),
                Number("pGameView/pCollectibleHUD/pCollectibleState/totalCrewmateCount"),
                Number("pGameView/pCollectibleHUD/pLaunchProgressOverlay/pScrapProgress/progress"),
                Number("pGameView/pCollectibleHUD/pLaunchProgressOverlay/pCrewmateProgress/progress"),
                Number("pGameView/pCollectibleHUD/pLaunchProgressOverlay/totalProgress")};
    }
    // The HUD against the level's counts and the game's progress.
    void ExpectHud(int levelScrap, int levelScrapTotal, int levelCrew, int levelCrewTotal) const
    {
        const Hud hud = ReadHud();
        EXPECT_EQ(hud.scrap, static_cast<float>(levelScrap));
        EXPECT_EQ(hud.scrapTotal, static_cast<float>(levelScrapTotal));
        EXPECT_EQ(hud.crew, static_cast<float>(levelCrew));
        EXPECT_EQ(hud.crewTotal, static_cast<float>(levelCrewTotal));
        const float scrap = std::min(1.0f, static_cast<float>(collectibles->collectedTotal) / ScrapNeeded);
        const float crew = static_cast<float>(crewmates->rescuedTotal) / GameCrew;
        EXPECT_FLOAT_EQ(hud.scrapProgress, scrap);
        EXPECT_FLOAT_EQ(hud.crewProgress, crew);
        EXPECT_FLOAT_EQ(hud.totalProgress, (scrap + crew) * 0.5f);
    }

    // Walks into a placed pickup and waits for it to count.
    void Collect(Actor& pickup)
    {
        const auto* collectible = pickup.GetComponent<Collectible>();
        ASSERT_NE(collectible, nullptr);
        const std::uint16_t before = collectibles->collectedTotal;
        Teleport(pickup.transform.GetPosition() - Vec3{0.0f, 60.0f, 0.0f});
        ASSERT_TRUE(RunUntil([&] { return collectible->collected; }, 120)) << pickup.tagNames.front();
        Frames(2);
        EXPECT_EQ(collectibles->collectedTotal, before + 1) << "counted once";
        EXPECT_FALSE(pickup.IsActive());
    }

    // Charges into the chest from a few steps away, steering at it, and picks up all it releases.
    void BreakChestAndCollect(Actor& chest)
    {
        const auto* component = chest.GetComponent<ChestComponent>();
        ASSERT_NE(component, nullptr);
        const std::vector<Actor*> held = collectibles->chestContents.at(&chest);
        ASSERT_EQ(held.size(), 5u);
        const std::uint16_t before = collectibles->collectedTotal;
        const Vec3 at = chest.transform.GetPosition();
        Teleport({at.x, at.y, at.z - 500.0f});
        Frames(20);  // settled on the ground
        Kiv::Event::Dispatch(GameInputEvent::ActionCharge{Key(Pressed)});
        // Steering at it: the charge sets off where the camera looks, which earlier steps left turned.
        const bool broken = RunUntil(
            [&]
            {
                Face(at - Player().transform.GetPosition());
                return component->broken;
            },
            90);
        Kiv::Event::Dispatch(GameInputEvent::ActionCharge{Key(Released)});
        ASSERT_TRUE(broken) << "the charge reaches the chest";
        // The released pieces land around the chest and home in on the player standing by.
        ASSERT_TRUE(RunUntil([&] { return AllCollected(held); }, 60 * 8));
        EXPECT_EQ(collectibles->collectedTotal, before + 5);
    }

    // Charges at the enemy from a few steps away, steering at it, and picks up the scrap it drops.
    void DefeatAndCollect(Actor& enemy)
    {
        const auto* brain = enemy.GetComponent<AIBehaviourCore>();
        ASSERT_NE(brain, nullptr);
        const std::vector<Actor*> held = collectibles->enemyDrops.at(&enemy);
        ASSERT_EQ(held.size(), 3u);
        const std::uint16_t before = collectibles->collectedTotal;
        Teleport(OnTheGroundBeside(enemy.transform.GetPosition(), 450.0f));
        Frames(10);
        Kiv::Event::Dispatch(GameInputEvent::ActionCharge{Key(Pressed)});
        const bool defeated = RunUntil(
            [&]
            {
                Face(enemy.transform.GetPosition() - Player().transform.GetPosition());
                return brain->IsDead();
            },
            90);
        Kiv::Event::Dispatch(GameInputEvent::ActionCharge{Key(Released)});
        ASSERT_TRUE(defeated) << "the charge reaches the enemy";
        // The scrap comes out once the death has played, then homes in on the player.
        ASSERT_TRUE(RunUntil([&] { return AllCollected(held); }, 60 * 10));
        EXPECT_FALSE(enemy.IsActive());
        EXPECT_EQ(collectibles->collectedTotal, before + 3);
    }
    // A point the distance from the given one, south, west, north or east of it, whichever first has ground
    // at its height (an enemy may stand near an edge).
    static Vec3 OnTheGroundBeside(const Vec3& at, float distance)
    {
        for (const Vec3& away : {Vec3{0.0f, 0.0f, -distance}, Vec3{-distance, 0.0f, 0.0f},
                                 Vec3{0.0f, 0.0f, distance}, Vec3{distance, 0.0f, 0.0f}})
        {
            const RaycastQuery down{
                at + away + Vec3{0.0f, 100.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 200.0f, nullptr, 0};
            QueryHit hit;
            if (down.Raycast(hit, Kiv::QueryFlag::Static) && std::fabs(hit.position.y - at.y) < 20.0f)
            {
                return at + away;
            }
        }
        ADD_FAILURE() << "no ground beside " << at.x << " " << at.z;
        return at;
    }

    static bool AllCollected(const std::vector<Actor*>& pieces)
    {
        for (Actor* piece : pieces)
        {
            if (!piece->GetComponent<Collectible>()->collected)
            {
                return false;
            }
        }
        return true;
    }

    // Pages through the dialogue being shown, as the jump key does, until the condition holds.
    bool PageDialogueUntil(const std::function<bool()>& condition, int pages = 12)
    {
        for (int page = 0; page < pages && !condition(); ++page)
        {
            Frames(30);  // the line shows before the next press is taken
            Kiv::Event::Dispatch(GameInputEvent::ActionJump{Key(Pressed)});
            Frames(1);
            Kiv::Event::Dispatch(GameInputEvent::ActionJump{Key(Released)});
            Frames(1);
        }
        return condition();
    }

    // Steps onto the pod and sees the rescue through: wake-up, dialogue, fly-away.
    void Rescue(Actor& pod, const Dialogue* expected)
    {
        const auto* component = pod.GetComponent<CrewmatePodComponent>();
        ASSERT_NE(component, nullptr);
        Actor* crewmateActor = nullptr;
        for (Actor* actor : game.GetScene()->GetActorsWithTag("crewmate"))
        {
            crewmateActor =
                actor->GetComponent<CrewmateComponent>()->index == component->index ? actor : crewmateActor;
        }
        ASSERT_NE(crewmateActor, nullptr);
        const auto* crewmate = crewmateActor->GetComponent<CrewmateComponent>();
        const std::size_t shown = events.dialoguesShown.size();
        Teleport(pod.transform.GetPosition());
        ASSERT_TRUE(RunUntil([&] { return component->opened; }, 30));
        ASSERT_TRUE(RunUntil([&] { return crewmate->GetState() == CrewmateState::Talking; }, 60 * 10))
            << "the wake-up clip's frame event starts the dialogue";
        ASSERT_TRUE(RunUntil([&] { return events.dialoguesShown.size() > shown; }, 2));
        ASSERT_EQ(events.dialoguesShown.size(), shown + 1);
        EXPECT_EQ(events.dialoguesShown.back(), expected);
        ASSERT_TRUE(PageDialogueUntil([&] { return crewmate->GetState() == CrewmateState::FlyingAway; }))
            << "the last line sends the crewmate off";
        const float height = crewmateActor->transform.GetPosition().y;
        ASSERT_TRUE(RunUntil([&] { return crewmate->flightStarted; }, 60 * 5))
            << "the take-off clip's frame event";
        Frames(30);
        EXPECT_GT(crewmateActor->transform.GetPosition().y, height) << "on its way up";
        EXPECT_TRUE(component->swapped) << "the pod shows its broken model";
    }

    // A game started in the hub, then the portal to the action level, as a person takes it.
    void EnterActionLevelFromTheHub()
    {
        int loads = events.loadsCompleted;
        Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{HubIndex, GameEvent::NoLevel, false});
        ASSERT_TRUE(WaitForLevel("lvhub", loads));
        loads = events.loadsCompleted;
        Teleport(Named("leveltransition")->transform.GetPosition() - Vec3{0.0f, 100.0f, 0.0f});
        ASSERT_TRUE(WaitForLevel("lv02", loads));
    }

    int Health() const { return Player().GetComponent<PlayerStateComponent>()->GetCurrent().health; }

    // Steps off the landing strip's east edge and waits for the kill volume's respawn (true) or for the
    // level load a last health point lost asks for (false, once the level runs again).
    bool FallOffTheLandingStrip()
    {
        const int health = Health();
        const int loads = events.loadsCompleted;
        const int requests = events.loadsRequested;
        Teleport({1500.0f, 100.0f, 0.0f});
        EXPECT_TRUE(RunUntil([&] { return events.loadsRequested > requests || Health() < health; }, 60 * 6))
            << "the kill volume puts the player back";
        Frames(2);  // a health of 0 asks for the load in the player state's next update
        if (events.loadsRequested == requests)
        {
            return true;
        }
        EXPECT_TRUE(WaitForLevel("lv02", loads));
        return false;
    }

    // Four bites of the meadow's attacking enemy, a little over the second of protection each grants apart,
    // as its strike deals them (the enemy's own choices of when to strike are left out); then the death
    // plays out and the level runs again.
    void KilledByTheMeadowsAttacker()
    {
        const int loads = events.loadsCompleted;
        const int requests = events.loadsRequested;
        const Vec3 enemy = Named("attackingenemy")->transform.GetPosition();
        auto* state = Player().GetComponent<PlayerStateComponent>();
        for (int bite = 0; bite < PlayerStateRecord::FullHealth; ++bite)
        {
            state->TakeDamage(enemy);
            Frames(66);
        }
        EXPECT_EQ(state->GetCurrent().status, PlayerStatus::Dead);
        ASSERT_TRUE(RunUntil([&] { return events.loadsRequested > requests; }, 60 * 4))
            << "the death ends in a reload";
        ASSERT_TRUE(WaitForLevel("lv02", loads));
    }

    // The player stands where the restart transform puts it (its feet settle after the placement).
    void ExpectPlayerAt(const Vec3& restart, const char* what) const
    {
        const Vec3 foot = Player().transform.GetPosition();
        EXPECT_NEAR(foot.x, restart.x, 1.0f) << what;
        EXPECT_NEAR(foot.z, restart.z, 1.0f) << what;
        EXPECT_NEAR(foot.y, restart.y, 200.0f) << what;
    }

    GameTest::EngineServices services;
    Game game;
    RunEvents events;
    Kiv::RiveViewModelHandle* interface = nullptr;
    Kiv::CollectibleManager* collectibles = nullptr;
    Kiv::CrewmateManager* crewmates = nullptr;
};

TEST_F(WholeLevelRun, FromTheHubThroughTheActionLevelBackToTheLaunch)
{
    // The hub, loaded as the start of a game asks for it.
    int loads = events.loadsCompleted;
    Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{HubIndex, GameEvent::NoLevel, false});
    ASSERT_TRUE(WaitForLevel("lvhub", loads));
    ASSERT_NE(game.playerActor, nullptr);
    constexpr int HubScrap = 6;
    ExpectHud(0, HubScrap, 0, 0);

    // The wreck's pieces carry models; the trigger round them and their pad is what the player touches.
    const auto findShip = [this](std::vector<std::pair<Actor*, float>>& wreck) -> Actor*
    {
        Actor* hatch = nullptr;
        for (Actor* piece : game.GetScene()->GetActorsWithTag("ship"))
        {
            if (piece->GetComponent<MeshComponent>() == nullptr)
            {
                hatch = piece;
            }
            else
            {
                wreck.emplace_back(piece, piece->transform.GetPosition().y);
            }
        }
        return hatch;
    };
    std::vector<std::pair<Actor*, float>> wreck;
    Actor* hatch = findShip(wreck);
    ASSERT_NE(hatch, nullptr);
    ASSERT_EQ(wreck.size(), 3u);
    const Vec3 hatchFoot = hatch->transform.GetPosition() - Vec3{0.0f, 100.0f, 0.0f};

    // The ship before anything is done: the lonely dialogue, no launch, the wreck left as it is.
    Frames(2);
    ASSERT_TRUE(hatch->GetComponent<ShipComponent>()->armed) << "the player starts far from the ship";
    std::size_t shown = events.dialoguesShown.size();
    Teleport(hatchFoot);
    ASSERT_TRUE(RunUntil([&] { return events.dialoguesShown.size() > shown; }, 30));
    EXPECT_EQ(events.dialoguesShown.back(), &DialogueTable::ShipAloneDialogue);
    EXPECT_FALSE(PageDialogueUntil([&] { return events.gamesWon > 0; }));
    for (const auto& [piece, height] : wreck)
    {
        EXPECT_EQ(piece->transform.GetPosition().y, height) << "the wreck stays until the ship can launch";
    }

    // The hub's loose piece and its chest.
    ASSERT_NO_FATAL_FAILURE(Collect(*Named("collectible")));
    ExpectHud(1, HubScrap, 0, 0);
    ASSERT_NO_FATAL_FAILURE(BreakChestAndCollect(*Named("chest")));
    EXPECT_EQ(collectibles->collectedTotal, 6);
    ExpectHud(6, HubScrap, 0, 0);

    // Through the portal into the action level.
    loads = events.loadsCompleted;
    Teleport(Named("leveltransition")->transform.GetPosition() - Vec3{0.0f, 100.0f, 0.0f});
    ASSERT_TRUE(WaitForLevel("lv02", loads));
    const Vec3 start = Named("levelstart")->transform.GetPosition();
    EXPECT_LT((Player().transform.GetPosition() - start).Length(), 150.0f) << "placed at the level's start";
    constexpr int ActionLevelScrap = 22;
    ExpectHud(0, ActionLevelScrap, 0, 2);
    EXPECT_EQ(collectibles->collectedTotal, 6) << "kept across the level change";

    // The two attackers, on the overlook and in the crash site, are defeated first; each drops three pieces.
    std::vector<Actor*> attackers = game.GetScene()->GetActorsWithTag("attackingenemy");
    ASSERT_EQ(attackers.size(), 2u);
    for (std::size_t i = 0; i < attackers.size(); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NO_FATAL_FAILURE(DefeatAndCollect(*attackers[i]));
        ExpectHud(3 * (static_cast<int>(i) + 1), ActionLevelScrap, 0, 2);
    }

    // Every loose piece, the one on the hidden platform's lookout last.
    std::vector<Actor*> loose;
    for (Actor* actor : game.GetScene()->GetActorsWithTag("collectible"))
    {
        const auto* collectible = actor->GetComponent<Collectible>();
        if (actor->IsActive() && !collectible->collected && !collectible->dropped)
        {
            loose.push_back(actor);
        }
    }
    ASSERT_EQ(loose.size(), 5u);
    for (std::size_t i = 0; i + 1 < loose.size(); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NO_FATAL_FAILURE(Collect(*loose[i]));
        ExpectHud(6 + static_cast<int>(i) + 1, ActionLevelScrap, 0, 2);
    }

    // The chest.
    ASSERT_NO_FATAL_FAILURE(BreakChestAndCollect(*Named("chest")));
    ExpectHud(15, ActionLevelScrap, 0, 2);

    // Both pods; the second rescue here shows the hidden platform.
    Actor* platform = Named("hiddenplatform");
    ASSERT_NE(platform, nullptr);
    EXPECT_FALSE(platform->IsActive());
    ASSERT_NO_FATAL_FAILURE(Rescue(*Named("crewmatepod", 0), DialogueTable::Find("dg_lv2_first")));
    EXPECT_EQ(crewmates->rescuedTotal, 1);
    ExpectHud(15, ActionLevelScrap, 1, 2);
    ASSERT_NO_FATAL_FAILURE(Rescue(*Named("crewmatepod", 1), DialogueTable::Find("dg_lv2_second")));
    EXPECT_EQ(crewmates->rescuedTotal, 2);
    ExpectHud(15, ActionLevelScrap, 2, 2);
    EXPECT_TRUE(platform->IsActive());
    ASSERT_NO_FATAL_FAILURE(Collect(*loose.back()));
    ExpectHud(16, ActionLevelScrap, 2, 2);
    EXPECT_EQ(collectibles->collectedTotal, 22);

    // Through the exit: the hub again, with the player at its portal for a return from this level.
    loads = events.loadsCompleted;
    Teleport(Named("leveltransition")->transform.GetPosition() - Vec3{0.0f, 100.0f, 0.0f});
    ASSERT_TRUE(WaitForLevel("lvhub", loads));
    const Vec3 portal = Named("hubportal1")->transform.GetPosition();
    EXPECT_LT((Player().transform.GetPosition() - portal).Length(), 150.0f);
    ExpectHud(6, HubScrap, 0, 0);
    EXPECT_FALSE(Named("chest")->IsActive()) << "the emptied chest stays gone";
    std::vector<std::pair<Actor*, float>> reloaded;
    hatch = findShip(reloaded);
    ASSERT_NE(hatch, nullptr);
    ASSERT_EQ(reloaded.size(), wreck.size());
    for (std::size_t i = 0; i < wreck.size(); ++i)
    {
        EXPECT_NEAR(reloaded[i].first->transform.GetPosition().y, wreck[i].second - ShipComponent::SinkDepth,
                    0.01f)
            << "the wreck turned and lowered once the ship can launch";
    }

    // The ship: the launch dialogue, row by row, and the game is won after its last line.
    shown = events.dialoguesShown.size();
    Teleport(hatchFoot);
    ASSERT_TRUE(RunUntil([&] { return events.dialoguesShown.size() > shown; }, 30));
    EXPECT_EQ(events.dialoguesShown.back(), &DialogueTable::ShipLaunchDialogue);
    Kiv::RiveProperty* line = interface->GetProperty("pGameView/pDialogueOverlay/dialogueString");
    ASSERT_NE(line, nullptr);
    std::vector<std::string> seen;
    for (int page = 0; page < 12 && events.gamesWon == 0; ++page)
    {
        seen.push_back(line->property->GetString());
        PageDialogueUntil([] { return false; }, 1);
    }
    EXPECT_EQ(seen, DialogueTable::ShipLaunchDialogue.lines) << "every row shown before the win";
    EXPECT_EQ(events.gamesWon, 1) << "the ship's four pieces win the game once: one outro";
    EXPECT_EQ(Kiv::ServiceRegistry::Get<Kiv::VideoManager>()->GetCurrentName(), "Outro")
        << "the win plays the closing video";
    EXPECT_EQ(collectibles->collectedTotal, 22);
    EXPECT_EQ(crewmates->rescuedTotal, 2);
}

// A fall puts the player back at the restart point with one health less; the fourth costs the last health
// and the death reloads the level, which again starts at the checkpoint reached. Before any checkpoint the
// restart point is where the level was entered.
TEST_F(WholeLevelRun, FallsAndDeathsRestartAtTheCheckpointReached)
{
    ASSERT_NO_FATAL_FAILURE(EnterActionLevelFromTheHub());
    const Vec3 entrance = Named("levelstart")->transform.GetPosition();
    ASSERT_TRUE(FallOffTheLandingStrip());
    ExpectPlayerAt(entrance, "a fall before any checkpoint: back where the level was entered");
    EXPECT_EQ(Health(), 3);

    auto& checkpoints = *Kiv::ServiceRegistry::Get<Kiv::CheckpointManager>();
    Actor& checkpoint = *Named("checkpoint");
    Teleport(checkpoint.transform.GetPosition() - Vec3{0.0f, 100.0f, 0.0f});
    ASSERT_TRUE(RunUntil([&] { return checkpoints.GetCheckpointIndex("lv02") == 1; }, 30));
    const Vec3 restart = checkpoint.transform.GetPosition();
    for (int fall = 2; fall <= 3; ++fall)
    {
        SCOPED_TRACE(fall);
        ASSERT_TRUE(FallOffTheLandingStrip());
        ExpectPlayerAt(restart, "a fall after the checkpoint");
        EXPECT_EQ(Health(), 4 - fall);
    }
    ASSERT_FALSE(FallOffTheLandingStrip()) << "the fourth fall costs the last health";
    ExpectPlayerAt(restart, "the level reloaded after a death by falls");
    EXPECT_EQ(Health(), 4);
    EXPECT_EQ(checkpoints.GetCheckpointIndex("lv02"), 1) << "the death keeps the checkpoint";

    ASSERT_NO_FATAL_FAILURE(KilledByTheMeadowsAttacker());
    ExpectPlayerAt(restart, "the level reloaded after a death by an enemy");
    EXPECT_EQ(checkpoints.GetCheckpointIndex("lv02"), 1);
}

// A rescue places the player in front of the pod for its shot, and that is where a later death restarts.
TEST_F(WholeLevelRun, ADeathAfterARescueRestartsInFrontOfThePod)
{
    ASSERT_NO_FATAL_FAILURE(EnterActionLevelFromTheHub());
    auto& checkpoints = *Kiv::ServiceRegistry::Get<Kiv::CheckpointManager>();
    Actor& checkpoint = *Named("checkpoint");
    Teleport(checkpoint.transform.GetPosition() - Vec3{0.0f, 100.0f, 0.0f});
    ASSERT_TRUE(RunUntil([&] { return checkpoints.GetCheckpointIndex("lv02") == 1; }, 30));

    Actor& pod = *Named("crewmatepod", 0);
    const Vec3 p = pod.transform.GetPosition();
    const Vec3 f = pod.transform.GetForward().GetNormalized();
    const Vec3 inFront = p + f * 1150.0f;  // where the shot places the player, 200 above the pod's foot
    ASSERT_NO_FATAL_FAILURE(Rescue(pod, DialogueTable::Find("dg_lv2_first")));
    ASSERT_NO_FATAL_FAILURE(KilledByTheMeadowsAttacker());
    ExpectPlayerAt({inFront.x, p.y + 200.0f, inFront.z}, "the level reloaded after a death");
    EXPECT_EQ(crewmates->rescuedTotal, 1) << "the rescue stays";
}

// The glide unlock is no scrap of the level: the HUD's count of the hub leaves it out, when scrap is taken
// after it and when the hub is entered again.
TEST_F(WholeLevelRun, TheHudCountsOnlyTheLevelsScrap)
{
    int loads = events.loadsCompleted;
    Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{HubIndex, GameEvent::NoLevel, false});
    ASSERT_TRUE(WaitForLevel("lvhub", loads));
    constexpr int HubScrap = 6;
    Teleport(Named("glideunlock")->transform.GetPosition() - Vec3{0.0f, 60.0f, 0.0f});
    ASSERT_TRUE(RunUntil([&] { return collectibles->glideUnlocked; }, 120));
    Frames(2);
    ExpectHud(0, HubScrap, 0, 0);
    ASSERT_NO_FATAL_FAILURE(Collect(*Named("collectible")));
    ExpectHud(1, HubScrap, 0, 0);

    loads = events.loadsCompleted;
    Teleport(Named("leveltransition")->transform.GetPosition() - Vec3{0.0f, 100.0f, 0.0f});
    ASSERT_TRUE(WaitForLevel("lv02", loads));
    loads = events.loadsCompleted;
    Teleport(Named("leveltransition")->transform.GetPosition() - Vec3{0.0f, 100.0f, 0.0f});
    ASSERT_TRUE(WaitForLevel("lvhub", loads));
    ExpectHud(1, HubScrap, 0, 0);
}
}  // namespace
