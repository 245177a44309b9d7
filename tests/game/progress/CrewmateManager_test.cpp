/*
 * Takes a crewmate manager through whole level visits: tagged pods and crewmates are put in an
 * empty scene, registering the level pairs and counts them, rescues are recorded by level and
 * index, and the outcome is read back from the actors, the manager's totals and the log of raised
 * events. The manager outlives the scene, so a return to a level is played by replacing the scene
 * and registering again with the same manager. Tests that need a clean game call Reset or build a
 * new manager. The last test presses the manager's debug button through ImGui with simulated mouse
 * input.
 */
#include "game/progress/CrewmateManager.h"

#include <imgui.h>

#include <memory>
#include <typeinfo>

#include "engine/world/components/MeshComponent.h"
#include "game/gameplay/DebugPanelRegistry.h"
#include "game/gameplay/dialogue/DialogueTable.h"
#include "game/gameplay/objects/CrewmateComponent.h"
#include "game/gameplay/objects/CrewmatePodComponent.h"
#include "tests/game/progress/ProgressScene.h"

namespace
{
using Kiv::CrewmateManager;

// Dialogues are only compared by address here.
char dialogueStorage[3];
// Gives each index its own address inside the three-byte array, so i must be 0 to 2. The result is
// no real Dialogue and must not be dereferenced.
Dialogue* DialogueAt(int i)
{
    return reinterpret_cast<Dialogue*>(&dialogueStorage[i]);
}

class CrewmateManagerTest : public ProgressScene
{
protected:
    Actor& AddPod(const Vec3& position, int dialogue = 0)
    {
        Actor& pod = Add({"crewmatepod"}, position);
        pod.AddComponent<CrewmatePodComponent>()->SetDialogue(DialogueAt(dialogue));
        // Added after the pod component, so the mesh sits at position 1 of the component list. The
        // test of a return visit relies on that position.
        pod.AddComponent<MeshComponent>();
        pod.transform(0, 0) = 0.5f;  // a turned pod: the whole matrix is copied
        return pod;
    }
    Actor& AddCrewmate(const Vec3& position)
    {
        Actor& crewmate = Add({"crewmate"}, position);
        crewmate.AddComponent<CrewmateComponent>();
        // Differs from the scale of 1 that Add gives a pod, so a pairing that copied the scale
        // would be noticed.
        crewmate.scale = {2, 2, 2};
        return crewmate;
    }
    Actor& AddPlatform()
    {
        Actor& platform = Add({"hiddenplatform"});
        platform.SetActive(false);  // as the spawner leaves it
        return platform;
    }
    static std::uint16_t PodIndex(Actor& pod) { return pod.GetComponent<CrewmatePodComponent>()->index; }
    static CrewmateComponent& Crew(Actor& actor) { return *actor.GetComponent<CrewmateComponent>(); }

    // Built with the fixture, so its constructor runs before SetUp has registered the scene
    // provider, and by default it is destroyed only after TearDown.
    std::unique_ptr<CrewmateManager> manager = std::make_unique<CrewmateManager>();
};

TEST_F(CrewmateManagerTest, PodsPairWithCrewmatesByListPositionNotByDistance)
{
    // Crewmates listed in the opposite order of their pods: each still pairs with its list position.
    Actor& podA = AddPod({0, 0, 0}, 0);
    Actor& podB = AddPod({500, 0, 0}, 1);
    Actor& podC = AddPod({1000, 0, 0}, 2);
    Actor& nearC = AddCrewmate({1000, 0, 0});
    Actor& nearB = AddCrewmate({500, 0, 0});
    Actor& nearA = AddCrewmate({0, 0, 0});

    manager->RegisterLevelCrewmates("lv02", scene.get());

    // The expected pairs join first with first: podA at x = 0 takes nearC, which was spawned at x
    // = 1000. Matching by distance would have chosen nearA instead.
    const std::vector<std::pair<Actor*, Actor*>> pairs = {{&podA, &nearC}, {&podB, &nearB}, {&podC, &nearA}};
    for (std::size_t i = 0; i < pairs.size(); ++i)
    {
        auto [pod, crewmate] = pairs[i];
        EXPECT_EQ(PodIndex(*pod), i);
        EXPECT_EQ(Crew(*crewmate).index, i);
        EXPECT_EQ(crewmate->transform.m, pod->transform.m) << i;
        EXPECT_FLOAT_EQ(crewmate->scale.x, 2.0f) << "the scale is not copied";
        EXPECT_EQ(Crew(*crewmate).GetDialogue(), DialogueAt(static_cast<int>(i)));
    }
    EXPECT_EQ(manager->GetLevelCrewmateCount("lv02"), 3);
}

TEST_F(CrewmateManagerTest, UnequalListsPairNothingAndAPodWithoutItsComponentSkipsItsPair)
{
    AddPod({0, 0, 0});
    Actor& podB = AddPod({500, 0, 0}, 1);
    Actor& podC = AddPod({1000, 0, 0}, 2);
    AddCrewmate({7, 0, 0});
    Actor& crewB = AddCrewmate({8, 0, 0});
    manager->RegisterLevelCrewmates("lv02", scene.get());
    // The first pod is left out because index 0 proves nothing for it: paired or not, it would
    // read 0. Had pairing run over the two crewmates, podB would hold 1.
    for (Actor* pod : {&podB, &podC})
    {
        EXPECT_EQ(PodIndex(*pod), 0);
    }
    EXPECT_EQ(crewB.transform.GetPosition().x, 8.0f);
    EXPECT_EQ(Crew(crewB).GetDialogue(), &DialogueTable::DefaultCrewmateDialogue)
        << "unpaired, its own default";
    EXPECT_EQ(manager->GetLevelCrewmateCount("lv02"), 3) << "counted all the same";

    // Now both tag lists have two entries, so pairing does run. The first pod lacks its component,
    // which tests the skip inside the loop rather than the length check.
    NewScene();
    Actor& bare = Add({"crewmatepod"}, {100, 0, 0});  // no pod component
    Actor& pod = AddPod({200, 0, 0}, 1);
    Actor& skipped = AddCrewmate({7, 0, 0});
    Actor& paired = AddCrewmate({8, 0, 0});
    manager->PairPodsWithCrewmates("lv03", scene.get());
    EXPECT_EQ(bare.GetComponent<CrewmatePodComponent>(), nullptr);
    EXPECT_EQ(skipped.transform.GetPosition().x, 7.0f);
    EXPECT_EQ(Crew(skipped).GetDialogue(), &DialogueTable::DefaultCrewmateDialogue);
    EXPECT_EQ(PodIndex(pod), 0) << "the counter only moves for a paired pod";
    // The second crewmate moves from x = 8 to x = 200, so it still takes the pod at its own list
    // position. Only the index lags behind: list position 1 receives index 0 because the first
    // pair was skipped.
    EXPECT_EQ(paired.transform.GetPosition().x, 200.0f);
    EXPECT_EQ(Crew(paired).GetDialogue(), DialogueAt(1));
}

TEST_F(CrewmateManagerTest, CountsAreStoredOncePerLevelAndAgainAfterAReset)
{
    AddPod({0, 0, 0});
    Add({"crewmatepod"});  // not counted without its component
    manager->RegisterLevelCrewmates("lv02", scene.get());
    EXPECT_EQ(manager->GetLevelCrewmateCount("lv02"), 1);
    // A second full pod joins a level that is already counted, so registering again keeps the
    // stored 1. After Reset the same scene is counted afresh and gives 2, still without the bare
    // pod.
    AddPod({0, 0, 0});
    manager->RegisterLevelCrewmates("lv02", scene.get());
    EXPECT_EQ(manager->GetLevelCrewmateCount("lv02"), 1);
    EXPECT_EQ(manager->GetLevelCrewmateCount("lvhub"), 0);
    manager->Reset();
    manager->RegisterLevelCrewmates("lv02", scene.get());
    EXPECT_EQ(manager->GetLevelCrewmateCount("lv02"), 2);
}

TEST_F(CrewmateManagerTest, RescuesCountOnceMoveTheShipCrewmateOnceAndReportProgress)
{
    // Set by hand because no level is registered here; it is the divisor of the reported progress.
    manager->crewmateTotal = 12;
    manager->AddRescued("lv02", 0);
    manager->AddRescued("lv02", 0);  // the same crewmate again
    manager->AddRescued("lvhub", 0);
    // The highest index a level accepts, as the valid range is 0 to 19.
    manager->AddRescued("lvhub", 19);
    // Four calls leave four events: the first rescue raises the ship move and 1/12, the repeat
    // raises nothing, and the two hub rescues raise 2/12 and 3/12 alone. The values are compared
    // exactly, hence the float divisions instead of rounded decimals.
    EXPECT_EQ(raised, (std::vector<Raised>{{"moveShipCrewmate", 0},
                                           {"crewmateProgress", 1.0f / 12.0f},
                                           {"crewmateProgress", 2.0f / 12.0f},
                                           {"crewmateProgress", 3.0f / 12.0f}}));
    EXPECT_EQ(manager->rescuedTotal, 3);
    EXPECT_EQ(manager->GetRescuedCount("lvhub"), 2u);
    EXPECT_EQ(manager->GetRescuedCount("lv09"), 0u);

    // Indices beyond a level's twenty are ignored.
    raised.clear();
    // 20 is the first index out of range and 65535 the largest the type can hold.
    for (const std::uint16_t index : {std::uint16_t{20}, std::uint16_t{999}, std::uint16_t{65535}})
    {
        manager->AddRescued("lv03", index);
    }
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(manager->rescuedTotal, 3);
    // A refused index must not even leave an empty entry for its level.
    EXPECT_FALSE(manager->rescuedMasks.contains("lv03"));

    // Past the game total the progress is not clamped; the next game starts at 0.
    manager->crewmateTotal = 2;
    // Writing the total does not recompute the progress, so the update is called directly: 3
    // rescued out of 2 gives 1.5.
    manager->UpdateProgress();
    EXPECT_FLOAT_EQ(manager->progress, 1.5f);
    manager->Reset();
    EXPECT_EQ(raised.back(), (Raised{"crewmateProgress", 0.0f}));
    EXPECT_EQ(manager->rescuedTotal, 0);
    EXPECT_EQ(manager->crewmateTotal, 0);
    EXPECT_FLOAT_EQ(manager->progress, 0.0f);
    EXPECT_TRUE(manager->rescuedMasks.empty());
    EXPECT_TRUE(manager->countedLevels.empty());
}

// With a total of 0 the ratio has no divisor, so progress must stay at 0 whether one crewmate is
// rescued or the cheat total is set. The event is still raised, carrying 0.
TEST_F(CrewmateManagerTest, AGameWithoutCrewmatesReportsNoProgress)
{
    manager->AddRescued("lv02", 3);
    EXPECT_FLOAT_EQ(manager->progress, 0.0f);
    EXPECT_EQ(raised.back(), (Raised{"crewmateProgress", 0.0f}));
    manager->rescuedTotal = CrewmateManager::CheatRescuedTotal;
    manager->UpdateProgress();
    EXPECT_FLOAT_EQ(manager->progress, 0.0f);
}

TEST_F(CrewmateManagerTest, TheSecondRescueInLv02ShowsTheHiddenPlatformAlsoOnLaterVisits)
{
    struct Case
    {
        const char* level;
        bool shown;
    };
    // Only the exact name lv02 has the platform rule. The upper-case entry shows that the
    // comparison respects case.
    for (const Case& c : {Case{"lv02", true}, Case{"lvhub", false}, Case{"LV02", false}})
    {
        // A new manager for each case, so that rescues and counts from the previous one cannot
        // carry over.
        manager = std::make_unique<CrewmateManager>();
        NewScene();
        Actor& platform = AddPlatform();
        Actor& second = AddPlatform();
        manager->RegisterLevelCrewmates(c.level, scene.get());
        manager->AddRescued(c.level, 0);
        EXPECT_FALSE(platform.IsActive()) << c.level << " after one rescue";
        manager->AddRescued(c.level, 1);
        EXPECT_EQ(platform.IsActive(), c.shown) << c.level << " after two rescues";
        EXPECT_FALSE(second.IsActive()) << c.level << ": only the first platform";

        // Leaving and entering again: the spawner hides the platform, the set-up shows it again.
        NewScene();
        Actor& again = AddPlatform();
        // No rescue is made on this visit. The two remembered from the first one are enough for
        // registration to activate the platform.
        manager->RegisterLevelCrewmates(c.level, scene.get());
        EXPECT_EQ(again.IsActive(), c.shown) << c.level << " on the next visit";
    }
    // No platform in the level: the second rescue has nothing to show.
    manager = std::make_unique<CrewmateManager>();
    NewScene();
    manager->AddRescued("lv02", 0);
    manager->AddRescued("lv02", 1);
    EXPECT_EQ(manager->GetRescuedCount("lv02"), 2u);
}

TEST_F(CrewmateManagerTest, OnReturnRescuedPodsAreBrokenAndTheirCrewmatesGone)
{
    // Plays one visit. Three pods and three crewmates give lists of equal length, so each pair
    // gets an index from 0 to 2 before the rescued state is applied.
    const auto build = [this]
    {
        NewScene();
        for (float x : {0.0f, 500.0f, 1000.0f})
        {
            AddPod({x, 0, 0});
        }
        for (int i = 0; i < 3; ++i)
        {
            AddCrewmate({0, 0, 0});
        }
        manager->RegisterLevelCrewmates("lv02", scene.get());
        manager->ApplyRescuedState("lv02", scene.get());
    };
    build();
    manager->AddRescued("lv02", 1);
    std::vector<const MeshComponent*> before;
    for (Actor* pod : scene->GetActorsWithTag("crewmatepod"))
    {
        before.push_back(pod->GetComponent<MeshComponent>());
    }
    // The spawn order is the same, so the pod at x = 500 gets index 1 again and matches the rescue
    // recorded before the scene was replaced.
    build();
    const std::vector<Actor*> pods = scene->GetActorsWithTag("crewmatepod");
    // The list also holds the deactivated crewmate, which keeps crewmates[i] in step with pods[i].
    const std::vector<Actor*> crewmates = scene->GetActorsWithTag("crewmate");
    for (std::size_t i = 0; i < pods.size(); ++i)
    {
        const bool rescued = i == 1;
        const auto& pod = *pods[i]->GetComponent<CrewmatePodComponent>();
        EXPECT_EQ(pod.opened, rescued) << i;
        EXPECT_EQ(pod.breakSoundPlayed, rescued) << i;
        EXPECT_EQ(crewmates[i]->IsActive(), !rescued) << i;
        const auto& components = pods[i]->GetComponents();
        // Still two components: the broken mesh replaces the old one instead of joining it.
        ASSERT_EQ(components.size(), 2u) << i;
        EXPECT_EQ(typeid(*components[1]), typeid(MeshComponent)) << i;
        // The broken pod's mesh component is a new one, appended and found through the cache.
        EXPECT_EQ(pods[i]->GetComponent<MeshComponent>(), components[1].get()) << i;
    }
    // A level never seen, or no scene, changes nothing.
    manager->ApplyRescuedState("lv05", scene.get());
    manager->ApplyRescuedState("lv02", nullptr);
}

TEST_F(CrewmateManagerTest, TheCheatsPanelButtonCountsEveryCrewmateAsRescued)
{
    const auto& cheats = DebugPanelRegistry::categories.at("Cheats");
    ASSERT_TRUE(cheats.contains("cheats"));
    const DebugPanelRegistry::DrawFunction draw = cheats.at("cheats");
    manager->rescuedTotal = 2;

    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no settings file in the working folder
    io.DisplaySize = ImVec2(640, 360);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Called for its side effect. It builds the font atlas, which ImGui needs before a frame can
    // start when no renderer backend does that work.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    ImVec2 centre;
    const auto frame = [&](ImVec2 mouse, bool down)
    {
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::Begin("Cheats");
        draw();
        // The item rectangle belongs to the last item drawn, so the button must be the last thing
        // the panel draws, and it has to be read before End.
        centre = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f,
                        (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f);
        ImGui::End();
        ImGui::Render();
    };
    // The first frame keeps the mouse outside the window and only finds the button's centre. The
    // next ones hover, press and release there, since ImGui reports a click from the change
    // between frames.
    frame(ImVec2(-100, -100), false);
    frame(centre, false);
    frame(centre, true);
    EXPECT_EQ(manager->rescuedTotal, 2) << "a button acts on release";
    frame(centre, false);
    ImGui::DestroyContext();
    EXPECT_EQ(manager->rescuedTotal, CrewmateManager::CheatRescuedTotal);
    EXPECT_TRUE(raised.empty()) << "the cheat raises nothing";
    // The cheat writes the total alone, so no single crewmate is marked as rescued.
    EXPECT_TRUE(manager->rescuedMasks.empty());

    // The panel goes with its manager.
    manager.reset();
    // Only the panel's entry is removed. The category itself stays, otherwise at() would throw.
    EXPECT_FALSE(DebugPanelRegistry::categories.at("Cheats").contains("cheats"));
}
}  // namespace
