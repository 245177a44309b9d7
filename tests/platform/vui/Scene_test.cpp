// Scenes: pointer rules over the topmost node, property-change rules with conditions, delays, timelines
// with keys and timed actions, data bindings, and change callbacks called after the advance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "VuiTestFiles.h"

namespace
{
using Kiv::Vui::PropertyInstance;

const std::string SceneFile = VuiTest::OneArtboard(
    R"({"name": "Main", "properties": [
        {"name": "page", "kind": "enum", "enum": "Page", "value": "menu"},
        {"name": "count", "kind": "number", "value": 2},
        {"name": "paused", "kind": "boolean"},
        {"name": "hover", "kind": "number"},
        {"name": "label", "kind": "string", "value": ""},
        {"name": "tint", "kind": "color", "value": "#102030"},
        {"name": "go", "kind": "trigger"},
        {"name": "ping", "kind": "boolean"},
        {"name": "pong", "kind": "boolean"}]})",
    R"("nodes": [
        {"type": "rect", "name": "back", "width": 100, "height": 50},
        {"type": "group", "name": "button", "x": 10, "y": 10, "children": [
            {"type": "rect", "name": "face", "width": 30, "height": 10},
            {"type": "text", "name": "caption", "text": "?", "hitTest": false}]},
        {"type": "rect", "name": "cover", "x": 60, "width": 40, "height": 50, "visible": false},
        {"type": "rect", "name": "veil", "x": 0, "y": 5, "width": 50, "height": 20, "opacity": 0},
        {"type": "ellipse", "name": "cursor", "width": 2, "height": 2, "followPointer": true, "hitTest": false}],
      "bindings": [
        {"node": "cover", "attribute": "visible", "property": "paused"},
        {"node": "veil", "attribute": "visible", "property": "page", "equals": "menu", "invert": true},
        {"node": "caption", "attribute": "text", "property": "count", "prefix": "n=", "decimals": 1},
        {"node": "face", "attribute": "fill", "property": "tint"},
        {"node": "back", "attribute": "y", "property": "hover", "scale": 10, "offset": 1}],
      "timelines": [
        {"name": "blink", "duration": 1, "tracks": [
            {"node": "face", "attribute": "opacity", "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]},
            {"node": "face", "attribute": "width", "keys": [{"time": 0.5, "value": 30}, {"time": 1, "value": 40, "ease": "hold"}]}],
         "events": [{"time": 0, "actions": [{"set": "label", "value": "start"}]},
                    {"time": 1, "actions": [{"set": "label", "value": "end"}]}]}],
      "rules": [
        {"on": {"pointerEnter": "button"}, "do": [{"set": "hover", "value": 1}]},
        {"on": {"pointerExit": "button"}, "do": [{"set": "hover", "value": 0}]},
        {"on": {"pointerDown": "button"}, "do": [{"fire": "go"}]},
        {"on": {"pointerUp": "face"}, "do": [{"toggle": "paused"}]},
        {"on": {"trigger": "go"}, "if": [{"property": "page", "equals": "menu"}], "do": [{"set": "page", "value": "game"}]},
        {"on": {"change": "page"}, "if": [{"property": "page", "equals": 1}], "do": [{"play": "blink"}]},
        {"on": {"after": 1.5}, "do": [{"set": "count", "value": 7}]},
        {"on": {"change": "ping"}, "do": [{"toggle": "pong"}]},
        {"on": {"change": "pong"}, "do": [{"toggle": "ping"}]}])",
    R"("enums": [{"name": "Page", "values": ["menu", "game", "pause"]}], )");

class SceneTest : public ::testing::Test
{
protected:
    VuiTest::Running running{VuiTest::Import(SceneFile)};
    PropertyInstance& P(const std::string& path) { return running.Property(path); }
    const Kiv::Vui::NodeAttributes& N(const std::string& name) { return running.Node(name); }
    void Advance(float seconds) { running.scene->AdvanceAndApply(seconds); }
};

TEST_F(SceneTest, PointerEventsRunTheRulesOfTheTopmostNodeAndItsAncestorsAtTheNextAdvance)
{
    running.scene->PointerMove(15.0f, 15.0f);  // over the button's face
    EXPECT_EQ(P("hover").GetNumber(), 0.0f);   // taken at the advance, not before
    Advance(0.0f);
    EXPECT_EQ(P("hover").GetNumber(), 1.0f);  // entering the face enters its group
    // The pointer-following cursor sits under the pointer but takes no events (nor does the caption).
    EXPECT_EQ(N("cursor").x, 15.0f);
    EXPECT_EQ(N("cursor").y, 15.0f);

    running.scene->PointerDown(15.0f, 15.0f);
    running.scene->PointerUp(15.0f, 15.0f);
    Advance(0.0f);
    EXPECT_EQ(P("go").GetTriggerCount(), 1u);        // down on the face reaches the group's rule
    EXPECT_TRUE(P("paused").GetBool());              // up on the face itself
    EXPECT_EQ(P("page").GetEnumIndex(), 1u);         // "go" changed the page from the menu
    EXPECT_TRUE(running.scene->IsPlaying("blink"));  // and the page change played the timeline
    EXPECT_TRUE(N("veil").visible);                  // off the menu the veil is shown

    // The veil is fully transparent but shown: it lies over the face and takes the pointer instead.
    running.scene->PointerUp(15.0f, 15.0f);
    Advance(0.0f);
    EXPECT_TRUE(P("paused").GetBool());
    EXPECT_EQ(P("hover").GetNumber(), 0.0f);  // the pointer left the button for the veil

    // Hidden again (back on the menu), it lets the pointer through.
    P("page").SetEnumIndex(0);
    Advance(0.0f);
    running.scene->PointerUp(15.0f, 15.0f);
    Advance(0.0f);
    EXPECT_FALSE(P("paused").GetBool());
    EXPECT_EQ(P("hover").GetNumber(), 1.0f);

    // Outside every node nothing runs.
    running.scene->PointerDown(500.0f, 500.0f);
    Advance(0.0f);
    EXPECT_EQ(P("go").GetTriggerCount(), 1u);
    EXPECT_EQ(P("hover").GetNumber(), 0.0f);
}

TEST_F(SceneTest, BindingsCarryValuesToNodesAtEachAdvance)
{
    Advance(0.0f);
    EXPECT_EQ(N("caption").text, "n=2.0");
    EXPECT_EQ(N("face").fill, 0xFF102030u);
    EXPECT_FALSE(N("cover").visible);
    EXPECT_EQ(N("back").y, 1.0f);  // 0 * 10 + 1
    P("count").SetNumber(3.25f);
    P("tint").SetColor(0x80FFFFFFu);
    P("paused").SetBool(true);
    P("hover").SetNumber(2.0f);
    EXPECT_EQ(N("caption").text, "n=2.0");  // nodes change at the advance
    const auto revision = running.artboard->Revision();
    Advance(0.0f);
    EXPECT_EQ(N("caption").text, "n=3.2");
    EXPECT_EQ(N("face").fill, 0x80FFFFFFu);
    EXPECT_TRUE(N("cover").visible);
    EXPECT_EQ(N("back").y, 21.0f);
    EXPECT_GT(running.artboard->Revision(), revision);
    // Nothing changed: the revision stays, which is what lets an unchanged frame skip its drawing.
    const auto settled = running.artboard->Revision();
    Advance(0.0f);
    EXPECT_EQ(running.artboard->Revision(), settled);
}

TEST_F(SceneTest, CallbacksOfRuleWritesRunAfterTheAdvanceAndMayWriteAgain)
{
    static std::vector<std::string> calls;
    static PropertyInstance* label = nullptr;
    calls.clear();
    label = &P("label");
    // The callback runs once the scene has let go of the view model: it can write, and its write is seen
    // by rules at the next advance.
    ASSERT_TRUE(P("page").SetCallback(
        [](PropertyInstance&, std::uint32_t page)
        {
            calls.push_back("page=" + std::to_string(page) + " label=" + label->GetString());
            label->Owner().FindProperty("go")->FireTrigger();
        }));
    ASSERT_TRUE(P("label").SetCallback([](PropertyInstance&, const std::string& v)
                                       { calls.push_back("label=" + v); }));
    P("go").FireTrigger();
    Advance(0.0f);
    // The page changed (callback deferred), blink played and wrote "start" (deferred), then both ran in
    // order.
    EXPECT_EQ(calls, (std::vector<std::string>{"page=1 label=start", "label=start"}));
    EXPECT_EQ(P("go").GetTriggerCount(), 2u);
}

TEST_F(SceneTest, ChangeRulesFollowConditionsAndAChainThatNeverSettlesIsCutOff)
{
    P("go").FireTrigger();
    P("page").SetEnumIndex(2);  // conditions read the values at the advance: the page is no longer "menu"
    Advance(0.0f);
    EXPECT_EQ(P("page").GetEnumIndex(), 2u);
    EXPECT_FALSE(running.scene->IsPlaying("blink"));

    // ping and pong toggle each other for ever: the advance returns, and the chain does not go on later.
    P("ping").SetBool(true);
    Advance(0.0f);
    const bool ping = P("ping").GetBool();
    const bool pong = P("pong").GetBool();
    Advance(0.0f);
    EXPECT_EQ(P("ping").GetBool(), ping);
    EXPECT_EQ(P("pong").GetBool(), pong);
}

TEST_F(SceneTest, TimelinesAndDelaysAdvanceDeterministically)
{
    P("page").SetEnumIndex(1);  // plays "blink"
    Advance(0.0f);
    EXPECT_EQ(P("label").GetString(), "start");  // the action at time 0 runs with the first step
    EXPECT_EQ(N("face").opacity, 0.0f);
    Advance(0.25f);
    EXPECT_FLOAT_EQ(N("face").opacity, 0.25f);
    EXPECT_EQ(N("face").width, 30.0f);  // before its first key a track holds that key's value
    Advance(0.5f);
    EXPECT_FLOAT_EQ(N("face").opacity, 0.75f);
    EXPECT_EQ(N("face").width, 30.0f);  // "hold" keeps the earlier key until the later one's time
    EXPECT_EQ(P("label").GetString(), "start");
    Advance(10.0f);  // a long step ends the timeline at its duration: the end action runs once
    EXPECT_EQ(N("face").opacity, 1.0f);
    EXPECT_EQ(N("face").width, 40.0f);
    EXPECT_EQ(P("label").GetString(), "end");
    EXPECT_FALSE(running.scene->IsPlaying("blink"));
    EXPECT_EQ(running.scene->TimelineTime("blink"), 1.0f);
    EXPECT_EQ(running.scene->TimelineTime("nope"), -1.0f);

    // The delayed rule fired once, when the scene's time passed 1.5 s.
    EXPECT_EQ(P("count").GetNumber(), 7.0f);
    P("count").SetNumber(1.0f);
    Advance(5.0f);
    EXPECT_EQ(P("count").GetNumber(), 1.0f);

    // Negative and non-finite steps count as nothing.
    const float elapsed = running.scene->ElapsedSeconds();
    Advance(-1.0f);
    Advance(NAN);
    Advance(INFINITY);
    EXPECT_EQ(running.scene->ElapsedSeconds(), elapsed);
}

// A looping timeline wraps and runs its timed action once per lap, the same whether the time arrives in
// one step or in many.
TEST(SceneLoop, ALoopWrapsAndRunsItsActionOncePerLapForAnyStepping)
{
    const std::string looping =
        VuiTest::OneArtboard(R"({"name": "Main", "properties": [{"name": "tick", "kind": "trigger"}]})",
                             R"("nodes": [{"type": "rect", "name": "r", "width": 1, "height": 1}],
           "timelines": [{"name": "spin", "duration": 2, "loop": true, "autoplay": true,
             "tracks": [{"node": "r", "attribute": "rotation", "keys": [{"time": 0, "value": 0}, {"time": 2, "value": 360}]}],
             "events": [{"time": 1, "actions": [{"fire": "tick"}]}]}])");
    for (const int steps : {1, 9, 50})
    {
        VuiTest::Running running(VuiTest::Import(looping));
        for (int i = 0; i < steps; ++i)
        {
            running.scene->AdvanceAndApply(4.5f / static_cast<float>(steps));
        }
        EXPECT_EQ(running.Property("tick").GetTriggerCount(), 2u) << steps;  // at 1 s and 3 s
        EXPECT_NEAR(running.Node("r").rotation, 90.0f, 0.01f) << steps;
        EXPECT_TRUE(running.scene->IsPlaying("spin"));
    }
}
}  // namespace
