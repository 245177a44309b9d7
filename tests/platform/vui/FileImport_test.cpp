// Importing interface files: what a well-formed file defines, and a clear error (file name and key) for
// every kind of bad file, without crashing or leaking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VuiTestFiles.h"
#include "platform/vui/File.h"
#include "platform/vui/Limits.h"

namespace
{
using Kiv::Vui::File;
using Kiv::Vui::PropertyKind;
using VuiTest::ImportError;
using VuiTest::OneArtboard;

// Shared by the small files below, which count on these names and kinds: "count" serves as the
// number no string or colour may come from, and "go" as the trigger that "fire" accepts. Renaming
// one, or changing its kind, would make those cases fail for another reason than the one they
// test.
const std::string MainViewModel =
    R"({"name": "Main", "properties": [{"name": "count", "kind": "number", "value": 2},
        {"name": "on", "kind": "boolean"}, {"name": "go", "kind": "trigger"}]})";

// Checks one file in two stages: first the parsed definitions, where names have been resolved to
// indices and values converted, then the live instances built from them.
TEST(FileImport, AWellFormedFileDefinesItsViewModelsArtboardsAndBehaviour)
{
    // The definitions under test stand second in their lists, behind "Row" and "Other", so an
    // index of 1 below proves that a name was looked up and not that the first entry was taken.
    const auto file = VuiTest::Import(R"({
      "format": "vui", "version": 1,
      "enums": [{"name": "Page", "values": ["menu", "game", "end"]}],
      "viewModels": [
        {"name": "Row", "properties": [{"name": "label", "kind": "string", "value": "?"}]},
        {"name": "Main", "properties": [
          {"name": "page", "kind": "enum", "enum": "Page", "value": "game"},
          {"name": "tint", "kind": "color", "value": "#10203040"},
          {"name": "rows", "kind": "list", "viewModel": "Row", "items": [{"label": "a"}, {}]},
          {"name": "hud", "kind": "viewModel", "viewModel": "Row", "values": {"label": "hud"}}]}],
      "artboards": [
        {"name": "Other", "width": 10, "height": 10},
        {"name": "Main", "width": 320, "height": 180, "clip": false, "viewModel": "Main",
         "nodes": [{"type": "group", "name": "g", "x": 5, "children": [
                     {"type": "rect", "name": "r", "width": 4, "height": 2, "radius": 1, "fill": "#ff0000"},
                     {"type": "path", "name": "p", "data": "M0 0 l10 0 v10 h-10 z"}]},
                   {"type": "text", "name": "t", "text": "hi", "align": "center"}],
         "bindings": [{"node": "t", "attribute": "text", "property": "hud/label", "prefix": "<", "suffix": ">"}],
         "timelines": [{"name": "fade", "duration": 2, "loop": true,
                        "tracks": [{"node": "r", "attribute": "fill",
                                    "keys": [{"time": 0, "value": "#000000"}, {"time": 1, "value": "#ffffff"}]}],
                        "events": [{"time": 1, "actions": [{"play": "fade"}]}]}],
         "rules": [{"on": {"pointerDown": "r"}, "if": [{"property": "page", "notEquals": 2}],
                    "do": [{"set": "page", "value": "end"}, {"play": "fade"}]}]}],
      "defaultArtboard": "Main"})");
    // Fatal, because everything after it reads through the pointer.
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Name(), "test.riv");
    ASSERT_EQ(file->DefaultArtboardIndex(), 1);
    const auto& main = file->ViewModels()[1];
    ASSERT_EQ(main.properties.size(), 4u);
    EXPECT_EQ(main.properties[0].kind, PropertyKind::Enum);
    // The file writes the value by name; it is stored as a position counted from 0. In menu, game,
    // end the name "game" is 1.
    EXPECT_EQ(main.properties[0].initial.index, 1u);
    // "#10203040" is red 10, green 20, blue 30 and alpha 40; the alpha byte moves to the front,
    // which gives 40 10 20 30.
    EXPECT_EQ(main.properties[1].initial.color, 0x40102030u);  // "#RRGGBBAA" becomes ARGB
    // The empty object {} counts as an item too: it is a row that overrides nothing.
    EXPECT_EQ(main.properties[2].items.size(), 2u);
    EXPECT_EQ(main.properties[3].overrides.size(), 1u);

    const auto& artboard = file->Artboards()[1];
    EXPECT_FALSE(artboard.clip);
    // The node tree is flattened parent first: g is 0, r is 1, p is 2 and t is 3. A subtree's end
    // is exclusive, so the group's 3 covers nodes 0 to 2 and is also the index of the next node
    // outside it.
    ASSERT_EQ(artboard.nodes.size(), 4u);
    // Drawing order with subtree ranges: the group spans its two children.
    EXPECT_EQ(artboard.nodes[0].subtreeEnd, 3u);
    EXPECT_EQ(artboard.nodes[1].parent, 0);
    // The text node stands beside the group, not in it; -1 marks a node without a parent.
    EXPECT_EQ(artboard.nodes[3].parent, -1);
    // The v and h commands are stored as plain lines, so "M0 0 l10 0 v10 h-10 z" has no command
    // kinds beyond M, L and Z.
    EXPECT_EQ(artboard.nodes[2].path.size(), 5u);           // M, L, L, L, Z
    // The l command ends at (10, 0) and v10 goes on to (10, 10), so the y of entry 2 is 10.
    EXPECT_EQ(artboard.nodes[2].path[2].points[1], 10.0f);  // relative commands made absolute
    // The binding names no kind itself. It comes from the end of the path: "hud" leads to a Row,
    // whose "label" is a string.
    EXPECT_EQ(artboard.bindings[0].kind, PropertyKind::String);
    // An enum value may also be given as a number: 2 is the third name, "end". The "notEquals" key
    // is kept as an equality test with its negate flag set.
    EXPECT_EQ(artboard.rules[0].conditions[0].value.index, 2u);
    EXPECT_TRUE(artboard.rules[0].conditions[0].negate);

    // Instances take the starting values, overrides and list items.
    auto artboardInstance = file->DefaultArtboard();
    // The artboard instance selects the view model, through the one its artboard declares.
    auto instance = file->DefaultViewModelInstance(*artboardInstance);
    ASSERT_NE(instance, nullptr);
    // The "values" of the hud property replace the "?" that Row gives its label.
    EXPECT_EQ(instance->FindPath("hud/label")->GetString(), "hud");
    ASSERT_EQ(instance->FindProperty("rows")->ListItems().size(), 2u);
    EXPECT_EQ(instance->FindProperty("rows")->ListItems()[0]->FindProperty("label")->GetString(), "a");
    // The second item was {}, so its label falls back to Row's own starting value.
    EXPECT_EQ(instance->FindProperty("rows")->ListItems()[1]->FindProperty("label")->GetString(), "?");
    EXPECT_EQ(file->DefaultViewModelInstance(*file->ArtboardAt(0)), nullptr);  // declares no view model
}

// One file that must be refused. The text in "what" serves just to identify the case when its
// check fails.
struct BadFile
{
    const char* what;
    std::string json;
    std::string expected;  // part of the error
};

// Each entry breaks one rule, and its expected text names the key or the reason, so a file refused
// for something else fails the test. A new entry should be well formed apart from its one fault,
// because the import reports the first bad key it meets.
std::vector<BadFile> BadFiles()
{
    const std::string vm = MainViewModel;
    // Wraps the given nodes as the node list of a single artboard. Several may be passed,
    // separated by commas: the duplicate name case passes two and expects the error at nodes[1].
    const auto node = [&](const std::string& json) { return OneArtboard(vm, R"("nodes": [)" + json + "]"); };
    return {
        {"empty", "", "test.riv: not JSON: The document is empty"},
        {"truncated", R"({"format": "vui", "version": 1, "artboards": [{"name": )", "test.riv: not JSON:"},
        {"trailing garbage", R"({"format": "vui", "version": 1} x)", "not JSON"},
        {"invalid UTF-8", "{\"format\": \"vui\", \"version\": 1, \"enums\": [{\"name\": \"\xff\"}]}",
         "not JSON"},
        {"not an object", "[1, 2]", "test.riv: must be an object"},
        {"other format", R"({"format": "svg", "version": 1})", "format: must be \"vui\""},
        {"newer version", R"({"format": "vui", "version": 2})", "version: version 2 is not supported"},
        {"unknown top-level key", R"({"format": "vui", "version": 1, "artbords": []})",
         "artbords: unknown key"},
        {"wrong kind of value", R"({"format": "vui", "version": "1"})", "version: must be a number"},
        {"array expected", R"({"format": "vui", "version": 1, "artboards": {}})",
         "artboards: must be an array"},
        {"unknown property kind",
         OneArtboard(R"({"name": "Main", "properties": [{"name": "x", "kind": "vector"}]})", ""),
         "viewModels[0].properties[0].kind: unknown kind \"vector\""},
        {"duplicate property",
         OneArtboard(
             R"({"name": "Main", "properties": [{"name": "x", "kind": "number"}, {"name": "x", "kind": "boolean"}]})",
             ""),
         "a second property named \"x\""},
        {"value of the wrong kind",
         OneArtboard(R"({"name": "Main", "properties": [{"name": "x", "kind": "boolean", "value": 1}]})", ""),
         "properties[0].value: must be true or false"},
        {"zero character in a string",
         OneArtboard(
             R"({"name": "Main", "properties": [{"name": "x", "kind": "string", "value": "a\u0000b"}]})", ""),
         "must not hold a zero character"},
        {"enum value not in the enum",
         R"({"format": "vui", "version": 1, "enums": [{"name": "E", "values": ["a"]}],
             "viewModels": [{"name": "M", "properties": [{"name": "e", "kind": "enum", "enum": "E", "value": "b"}]}]})",
         "enum \"E\" has no value \"b\""},
        {"enum index out of range",
         R"({"format": "vui", "version": 1, "enums": [{"name": "E", "values": ["a"]}],
             "viewModels": [{"name": "M", "properties": [{"name": "e", "kind": "enum", "enum": "E", "value": 1}]}]})",
         "must lie between 0 and 0"},
        {"view model containing itself",
         R"({"format": "vui", "version": 1, "viewModels": [
             {"name": "A", "properties": [{"name": "b", "kind": "viewModel", "viewModel": "B"}]},
             {"name": "B", "properties": [{"name": "a", "kind": "viewModel", "viewModel": "A"}]}]})",
         "contains itself"},
        {"list of itself",
         R"({"format": "vui", "version": 1, "viewModels": [
             {"name": "A", "properties": [{"name": "l", "kind": "list", "viewModel": "A", "items": [{}]}]}]})",
         "view model \"A\" contains itself through \"A.l\""},
        {"instance too large",
         R"({"format": "vui", "version": 1, "viewModels": [
             {"name": "A", "properties": [{"name": "a", "kind": "number"}, {"name": "b", "kind": "number"}]},
             {"name": "B", "properties": [{"name": "l", "kind": "list", "viewModel": "A", "items": [)" +
             []
             {
                 // No single part is too large; the nesting multiplies it. 4000 items of two
                 // numbers make about 8000 properties in B, three B make about 24000 in C, and
                 // five C make about 120000 in D, past the limit of 100000.
                 std::string items;
                 for (int i = 0; i < 4000; ++i)
                 {
                     // The first item goes without a comma, since a leading one would make the
                     // file fail as bad JSON before any size is counted.
                     items += i == 0 ? "{}" : ",{}";
                 }
                 return items;
             }() +
             R"(]}, {"name": "m", "kind": "list", "viewModel": "A", "items": [{}]}]},
             {"name": "C", "properties": [{"name": "x", "kind": "viewModel", "viewModel": "B"},
                                          {"name": "y", "kind": "viewModel", "viewModel": "B"},
                                          {"name": "z", "kind": "viewModel", "viewModel": "B"}]},
             {"name": "D", "properties": [{"name": "x", "kind": "viewModel", "viewModel": "C"},
                                          {"name": "y", "kind": "viewModel", "viewModel": "C"},
                                          {"name": "z", "kind": "viewModel", "viewModel": "C"},
                                          {"name": "w", "kind": "viewModel", "viewModel": "C"},
                                          {"name": "v", "kind": "viewModel", "viewModel": "C"}]}]})",
         "would hold more than 100000 properties"},
        {"instance texts too large",
         R"({"format": "vui", "version": 1, "viewModels": [
             {"name": "A", "properties": [{"name": "s", "kind": "string", "value": ")" +
             std::string(60000, 'x') + R"("}]},
             {"name": "B", "properties": [{"name": "l", "kind": "list", "viewModel": "A", "items": [)" +
             []
             {
                 // Each empty item takes over A's starting text of 60000 bytes, so 300 items come
                 // to 18000000 bytes, above 16777216. The file itself stays small, and 300 rows
                 // are far from the property limit, so the text alone causes the refusal.
                 std::string items = "{}";
                 // Starts at 1 because the string already holds the first item.
                 for (int i = 1; i < 300; ++i)
                 {
                     items += ",{}";
                 }
                 return items;
             }() +
             R"(]}]}]})",
         "or 16777216 bytes of text"},
        {"huge artboard",
         OneArtboard(vm, "").replace(OneArtboard(vm, "").find("\"width\": 100"), 12, "\"width\": 1e9"),
         "artboards[0].width: must lie between 1 and 16384"},
        {"unknown node type", node(R"({"type": "star"})"),
         "artboards[0].nodes[0].type: unknown node type \"star\""},
        {"key of another node type", node(R"({"type": "ellipse", "radius": 3})"),
         "nodes[0].radius: unknown key"},
        {"bad colour", node(R"({"type": "rect", "fill": "red"})"), "nodes[0].fill: must be a colour"},
        {"opacity out of range", node(R"({"type": "rect", "opacity": 2})"),
         "opacity: must lie between 0 and 1"},
        {"bad path data", node(R"({"type": "path", "data": "M0 0 A 1 1 0 0 0 5 5"})"),
         "data: unknown command 'A'"},
        {"path numbers before a command", node(R"({"type": "path", "data": "0 0 L 1 1"})"),
         "data: expected a command at offset 0"},
        {"duplicate node name", node(R"({"type": "rect", "name": "a"}, {"type": "ellipse", "name": "a"})"),
         "nodes[1].name: a second node named \"a\""},
        {"groups nested too deep",
         node(
             []
             {
                 // Built from the inside out: the rectangle is the innermost node, and every pass
                 // puts one more group around it.
                 std::string nested = R"({"type": "rect"})";
                 // 40 groups are well past the 32 allowed, so the case does not depend on whether
                 // the rectangle counts as a level.
                 for (int i = 0; i < 40; ++i)
                 {
                     nested = R"({"type": "group", "children": [)" + nested + "]}";
                 }
                 return nested;
             }()),
         "groups nested deeper than 32 levels"},
        {"image that is not base64",
         R"({"format": "vui", "version": 1, "images": [{"name": "i", "png": "*"}]})",
         "images[0].png: is not base64"},
        {"image that is not a PNG",
         R"({"format": "vui", "version": 1, "images": [{"name": "i", "png": "AAAA"}]})",
         "images[0].png: is not a PNG file"},
        {"PNG header claiming a huge image",
         // Signature and an IHDR chunk of 100000 x 1 pixels.
         R"({"format": "vui", "version": 1, "images": [{"name": "i", "png": "iVBORw0KGgoAAAANSUhEUgABhqAAAAABCAYAAAA="}]})",
         "PNG of 100000x1 pixels"},
        {"binding to a missing property", OneArtboard(vm, R"("nodes": [{"type": "rect", "name": "r"}],
             "bindings": [{"node": "r", "attribute": "x", "property": "missing"}])"),
         "bindings[0].property: property \"missing\" is not in view model \"Main\""},
        {"binding through a value", OneArtboard(vm, R"("nodes": [{"type": "rect", "name": "r"}],
             "bindings": [{"node": "r", "attribute": "x", "property": "count/more"}])"),
         "continues below a property that is not a view model"},
        {"binding of the wrong kind", OneArtboard(vm, R"("nodes": [{"type": "rect", "name": "r"}],
             "bindings": [{"node": "r", "attribute": "fill", "property": "count"}])"),
         "a property of kind \"number\" cannot drive this attribute"},
        {"binding to an attribute the node lacks",
         OneArtboard(vm, R"("nodes": [{"type": "ellipse", "name": "r"}],
             "bindings": [{"node": "r", "attribute": "text", "property": "count"}])"),
         "node \"r\" has no attribute \"text\""},
        {"rule on a missing node",
         OneArtboard(vm, R"("rules": [{"on": {"pointerDown": "nope"}, "do": [{"fire": "go"}]}])"),
         "rules[0].on.pointerDown: no node is named \"nope\""},
        {"rule with two events",
         OneArtboard(vm, R"("rules": [{"on": {"after": 1, "change": "count"}, "do": [{"fire": "go"}]}])"),
         "rules[0].on: names exactly one event"},
        {"fire on a number", OneArtboard(vm, R"("rules": [{"on": {"after": 1}, "do": [{"fire": "count"}]}])"),
         "do[0].fire: property \"count\" is of kind \"number\""},
        {"rule without actions", OneArtboard(vm, R"("rules": [{"on": {"after": 1}, "do": []}])"),
         "rules[0].do: needs between 1 and 256 actions"},
        {"play of a missing timeline",
         OneArtboard(vm, R"("rules": [{"on": {"after": 1}, "do": [{"play": "x"}]}])"),
         "do[0].play: no timeline is named \"x\""},
        {"keys out of order",
         OneArtboard(vm, R"("nodes": [{"type": "rect", "name": "r"}], "timelines": [{"name": "t",
             "duration": 1, "tracks": [{"node": "r", "attribute": "x", "keys": [{"time": 1, "value": 0},
             {"time": 0.5, "value": 1}]}]}])"),
         "keys[1].time: keys must come in time order"},
        {"timeline of no length", OneArtboard(vm, R"("timelines": [{"name": "t", "duration": 0}])"),
         "timelines[0].duration: must lie between 0.001 and 100000"},
        {"default artboard missing", R"({"format": "vui", "version": 1, "defaultArtboard": "x"})",
         "defaultArtboard: no artboard is named \"x\""},
    };
}

// Runs the whole table with non-fatal checks, so one wrong message does not hide the cases after
// it.
TEST(FileImport, BadFilesAreRefusedWithTheFileAndTheFirstBadKey)
{
    for (const BadFile& bad : BadFiles())
    {
        // The text is empty when the import succeeds, so a bad file that gets through fails both
        // checks below.
        const std::string error = ImportError(bad.json);
        EXPECT_NE(error.find(bad.expected), std::string::npos)
            << bad.what << ": expected \"" << bad.expected << "\" in \"" << error << "\"";
        // Searching backwards from position 0 can match just at the start, so this demands the
        // file name as a prefix, also in cases whose expected text leaves it out.
        EXPECT_EQ(error.rfind("test.riv: ", 0), 0u) << bad.what << ": " << error;
    }
}

TEST(FileImport, DeepNestingAndOversizedInputFailWithoutExhaustingTheStack)
{
    // A million open brackets: the iterative parser keeps its stack on the heap.
    const std::string deep(1000000, '[');
    // The length must stay within Limits::MaxFileBytes, or the refusal would be about size and the
    // parser would not be tested.
    EXPECT_NE(ImportError(deep).find("not JSON"), std::string::npos);

    // One byte over the limit. Spaces alone would parse as an empty document, so getting the size
    // message shows that the length is checked before the parser runs.
    const std::string tooLarge(Kiv::Vui::Limits::MaxFileBytes + 1, ' ');
    EXPECT_NE(ImportError(tooLarge).find("larger than"), std::string::npos);

    std::string error;
    // A null pointer counts as an empty file even with a length of 10: those bytes must not be
    // read.
    EXPECT_EQ(File::Import(nullptr, 10, "null.riv", &error), nullptr);
    // The prefix is the name passed in, and the parser's message is followed by the offset where
    // it stopped.
    EXPECT_EQ(error, "null.riv: not JSON: The document is empty. at byte 0");
    EXPECT_EQ(File::Import(nullptr, 0, "null.riv", nullptr), nullptr);  // no error wanted
}

// A key or a timed action may sit at the very end of its timeline. The length is kept in single precision,
// which rounds most decimals down or up; the end as written must fit whichever way it rounds, and a time
// past it must not.
TEST(FileImport, KeysAndActionsAtTheEndOfATimelineFitWhateverItsLengthRoundsTo)
{
    // Both times are kept as text, so the digits go into the JSON as written and any rounding is
    // done by the import.
    struct Case
    {
        const char* duration;
        const char* time;
        bool fits;
    };
    // For example, 0.08 in single precision is about 0.0799999982, so a plain comparison with the
    // stored length would refuse a key at 0.08. The value 0.125 is a power of two and is stored
    // exactly. The two misfits overshoot by 0.0001, thousands of times the rounding error, so
    // allowing for rounding must not let them in.
    const Case cases[] = {
        {"0.08", "0.08", true},  // rounds down in single precision
        {"0.1", "0.1", true},    // rounds up
        {"0.7", "0.7", true},    // rounds down
        {"1.2", "1.2", true},    // rounds up
        {"0.125", "0.125", true}, {"0.08", "0.0801", false}, {"1.2", "1.2001", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.duration) + " " + c.time);
        // The track needs a node to act on, hence the rectangle. The first key at 0 is valid in
        // every case, which leaves keys[1] as the one that decides.
        const std::string timeline = std::string(R"("nodes": [{"type": "rect", "name": "r"}], "timelines": [
            {"name": "t", "duration": )") +
                                     c.duration + R"(, "tracks": [{"node": "r", "attribute": "x",
            "keys": [{"time": 0, "value": 0}, {"time": )" +
                                     c.time + R"(, "value": 1}]}]}])";
        const std::string error = ImportError(OneArtboard(MainViewModel, timeline));
        EXPECT_EQ(error.empty(), c.fits) << error;
        if (!c.fits)
        {
            // The upper bound is left out of the expected text, as its digits differ with the
            // duration.
            EXPECT_NE(error.find("keys[1].time: must lie between 0 and"), std::string::npos) << error;
        }
        // The same end of timeline check for a timed action. It fires "go", a trigger of the
        // shared view model, so the time is the one thing that can be refused.
        const std::string event = std::string(R"("timelines": [{"name": "t", "duration": )") + c.duration +
                                  R"(, "events": [{"time": )" + c.time +
                                  R"(, "actions": [{"fire": "go"}]}]}])";
        EXPECT_EQ(ImportError(OneArtboard(MainViewModel, event)).empty(), c.fits);
    }
}
}  // namespace
