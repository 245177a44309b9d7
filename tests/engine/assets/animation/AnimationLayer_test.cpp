/*
 * Drives an animation layer through small machines and clips written inline, and compares its
 * state, weight, pose, frame events and log with expected values. Text helpers build the machine
 * JSON, and a rig owns the objects a layer needs and condenses its state after an update into one
 * line. In most tests the order is the same: load the machine, shelve the clips, load the clip
 * set, then set triggers and update with a fixed time step. Setting up a layer writes into the
 * clips themselves, so clips shared between layers carry settings from one to the next. Two tests
 * leave the update loop aside, one for the clip set parser and one for the blending of two poses.
 */
#include "engine/assets/animation/AnimationLayer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "AnimationTestSupport.h"
#include "engine/assets/animation/AnimatorParameters.h"
#include "engine/assets/animation/ClipSetFile.h"
#include "engine/assets/animation/StateMachineLibrary.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/EngineEvents.h"
#include "engine/world/Actor.h"
#include "tests/support/EstimateBounds.h"

namespace
{
using namespace AnimationTest;
using Kiv::StateMachine;
using Kiv::StateMachineLibrary;

// A state of an animation machine whose transitions each fire on a trigger: {destination, trigger, blend}.
struct Edge
{
    // Name of the state to go to; it is pasted into the JSON unescaped, as are the other texts, so
    // it must not hold quotes or backslashes.
    const char* destination;
    const char* trigger;
    const char* blend;  // as written in the file ("0.25"), or null for none
};

// Builds the JSON of one state. An edge {"Run", "Go", "0.25"} becomes a transition to Run with
// "BlendTime": 0.25 and one condition on Go.
std::string StateText(const std::string& name, const std::vector<Edge>& edges)
{
    std::string transitions;
    for (const Edge& edge : edges)
    {
        // A null blend leaves the "BlendTime" key out altogether, which is a different input from
        // a blend of "0.0". The doubled braces are fmt's escape for single ones in the JSON.
        transitions += fmt::format(
            R"({}{{"DestinationName": "{}", {}"Conditions": [{{"TypeID": 0, "Name": "{}", "Value": false}}]}})",
            transitions.empty() ? "" : ", ", edge.destination,
            edge.blend ? fmt::format(R"("BlendTime": {}, )", edge.blend) : "", edge.trigger);
    }
    if (transitions.empty())  // a state must have a transition to be kept
    {
        // The placeholder gives the state its required transition. No test defines a state
        // "Nowhere" or sets a parameter "x", so a state without edges stays where it is.
        transitions =
            R"({"DestinationName": "Nowhere", "Conditions": [{"TypeID": 4, "Name": "x", "Value": 0}]})";
    }
    return fmt::format(R"({{"Name": "{}", "Transitions": [{}]}})", name, transitions);
}

// Builds a machine whose states keep the order of the list. The order matters: a layer enters the
// first state on its first update, and tests index States by position.
std::string MachineText(const std::string& name,
                        const std::vector<std::pair<std::string, std::vector<Edge>>>& states)
{
    std::string list;
    for (const auto& [state, edges] : states)
    {
        list += (list.empty() ? "" : ", ") + StateText(state, edges);
    }
    return fmt::format(R"({{"Name": "{}", "TypeID": 1, "States": [{}]}})", name, list);
}

// One layer on the test skeleton with its machine and clips.
struct LayerRig
{
    // Loads the machine; the test then shelves its clips and loads the clip set.
    explicit LayerRig(const std::string& machineText)
    {
        machine = std::make_shared<StateMachine>();
        // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failed load
        // is recorded and the test runs on. The last argument is false here; tests whose states
        // have no transitions load them themselves and pass true.
        EXPECT_TRUE(library.LoadText(machineText, machine, false)) << machineText;
    }
    // Leaves the machine null, for tests that load it in another way or need only the skeleton.
    LayerRig() = default;

    // Parses the clip set and hands it to the layer together with the shelf's lookup. The joint is
    // the root of the part of the skeleton the layer animates; the default 0 covers the whole of
    // it.
    void Load(const std::string& clipSetText, std::int32_t joint = 0)
    {
        std::vector<ClipSetEntry> entries;
        EXPECT_TRUE(ParseClipSet(clipSetText, entries)) << clipSetText;
        layer.LoadAnimations(machine, entries, "clips.json", "Base", joint, shelf.Lookup());
    }

    // "current next weight pose" after the last update: the pose is a player's ("Idle"), the blend of the
    // two ("blend 0.40", the factor read back from the joint's x), or "none".
    std::string Describe() const
    {
        const auto name = [](const Kiv::SMState* state)
        { return state ? std::string(state->GetName()) : "-"; };
        std::string pose = "none";
        if (const AnimationLayer::Pose* p = layer.GetPose())
        {
            // The pose is recognised by address: outside a blend the layer returns a pointer to a
            // player's own pose, not to a copy. A clip of another name would not be found here and
            // would be taken for a blend.
            for (const char* clipName : {"Idle", "Run", "Attack"})
            {
                const AnimationPlayer* player = layer.FindPlayer(clipName);
                if (player != nullptr && p == &player->GetPose())
                {
                    pose = clipName;
                }
            }
            // Only a blend of two players reaches this point, so a current and a next player must
            // exist. Element 12 is the x of the translation of joint 2, and the factor is solved
            // from it: with 100 in the current clip, 200 in the next and 140 in the result it is
            // (140 - 100) / (200 - 100) = 0.40. The two clips must therefore differ in that x.
            if (pose == "none")
            {
                const float from = layer.GetCurrentPlayer()->GetPose()[2][12];
                const float to = layer.FindPlayer(layer.GetNextState()->GetName())->GetPose()[2][12];
                pose = fmt::format("blend {:.2f}", ((*p)[2][12] - from) / (to - from));
            }
        }
        return fmt::format("{} {} {:.2f} {}", name(layer.GetCurrentState()), name(layer.GetNextState()),
                           layer.GetWeight(), pose);
    }

    Skeleton skeleton = MakeSkeleton();
    Actor actor;
    // Supplies clips by name in place of imported files and records each request, so a test can
    // see what the layer asked for.
    ClipShelf shelf;
    StateMachineLibrary library;
    std::shared_ptr<StateMachine> machine;
    AnimatorParameters parameters;
    // Declared after the actor and the skeleton because it is built from them; members are
    // initialised in this order and destroyed in reverse.
    AnimationLayer layer{&actor, skeleton};
};

const char* const IdleRunClips =
    R"({"Animations": [{"Name": "Idle", "Path": "Idle.fbx", "IsLooping": true},
                       {"Name": "Run", "Path": "Run.fbx", "IsLooping": true}]})";

// Runs each machine in steps of 0.1 and compares the whole state of the layer after every update,
// so a change in the order of work inside an update shows as a shifted line.
TEST(AnimationLayerTest, Timelines)
{
    struct Step
    {
        const char* trigger;  // set before the update, or null
        // The text Describe must give after the update: current state, next state or "-", weight,
        // pose.
        const char* expected;
    };
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::vector<Edge>>> states;
        std::vector<Step> steps;
    };
    // The update that fires a transition shows the start of the fade, and time counts from the
    // next one. With a blend of 0.25 the factor goes 0.00, 0.1 / 0.25 = 0.40, 0.80, and the third
    // step passes the end. Fading into NONE lowers the weight instead, 1.00, 0.60, 0.20, while the
    // old pose stays. Out of NONE there is no pose until the fade ends: 0.15 is not reached after
    // 0.1 but is after 0.2.
    const Case cases[] = {
        {"enter on the first update; the cross-fade ends before the players advance",
         {{"Idle", {{"Run", "Go", "0.25"}}}, {"Run", {{"Idle", "Back", "0.0"}}}},
         {{nullptr, "Idle - 1.00 Idle"},
          {"Go", "Idle Run 1.00 blend 0.00"},
          {nullptr, "Idle Run 1.00 blend 0.40"},
          {nullptr, "Idle Run 1.00 blend 0.80"},
          {nullptr, "Run - 1.00 Run"},
          // A zero blend time shows the new clip at once and ends in the next update.
          {"Back", "Run Idle 1.00 blend 1.00"},
          {nullptr, "Idle - 1.00 Idle"}}},
        {"fading into and out of NONE",
         {{"Idle", {{"NONE", "Stop", "0.25"}}}, {"NONE", {{"Idle", "Go", "0.15"}}}},
         {{nullptr, "Idle - 1.00 Idle"},
          {"Stop", "Idle NONE 1.00 Idle"},
          {nullptr, "Idle NONE 0.60 Idle"},
          {nullptr, "Idle NONE 0.20 Idle"},
          {nullptr, "NONE - 1.00 none"},
          {"Go", "NONE Idle 1.00 none"},
          {nullptr, "NONE Idle 1.00 none"},
          {nullptr, "Idle - 1.00 Idle"}}},
        {"a zero fade into NONE drops the weight at once",
         {{"Idle", {{"NONE", "Stop", "0.0"}}}, {"NONE", {{"Idle", "Go", "0.0"}}}},
         {{"Stop", "Idle NONE 0.00 Idle"}, {nullptr, "NONE - 1.00 none"}}},
        {"a layer whose first state is NONE has no pose until it leaves it",
         {{"NONE", {{"Run", "Go", "0.1"}}}, {"Run", {}}},
         {{nullptr, "NONE - 1.00 none"}, {"Go", "NONE Run 1.00 none"}, {nullptr, "Run - 1.00 Run"}}},
        {"a transition without a blend time cuts",
         {{"Idle", {{"Run", "Go", nullptr}}}, {"Run", {}}},
         {{"Go", "Idle Run 1.00 blend 1.00"}, {nullptr, "Run - 1.00 Run"}}},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own rig, since triggers, machine state and player times would
        // otherwise carry over.
        LayerRig rig(MachineText("M", c.states));
        rig.shelf.Put("Idle", MakeClip(100.0f, 20, 10.0f, true));
        rig.shelf.Put("Run", MakeClip(200.0f, 20, 10.0f, true));
        rig.Load(IdleRunClips);
        // Loading alone selects nothing; the first state is entered by the first update.
        EXPECT_EQ(rig.layer.GetPose(), nullptr) << c.what;
        EXPECT_EQ(rig.layer.GetCurrentPlayer(), nullptr) << c.what;
        for (std::size_t i = 0; i < c.steps.size(); ++i)
        {
            if (c.steps[i].trigger != nullptr)
            {
                rig.parameters.SetBool(c.steps[i].trigger, true);
            }
            rig.layer.Update(0.1f, rig.parameters);
            EXPECT_EQ(rig.Describe(), c.steps[i].expected) << c.what << ", update " << i + 1;
        }
    }
}

// Checks the clocks of both players after a complete cross-fade, which the pose texts of the
// timelines do not show.
TEST(AnimationLayerTest, PlayersAdvanceAndRewindAroundACrossFade)
{
    LayerRig rig(MachineText("M", {{"Idle", {{"Run", "Go", "0.25"}}}, {"Run", {{"Idle", "Back", "0.25"}}}}));
    rig.shelf.Put("Idle", MakeClip(100.0f, 20, 10.0f, true));
    rig.shelf.Put("Run", MakeClip(200.0f, 20, 10.0f, true));
    rig.Load(IdleRunClips);
    AnimationPlayer* idle = rig.layer.FindPlayer("Idle");
    AnimationPlayer* run = rig.layer.FindPlayer("Run");
    ASSERT_TRUE(idle && run);

    rig.layer.Update(0.1f, rig.parameters);
    EXPECT_EQ(rig.layer.GetCurrentPlayer(), idle);
    rig.parameters.SetBool("Go", true);
    // The first of these updates fires Go and already advances Run by 0.1, the next two blend, and
    // the fourth ends the fade: 4 * 0.1 = 0.4.
    for (int i = 0; i < 4; ++i)
    {
        rig.layer.Update(0.1f, rig.parameters);
    }
    // Run played through the cross-fade (three updates) and the update that ended it; Idle was rewound.
    EXPECT_EQ(rig.layer.GetCurrentPlayer(), run);
    // The time is a sum of float steps, so it is compared with a tolerance; the rewound player
    // below is set back to exactly zero.
    EXPECT_NEAR(run->GetElapsed(), 0.4f, 1e-5f);
    EXPECT_EQ(idle->GetElapsed(), 0.0f);
    // Firing the transition consumed the trigger. If it stayed set, a later visit to Idle would
    // leave at once.
    EXPECT_FALSE(rig.parameters.GetBool("Go"));
    EXPECT_TRUE(rig.machine->States[1]->IsEntered);
}

// The trigger is set before the first update, so the update on which the blend begins tells how
// long the clip held its state.
TEST(AnimationLayerTest, CancelWindowHoldsTransitions)
{
    struct Case
    {
        const char* what;
        bool looping;
        const char* threshold;  // the entry's "CancelThresholdFrame", or null
        // Counted from 1; an unheld transition fires in the same update that enters the first
        // state.
        int firesOnUpdate;
    };
    const Case cases[] = {
        {"a non-looping clip holds its state until its cancel frame", false, "10", 10},
        {"without a cancel frame nothing holds", false, nullptr, 1},
        {"a looping clip is never held", true, "10", 1},
    };
    for (const Case& c : cases)
    {
        LayerRig rig(MachineText("M", {{"Attack", {{"Idle", "Go", "0.0"}}}, {"Idle", {}}}));
        // 31 frames at 30 per second and a step of 1/30 move the clip one frame per update, so
        // update numbers can be read against the cancel frame: with 10, updates 1 to 9 hold and
        // update 10 fires.
        rig.shelf.Put("Attack", MakeClip(300.0f, 31, 30.0f, false));
        rig.shelf.Put("Idle", MakeClip(100.0f, 20, 10.0f, true));
        rig.Load(fmt::format(R"({{"Animations": [{{"Name": "Attack", "Path": "A.fbx", "IsLooping": {}{}}},
                                                 {{"Name": "Idle", "Path": "I.fbx"}}]}})",
                             c.looping ? "true" : "false",
                             c.threshold ? fmt::format(R"(, "CancelThresholdFrame": {})", c.threshold) : ""));
        rig.parameters.SetBool("Go", true);
        int fired = 0;
        for (int update = 1; update <= 20 && fired == 0; ++update)
        {
            rig.layer.Update(1.0f / 30.0f, rig.parameters);
            // Even a blend time of zero lasts until the next update, so IsBlending is true right
            // after the transition fires and the loop cannot miss it.
            if (rig.layer.IsBlending())
            {
                fired = update;
            }
            else
            {
                // A held transition must leave its trigger set, or the request would be lost
                // before the window opens.
                EXPECT_TRUE(rig.parameters.GetBool("Go")) << c.what << ", update " << update;
            }
        }
        EXPECT_EQ(fired, c.firesOnUpdate) << c.what;
    }
}

TEST(AnimationLayerTest, BothClipsRaiseFrameEventsDuringACrossFade)
{
    // A blend of 1.0 outlasts the three updates, so both clips are still playing when their events
    // fall due.
    LayerRig rig(MachineText("M", {{"Idle", {{"Run", "Go", "1.0"}}}, {"Run", {}}}));
    rig.shelf.Put("Idle", MakeClip(100.0f, 20, 10.0f, true));
    rig.shelf.Put("Run", MakeClip(200.0f, 20, 10.0f, true));
    rig.Load(R"({"Animations": [
        {"Name": "Idle", "Path": "I.fbx", "FrameEvents": [{"Name": "IdleStep", "FrameIndex": 2}]},
        {"Name": "Run", "Path": "R.fbx", "FrameEvents": [{"Name": "RunStep", "FrameIndex": 1}]}]})");
    std::vector<std::string> raised;
    // The listener captures the local rig and list by reference, so it must not outlive this test.
    auto listener = Kiv::Event::Subscribe<Kiv::Event::AnimationEvent>(
        [&](const Kiv::Event::AnimationEvent& event)
        {
            EXPECT_EQ(event.actor, &rig.actor);
            raised.push_back(event.eventName);
        });
    // An event is raised by the update that starts on its frame, not by the one that arrives
    // there. Idle reaches frame 2 and Run frame 1 in the second update, so both events come in the
    // third.
    rig.layer.Update(0.1f, rig.parameters);  // Idle: frame 0 to 1
    rig.parameters.SetBool("Go", true);
    rig.layer.Update(0.1f, rig.parameters);  // Idle: frame 1 to 2; fires; Run: frame 0 to 1
    EXPECT_TRUE(raised.empty());
    rig.layer.Update(0.1f, rig.parameters);  // both stand on their event frames
    // The order is part of the check: the current clip's event comes before that of the clip being
    // faded in.
    EXPECT_EQ(raised, (std::vector<std::string>{"IdleStep", "RunStep"}));
    // The checks above are EXPECTs, which do not return; a failing ASSERT would skip this line and
    // leave a listener with dangling references.
    Kiv::Event::Unsubscribe<Kiv::Event::AnimationEvent>(listener.get());
}

// A layer that cannot be set up must still accept updates and simply give no state, pose or
// player.
TEST(AnimationLayerTest, LayersWithoutStatesOrClipsStayStill)
{
    struct Case
    {
        const char* what;
        const char* machineText;  // loaded states only; null for an empty machine
        const char* clipSet;
        const char* logged;  // a part of the log line, or null for none
    };
    // One state without a clip is enough to stop the whole layer, even though Idle has one. In the
    // last case the entries fail in different ways: no path, a clip the shelf does not hold, no
    // name, and not an object at all.
    const Case cases[] = {
        {"a machine without states (a failed load)", nullptr, IdleRunClips, nullptr},
        {"a states-only machine without states", R"({"Name": "E", "TypeID": 1, "States": []})", IdleRunClips,
         nullptr},
        {"a state without a clip",
         R"({"Name": "S", "TypeID": 1, "States": [{"Name": "Idle"}, {"Name": "Jump"}]})", IdleRunClips,
         "state \"Jump\" of \"S\" has no clip"},
        {"a clip set whose entries all fail", R"({"Name": "T", "TypeID": 1, "States": [{"Name": "Idle"}]})",
         R"({"Animations": [{"Name": "Idle"}, {"Name": "Missing", "Path": "M.fbx"}, {"Path": "X.fbx"}, 3]})",
         "gave no clip"},
    };
    for (const Case& c : cases)
    {
        // Must exist before the load, since the messages looked for are written while the clips
        // are being set up.
        LogCapture log;
        LayerRig rig;
        rig.machine = std::make_shared<StateMachine>();
        if (c.machineText != nullptr)
        {
            ASSERT_TRUE(rig.library.LoadText(c.machineText, rig.machine, true)) << c.what;
        }
        // Both clips are shelved in every case, so what fails is the machine or the clip set and
        // not the shelf.
        rig.shelf.Put("Idle", MakeClip(100.0f, 20, 10.0f, true));
        rig.shelf.Put("Run", MakeClip(200.0f, 20, 10.0f, true));
        rig.Load(c.clipSet);
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_NO_THROW(rig.layer.Update(0.1f, rig.parameters)) << c.what;
        }
        EXPECT_EQ(rig.layer.GetCurrentState(), nullptr) << c.what;
        EXPECT_EQ(rig.layer.GetPose(), nullptr) << c.what;
        EXPECT_EQ(rig.layer.GetCurrentPlayer(), nullptr) << c.what;
        if (c.logged != nullptr)
        {
            EXPECT_NE(log.Text().find(c.logged), std::string::npos) << c.what << ": " << log.Text();
        }
    }
}

// Turns each parsed entry into one line of text, so that fields which were refused can be told
// from fields which were read.
TEST(AnimationLayerTest, ClipSetFileTable)
{
    // Each entry as "Name Path [overrides] loop= cancel= start= events=" (fields absent from the file: -).
    const auto describe = [](const ClipSetEntry& e)
    {
        // Shows an empty optional as "-", which keeps an absent "IsLooping" apart from one that is
        // false.
        const auto opt = [](const auto& value)
        { return value ? fmt::format("{}", *value) : std::string("-"); };
        std::string text = e.Name + " " + e.Path;
        if (e.HasOverrides)
        {
            const AnimationOverrides& o = e.Overrides;
            text +=
                fmt::format(" [{} {} {}]", o.HasAnimationSpeed ? fmt::format("{}", o.AnimationSpeed) : "-",
                            o.HasStartingFrame ? fmt::format("{}", o.StartingFrame) : "-",
                            o.HasEndingFrame ? fmt::format("{}", o.EndingFrame) : "-");
        }
        text += " loop=" + opt(e.IsLooping) + " cancel=" + opt(e.CancelThresholdFrame) +
                " start=" + opt(e.LoopStartFrame) + " events=";
        // An absent event list gives "events=-" and an empty one "events=". The difference counts
        // later, because an empty list clears the clip's events and an absent one leaves them.
        if (!e.FrameEvents)
        {
            return text + "-";
        }
        for (const FrameEvent& event : *e.FrameEvents)
        {
            text += fmt::format("{}@{},", event.Name, event.FrameIndex);
        }
        return text;
    };
    struct Case
    {
        const char* text;
        std::vector<std::string> expected;  // empty with ok false: no clip set
        bool ok = true;
    };
    // Types are read strictly, and a bad field is dropped without losing its entry. A speed of 2.0
    // is taken but the integer 2 is not, and a frame index of 1.0 or -1 is refused. Event frame 99
    // is kept, as the parser does not know the clip's length. In D only the negative speed goes;
    // in E no override is left, so the entry counts as having none. An entry without a usable name
    // or path is dropped whole.
    const Case cases[] = {
        {R"({"Animations": [{"Name": "Run", "Path": "R.fbx", "IsLooping": true, "CancelThresholdFrame": 4,
             "LoopStartFrame": 2, "FrameEvents": [{"Name": "Step", "FrameIndex": 0}, {"FrameIndex": 1},
             {"Name": "Neg", "FrameIndex": -1}, {"Name": "Frac", "FrameIndex": 1.0}, {"Name": "Late", "FrameIndex": 99}]}]})",
         {"Run R.fbx loop=true cancel=4 start=2 events=Step@0,Late@99,"}},
        {R"({"Animations": [{"Name": "A", "Path": "a", "Overrides": {"AnimationSpeed": 2}},
             {"Name": "B", "Path": "b", "Overrides": {"AnimationSpeed": 2.0}},
             {"Name": "C", "Path": "c", "Overrides": [{"AnimationSpeed": 2.0}]},
             {"Name": "D", "Path": "d", "Overrides": {"AnimationSpeed": -1.5, "StartingFrame": 3, "EndingFrame": 9}},
             {"Name": "E", "Path": "e", "Overrides": {"AnimationSpeed": 0.0, "StartingFrame": -3, "EndingFrame": "9"}}]})",
         {"A a loop=- cancel=- start=- events=-", "B b [2 - -] loop=- cancel=- start=- events=-",
          "C c loop=- cancel=- start=- events=-", "D d [- 3 9] loop=- cancel=- start=- events=-",
          "E e loop=- cancel=- start=- events=-"}},
        {R"({"Animations": [{"Name": "A", "Path": "a", "IsLooping": "true", "CancelThresholdFrame": -1,
             "LoopStartFrame": 1.0, "FrameEvents": {}}, {"Name": "B", "Path": "b", "FrameEvents": []}]})",
         {"A a loop=- cancel=- start=- events=-", "B b loop=- cancel=- start=- events="}},
        {R"({"Animations": [{"Name": "A"}, {"Name": "B", "Path": ""}, {"Name": 3, "Path": "c"}, {"Path": "d"},
             {"Name": "E", "Path": 5}, "x", {"Name": "F", "Path": "f"}]})",
         {"F f loop=- cancel=- start=- events=-"}},
        {R"({"Animations": []})", {}, false},
        {R"({"Animations": {}})", {}, false},
        {R"({"Clips": [{"Name": "F", "Path": "f"}]})", {}, false},
        {R"({"Animations": [)", {}, false},
    };
    for (const Case& c : cases)
    {
        std::vector<ClipSetEntry> entries;
        EXPECT_EQ(ParseClipSet(c.text, entries), c.ok) << c.text;
        std::vector<std::string> described;
        for (const ClipSetEntry& entry : entries)
        {
            described.push_back(describe(entry));
        }
        EXPECT_EQ(described, c.expected) << c.text;
    }
}

// The test keeps pointers to the shelved clips and looks at them after the load, which shows that
// settings are written into the shared clip and not into a copy.
TEST(AnimationLayerTest, EntriesWriteTheirSettingsIntoSharedClips)
{
    LayerRig rig(MachineText("M", {{"Idle", {{"Run", "Go", "0.1"}}}, {"Run", {}}}));
    auto idle = MakeClip(100.0f, 20, 10.0f, false);
    // An event already in the clip, to show that a given list replaces the old one instead of
    // adding to it.
    idle->FrameEvents = {{3, "Old"}};
    auto run = MakeClip(200.0f, 20, 10.0f, false);
    rig.shelf.Put("Idle", idle);
    rig.shelf.Put("Run", run);
    rig.shelf.Put("Spare", MakeClip(300.0f, 20, 10.0f, false));
    // The clips have 20 frames, 0 to 19, so frame 19 is accepted and frame 20 refused, both for
    // the loop start and for events. Spare is requested although no state has that name, and
    // plain, because its integer speed was not taken as an override.
    rig.Load(R"({"Animations": [
        {"Name": "Idle", "Path": "I.fbx", "IsLooping": true, "LoopStartFrame": 20,
         "FrameEvents": [{"Name": "Last", "FrameIndex": 19}, {"Name": "Beyond", "FrameIndex": 20}]},
        {"Name": "Idle", "Path": "Other.fbx", "IsLooping": false},
        {"Name": "Run", "Path": "R.fbx", "Overrides": {"AnimationSpeed": 2.0}, "CancelThresholdFrame": 6,
         "LoopStartFrame": 19, "FrameEvents": [{"Name": "Step", "FrameIndex": 0}]},
        {"Name": "Spare", "Path": "S.fbx", "Overrides": {"AnimationSpeed": 2}}]})");
    // The first entry of a name wins; overrides are asked for only when one was taken.
    EXPECT_EQ(rig.shelf.requests, (std::vector<std::string>{"Idle|plain", "Run|overrides", "Spare|plain"}));
    EXPECT_TRUE(idle->IsLooping);
    EXPECT_FALSE(idle->HasLoopStartFrame);  // frame 20 lies outside the clip
    ASSERT_EQ(idle->FrameEvents.size(), 1u);
    EXPECT_EQ(idle->FrameEvents[0].Name, "Last");
    EXPECT_EQ(idle->Name, "Idle");
    EXPECT_TRUE(run->HasCancelThresholdFrame);
    EXPECT_EQ(run->CancelThresholdFrame, 6u);
    EXPECT_TRUE(run->HasLoopStartFrame);
    EXPECT_EQ(run->LoopStartFrame, 19u);
    EXPECT_FALSE(run->IsLooping);  // not given: the clip keeps its setting
    // The player holds the very clip from the shelf, so later changes to it reach this layer too.
    EXPECT_EQ(rig.layer.FindPlayer("Idle")->GetAnimation(), idle);

    // Another layer using the same clip without "IsLooping" leaves it looping; an empty event list clears.
    LayerRig other(MachineText("N", {{"Idle", {{"Idle", "Go", "0.1"}}}}));
    // Passes on the clip as the first layer left it: looping, and with the event "Last".
    other.shelf.Put("Idle", idle);
    other.Load(R"({"Animations": [{"Name": "Idle", "Path": "I.fbx", "FrameEvents": []}]})");
    EXPECT_TRUE(idle->IsLooping);
    EXPECT_TRUE(idle->FrameEvents.empty());
}

TEST(AnimationLayerTest, ClipsMustHoldEveryJointBelowTheLayer)
{
    auto withoutLeg = MakeClip(100.0f, 4, 10.0f, true);
    // The joint is taken out of a single frame, as one incomplete frame is enough to refuse the
    // clip.
    withoutLeg->Frames[2].erase("Leg");
    auto withoutHead = MakeClip(200.0f, 4, 10.0f, true);
    withoutHead->Frames[3].erase("Head");
    const std::string machine = R"({"Name": "S", "TypeID": 1, "States": [{"Name": "A"}, {"Name": "B"}]})";
    const std::string clips = R"({"Animations": [{"Name": "A", "Path": "a"}, {"Name": "B", "Path": "b"}]})";

    struct Case
    {
        std::int32_t joint;
        const char* logged;  // why A's clip is not kept either
    };
    // On the spine (joint 2) the leg is not needed, so A's clip is taken but state B lacks one; from the
    // root every joint is needed and A's clip is refused too.
    for (const Case c : {Case{2, "state \"B\""}, Case{0, "clip \"A\""}})
    {
        LogCapture log;
        LayerRig rig;
        rig.machine = std::make_shared<StateMachine>();
        ASSERT_TRUE(rig.library.LoadText(machine, rig.machine, true));
        rig.shelf.Put("A", withoutLeg);
        rig.shelf.Put("B", withoutHead);
        std::vector<ClipSetEntry> entries;
        ASSERT_TRUE(ParseClipSet(clips, entries));
        rig.layer.LoadAnimations(rig.machine, entries, "clips.json", "Upper", c.joint, rig.shelf.Lookup());
        // B lacks a joint, so state B has no clip and the layer keeps none.
        EXPECT_EQ(rig.layer.FindPlayer("A"), nullptr) << c.joint;
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find("lacks the joint \"Head\""), std::string::npos) << log.Text();
        EXPECT_NO_THROW(rig.layer.Update(0.1f, rig.parameters));
    }
}

// Calls the blend directly with poses made by hand, so it needs only the skeleton and no machine
// or clips.
TEST(AnimationLayerTest, BlendPosesCoversTheJointAndItsDescendants)
{
    using CommonUtilities::Matrix4x4;
    LayerRig rig;
    AnimationLayer::Pose from{}, to{};
    // The y of each joint is its own index in both poses, so a blend that mixed up joints would
    // show in y. Halfway, x is (0 + 10) / 2 = 5 and z is (2 + 0) / 2 = 1.
    for (std::size_t j = 0; j < 6; ++j)
    {
        from[j] = Translation(0.0f, static_cast<float>(j), 2.0f);
        to[j] = Translation(10.0f, static_cast<float>(j), 0.0f);
    }
    // A quarter turn about y on the head (applied before its translation): halfway is an eighth of a turn.
    const float quarter = std::acos(-1.0f) / 2.0f;
    // Tells a blend of rotations from a plain average of matrix elements: halfway through a
    // quarter turn the cosine is about 0.707, while averaging 1 and 0 would give 0.5 and shorten
    // the axes.
    to[3] = Matrix4x4<float>::CreateRotationAroundY(quarter) * to[3];
    rig.layer.BlendPoses(2, from, to, 0.5f);

    const AnimationLayer::Pose& blended = rig.layer.GetBlendedPose();
    const Matrix4x4<float> expected[] = {
        Matrix4x4<float>(),  // joints outside the spine's subtree are not written
        Matrix4x4<float>(),
        Translation(5.0f, 2.0f, 1.0f),
        Matrix4x4<float>::CreateRotationAroundY(quarter / 2.0f) * Translation(5.0f, 3.0f, 1.0f),
        Translation(5.0f, 4.0f, 1.0f),
        Matrix4x4<float>(),
    };
    // The spine's subtree is taken apart and put back together once (its unit axes within what the
    // estimate's bound allows, the expected eighth turn rounded once more); its translations are only
    // interpolated, halfway between small integers, exactly. The rest stays as it was.
    const float axisTolerance =
        EstimateBounds::RecomposedAxisTolerance(1.0f, 1) + 4.0f * EstimateBounds::kRounding;
    // Elements 12 to 15 hold the translation row and are compared with a tolerance of zero, as are
    // the joints outside the subtree, which must still be the identity. Only the axes of joints 2
    // to 4 get the tolerance.
    for (std::size_t j = 0; j < 6; ++j)
    {
        const bool written = j >= 2 && j <= 4;
        for (std::size_t i = 0; i < 16; ++i)
        {
            EXPECT_NEAR(blended[j][i], expected[j][i], written && i < 12 ? axisTolerance : 0.0f)
                << "joint " << j << ", element " << i;
        }
    }
    // The skeleton has joints 0 to 5, so 6 is the first index outside it.
    EXPECT_THROW(rig.layer.BlendPoses(6, from, to, 0.5f), std::out_of_range);
}
}  // namespace
