// View-model access by path: the reference tree, look-ups that give the same object for life, the value
// operations with their change semantics, trigger listeners, path splitting and insertion, and the dump.
#include "engine/render/rive/RiveViewModelHandle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "RiveTestSupport.h"
#include "engine/core/event/Event.h"
#include "engine/render/rive/RiveProperty.h"
#include "engine/render/rive/RiveValues.h"
#include "platform/vui/ArtboardInstance.h"
#include "platform/vui/File.h"
#include "platform/vui/ViewModelInstance.h"

namespace
{
using Kiv::RiveProperty;
using Kiv::RiveTrigger;
using Kiv::RiveViewModelHandle;
using Kiv::Vui::PropertyInstance;

// The models nest as Root, Game, Hud, so a path can go three components deep. Some values are left
// out on purpose: pStopEngine and the second entry of rows have none, which lets the tests see the
// defaults (false and "row") beside stated values.
std::string ModelFile()
{
    // The first raw literal ends right after the opening quote of the png value, so the base64
    // text lands inside that JSON string. A raw literal ends at the first closing parenthesis
    // followed by a quote, so that pair must not appear within the JSON itself.
    return std::string(R"({"format": "vui", "version": 1,
      "enums": [{"name": "Page", "values": ["start", "game", "loading", "other", "end"]}],
      "images": [{"name": "icon", "png": ")") +
           RiveTest::TinyPng + R"("}],
      "viewModels": [
        {"name": "Root", "properties": [
          {"name": "pStopEngine", "kind": "boolean"},
          {"name": "currentPage", "kind": "enum", "enum": "Page", "value": "game"},
          {"name": "pGameView", "kind": "viewModel", "viewModel": "Game"},
          {"name": "tint", "kind": "color", "value": "#40302010"},
          {"name": "rows", "kind": "list", "viewModel": "Row", "items": [{"label": "first"}, {}]},
          {"name": "go", "kind": "trigger"},
          {"name": "icon", "kind": "image", "value": "icon"},
          {"name": "speed", "kind": "number", "value": 0.7}]},
        {"name": "Game", "properties": [
          {"name": "pCollectibleHUD", "kind": "viewModel", "viewModel": "Hud"},
          {"name": "title", "kind": "string", "value": "Hub"}]},
        {"name": "Hud", "properties": [
          {"name": "showLaunchDetails", "kind": "boolean", "value": true},
          {"name": "count", "kind": "number", "value": 12.5}]},
        {"name": "Row", "properties": [{"name": "label", "kind": "string", "value": "row"}]}],
      "artboards": [{"name": "Main", "width": 80, "height": 45, "viewModel": "Root"}]})";
}

// The test framework builds a new fixture for each test, so every test imports the model afresh
// and values set by one do not reach the next.
class ViewModelHandleTest : public RiveTest::InterfaceTest
{
protected:
    ViewModelHandleTest()
    {
        std::string error;
        const std::string text = ModelFile();
        // Import gets the bytes with their length, and fills the error text that the check below
        // prints when no file comes back.
        file = Kiv::Vui::File::Import(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                      "model.riv", &error);
        EXPECT_NE(file, nullptr) << error;
        // The default artboard is Main, the only one, and it names Root as its view model, so
        // paths given to the handle start at Root's properties.
        handle =
            std::make_unique<RiveViewModelHandle>(file->DefaultViewModelInstance(*file->DefaultArtboard()));
    }

    // Declared before the handle, so it is destroyed after it: members go in reverse order.
    std::shared_ptr<const Kiv::Vui::File> file;
    std::unique_ptr<RiveViewModelHandle> handle;
};

TEST_F(ViewModelHandleTest, PathsNameNestedHandlesAndReferencesTheSameObjectEveryTime)
{
    // The tests compare addresses, not contents: a second look-up of one path has to return the
    // very same object.
    RiveProperty* stop = handle->GetProperty("pStopEngine");
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(handle->GetProperty("pStopEngine"), stop);

    RiveViewModelHandle* game = handle->GetViewModel("pGameView");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(handle->GetViewModel("pGameView"), game);
    // "a/b" on the outer handle and "b" on the handle of "a" are one reference.
    EXPECT_EQ(handle->GetProperty("pGameView/title"), game->GetProperty("title"));
    // Three components: the walk goes through Game and Hud before it reaches the number.
    RiveProperty* count = handle->GetProperty("pGameView/pCollectibleHUD/count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(game->GetViewModel("pCollectibleHUD")->GetProperty("count"), count);
    EXPECT_EQ(GetNumberValue(count), 12.5f);

    struct Miss
    {
        const char* path;
    };
    // An empty component names nothing, whether alone, around a lone slash or after a trailing
    // one. A boolean or number has nothing beneath it. The colour and the list exist in the model,
    // yet the look-up gives no reference for them.
    for (const Miss miss : {Miss{""}, Miss{"/"}, Miss{"pGameView/"}, Miss{"pStopEngine/x"}, Miss{"nothing"},
                            Miss{"pGameView/pCollectibleHUD/count/deeper"}, Miss{"tint"}, Miss{"rows"}})
    {
        EXPECT_EQ(handle->GetProperty(miss.path), nullptr) << miss.path;
    }
    // Each look-up gives only its own sort of object.
    EXPECT_EQ(handle->GetViewModel("pStopEngine"), nullptr);
    EXPECT_EQ(handle->GetProperty("pGameView"), nullptr);
    EXPECT_EQ(handle->GetTrigger("pStopEngine"), nullptr);
    ASSERT_NE(handle->GetTrigger("go"), nullptr);
    // A trigger is also a property: both look-ups must lead to one object, so the cast to the base
    // gives the same address.
    EXPECT_EQ(static_cast<RiveProperty*>(handle->GetTrigger("go")), handle->GetProperty("go"));
    // The image property has a reference (with no value operations).
    ASSERT_NE(handle->GetProperty("icon"), nullptr);
    EXPECT_EQ(handle->GetProperty("icon")->property->Kind(), Kiv::Vui::PropertyKind::Image);
}

TEST_F(ViewModelHandleTest, EmptyHandlesAndNullReferencesAreHarmless)
{
    // The typed null here picks the constructor that takes an instance; the cast further down
    // picks the one that takes a property.
    RiveViewModelHandle empty(std::shared_ptr<Kiv::Vui::ViewModelInstance>{});
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetProperty("pStopEngine"), nullptr);
    EXPECT_EQ(empty.GetViewModel("pGameView"), nullptr);
    RiveViewModelHandle fromNull(static_cast<PropertyInstance*>(nullptr));
    EXPECT_TRUE(fromNull.IsEmpty());
    // A property that is not a nested view model refers to no instance.
    RiveViewModelHandle fromValue(handle->GetProperty("speed")->property);
    EXPECT_TRUE(fromValue.IsEmpty());
    // Nothing is checked after the call; returning from it is the test.
    empty.DumpViewModel(0);

    SetBoolValue(nullptr, true);
    SetNumberValue(nullptr, 1.0f);
    SetStringValue(nullptr, "x");
    FireTrigger(nullptr);
    // A setter that reports success answers false for a null reference, and the getters answer the
    // zero of their type.
    EXPECT_FALSE(SetEnumIndex(nullptr, 0));
    EXPECT_FALSE(GetBoolValue(nullptr));
    EXPECT_EQ(GetNumberValue(nullptr), 0.0f);
    EXPECT_EQ(GetEnumIndex(nullptr), 0u);
    // Wrong kinds change nothing.
    RiveProperty* title = handle->GetProperty("pGameView/title");
    SetNumberValue(title, 3.0f);
    SetStringValue(title, nullptr);  // a null text is empty
    // The title began as "Hub", so an empty text shows that the null pointer was written as a
    // value and not ignored.
    EXPECT_EQ(title->property->GetString(), "");
}

// Kept outside the test so that the callbacks, which capture nothing, can append to it.
std::vector<std::string> calls;

TEST_F(ViewModelHandleTest, ValueOperationsNotifyOnlyOnChangeAndCheckEnumRanges)
{
    // The list outlives a single test run, so a repeated run would otherwise start with old
    // entries.
    calls.clear();
    RiveProperty* stop = handle->GetProperty("pStopEngine");
    RiveProperty* speed = handle->GetProperty("speed");
    RiveProperty* page = handle->GetProperty("currentPage");
    RiveTrigger* go = handle->GetTrigger("go");
    stop->property->SetCallback([](PropertyInstance&, bool v) { calls.push_back(v ? "stop" : "run"); });
    // NaN gets a fixed word because its printed form, such as its sign, can differ between
    // platforms.
    speed->property->SetCallback([](PropertyInstance&, float v)
                                 { calls.push_back(std::isnan(v) ? "nan" : std::to_string(v)); });
    page->property->SetCallback([](PropertyInstance&, std::uint32_t v)
                                { calls.push_back("page " + std::to_string(v)); });
    // A trigger passes its running count, so two firings give "go 1" and "go 2".
    go->property->SetCallback([](PropertyInstance&, std::uint32_t v)
                              { calls.push_back("go " + std::to_string(v)); });

    SetBoolValue(stop, false);  // unchanged
    SetBoolValue(stop, true);
    EXPECT_TRUE(GetBoolValue(stop));
    SetNumberValue(speed, 0.7f);  // unchanged
    // NaN is unequal even to itself, so a comparison with the stored value finds a change each
    // time.
    SetNumberValue(speed, NAN);
    SetNumberValue(speed, NAN);          // still notifies
    // The file starts the page at "game", which is index 1 of five values; 4 is the last valid
    // index and 5 the first refused.
    EXPECT_TRUE(SetEnumIndex(page, 1));  // valid, unchanged: true and quiet
    EXPECT_TRUE(SetEnumIndex(page, 4));
    EXPECT_FALSE(SetEnumIndex(page, 5));  // past the enum's values
    // The refused index left the earlier 4 in place.
    EXPECT_EQ(GetEnumIndex(page), 4u);
    FireTrigger(go);
    FireTrigger(go);
    // Ten operations give six entries: the unchanged boolean, number and page stay silent, and so
    // does the refused page.
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "nan", "nan", "page 4", "go 1", "go 2"}));
}

// An event type of this test's own, so no other code listens for it and the listener counts below
// stay exact.
struct GlideGained
{
};

TEST_F(ViewModelHandleTest, TriggerListenersFireOnEveryEventAndNeedAProperty)
{
    Kiv::RiveTrigger* go = handle->GetTrigger("go");
    const auto subscription = go->MakeEventListener<GlideGained>();
    ASSERT_NE(subscription, nullptr);
    Kiv::Event::Dispatch(GlideGained{});
    Kiv::Event::Dispatch(GlideGained{});
    // The count is read straight after the dispatches, so each must have reached the listener
    // before it returned.
    EXPECT_EQ(go->property->GetTriggerCount(), 2u);

    // Taken before the failed attempt, to show that a trigger without a property registers no
    // listener as well as returning null.
    const std::size_t listeners = Kiv::Event::GetListenerList<GlideGained>().Size();
    const Kiv::RiveTrigger missing(nullptr);
    EXPECT_EQ(missing.MakeEventListener<GlideGained>(), nullptr);
    EXPECT_EQ(Kiv::Event::GetListenerList<GlideGained>().Size(), listeners);
    // The listener tests its reference again when the event comes.
    Kiv::Vui::PropertyInstance* property = go->property;
    // The property was saved first because its count is still needed once the trigger no longer
    // points to it.
    go->property = nullptr;
    Kiv::Event::Dispatch(GlideGained{});
    EXPECT_EQ(property->GetTriggerCount(), 2u);
    // The handed-back subscription ends it.
    go->property = property;
    // The property is put back before unsubscribing; otherwise an unchanged count could come from
    // the null reference and not from the ended subscription.
    Kiv::Event::Unsubscribe<GlideGained>(subscription.get());
    Kiv::Event::Dispatch(GlideGained{});
    EXPECT_EQ(property->GetTriggerCount(), 2u);
}

// A text with n slashes gives n + 1 components, empty ones included: "//" gives three. The empty
// text gives one empty component, not an empty list.
TEST(PropertyPaths, SplitPathCutsAtEverySlash)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> components;
    };
    const Case cases[] = {
        {"", {""}},           {"a", {"a"}}, {"a/", {"a", ""}}, {"/a", {"", "a"}}, {"a/b/c", {"a", "b", "c"}},
        {"//", {"", "", ""}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SplitPath(c.text), c.components) << c.text;
    }
}

TEST(PropertyPaths, InsertByPathWalksExistingNodesAndReplacesOrAdds)
{
    // Only the shape of the tree matters here, so the inserted references carry no property.
    PropertyNode root;
    PropertyNode::InsertByPath(root, "a", std::make_unique<RiveProperty>(nullptr));
    ASSERT_NE(root.FindChild("a"), nullptr);
    // A missing intermediate drops the insertion.
    PropertyNode::InsertByPath(root, "x/b", std::make_unique<RiveProperty>(nullptr));
    EXPECT_EQ(root.FindChild("x"), nullptr);
    // The count also shows that "b" was not attached to the root in place of the missing "x".
    EXPECT_EQ(root.children.size(), 1u);
    // Below an existing node; then the same key again replaces the object, not the node.
    PropertyNode::InsertByPath(root, "a/b", std::make_unique<RiveProperty>(nullptr));
    PropertyNode* b = root.FindChild("a")->FindChild("b");
    ASSERT_NE(b, nullptr);
    auto replacement = std::make_unique<RiveProperty>(nullptr);
    // The address is taken before the move, which leaves the unique pointer null.
    RiveProperty* expected = replacement.get();
    PropertyNode::InsertByPath(root, "a/b", std::move(replacement));
    EXPECT_EQ(root.FindChild("a")->FindChild("b"), b);
    // The node's object is a variant, and std::get throws if it holds another alternative, so this
    // checks the kind as well as the address.
    EXPECT_EQ(std::get<std::unique_ptr<RiveProperty>>(b->object).get(), expected);
}

// Each nesting level adds a tab, and numbering restarts at 0 in every instance, so both rows print
// "(0) label". An enum prints its index, not its name. The colour "#40302010" is read in the order
// R, G, B, A: hex 40, 30, 20, 10 become 64, 48, 32, 16. A blank line closes each instance.
TEST_F(ViewModelHandleTest, TheDumpWritesEveryPropertyWithItsKindAndValue)
{
    std::ostringstream out;
    DumpViewModelInstance(*handle->GetInstance(), 0, out);
    EXPECT_EQ(out.str(),
              "(0) pStopEngine [Boolean] -- Value: false\n"
              "(1) currentPage [Enum] -- Value: 1\n"
              "(2) pGameView [ViewModelInstance 1]\n"
              "\t(0) pCollectibleHUD [ViewModelInstance 2]\n"
              "\t\t(0) showLaunchDetails [Boolean] -- Value: true\n"
              "\t\t(1) count [Number] -- Value: 12.5\n"
              "\n"
              "\t(1) title [String] -- Value: \"Hub\"\n"
              "\n"
              "(3) tint [Color] -- Value: (R: 64, G: 48, B: 32, A: 16)\n"
              "(4) rows [List, 2]\n"
              "\t(0) label [String] -- Value: \"first\"\n"
              "\n"
              "\t(0) label [String] -- Value: \"row\"\n"
              "\n"
              "(5) go [Trigger]\n"
              "(6) icon [unknown type]\n"
              "(7) speed [Number] -- Value: 0.7\n"
              "\n");
}
}  // namespace
