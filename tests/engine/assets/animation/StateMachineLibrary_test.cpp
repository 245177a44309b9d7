/*
 * Feeds small machine texts and files to StateMachineLibrary and checks which machine comes out,
 * if one does. The first test runs LoadText on a table of texts, with a new library per row, and
 * compares a one-line description of the loaded machine. The second uses a fixture that points
 * EngineAssetRoot at a temporary directory and calls the path loaders on one shared library, where
 * the order of loads matters because machines are cached under the name written in the file. The
 * text builders nest into each other, so a row spells out little more than the members it is
 * about.
 */
#include "engine/assets/animation/StateMachineLibrary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/assets/AssetRoots.h"

namespace
{
namespace fs = std::filesystem;
using Kiv::SMTransition;
using Kiv::SMTransition_Animation;
using Kiv::StateMachine;
using Kiv::StateMachineLibrary;

void DescribeTransition(std::ostream& out, const SMTransition& transition)
{
    out << transition.DestinationName;
    // The static_cast has no run-time check, so it relies on TypeID 1 being carried by
    // SMTransition_Animation objects alone. Other kinds print no '@' part, which is how the plain
    // machine row shows that its BlendTime of 0.5 was not taken.
    if (transition.TypeID == 1)
    {
        out << '@' << static_cast<const SMTransition_Animation&>(transition).BlendTime;
    }
    out << '[';
    for (std::size_t i = 0; i < transition.Conditions.size(); ++i)
    {
        const TransitionCondition& c = transition.Conditions[i];
        out << (i ? "; " : "") << c.TypeID << ' ' << c.Name;
        // The branch follows the type held in the variant, not the condition's kind, so a value
        // stored with the wrong type shows up in the text: an integer prints bare, a float gets an
        // 'f' suffix and a bool prints as a word.
        if (const bool* b = std::get_if<bool>(&c.Value))
        {
            out << (*b ? " true" : " false");
        }
        else if (const std::int32_t* n = std::get_if<std::int32_t>(&c.Value))
        {
            out << ' ' << *n;
        }
        else
        {
            out << ' ' << std::get<float>(c.Value) << 'f';
        }
        // The operator is printed for the integer and float kinds only. For other kinds the
        // expected texts therefore say nothing about what Operator holds.
        if (c.TypeID == 2 || c.TypeID == 3)
        {
            out << " op" << c.Operator;
        }
    }
    out << ']';
}

// The whole machine as one line: name and kind | parameters | any-state transitions | states with theirs.
std::string Describe(const StateMachine& machine)
{
    std::ostringstream out;
    out << machine.Name << " kind " << machine.TypeID << " |";
    for (const AnimatorParameter& parameter : machine.GetParameters())
    {
        out << ' ' << parameter.Name << ':' << parameter.TypeID;
    }
    out << " | any";
    for (const auto& transition : machine.AnyStateTransitions)
    {
        out << ' ';
        DescribeTransition(out, *transition);
    }
    out << " |";
    for (const auto& state : machine.States)
    {
        // These checks sit inside the description, so every machine that is described gets them
        // without rows of their own. A state's kind is 1 in a machine of kind 1 and 0 otherwise.
        EXPECT_EQ(state->TypeID, machine.TypeID == 1 ? 1 : 0) << state->Name;
        out << ' ' << state->Name << ':';
        for (const auto& transition : state->Transitions)
        {
            EXPECT_EQ(transition->TypeID, machine.TypeID) << state->Name;
            out << ' ';
            DescribeTransition(out, *transition);
        }
        // The ';' closes a state even when it has no transitions, so "NONE:; Idle:;" reads as two
        // states with empty lists.
        out << ';';
    }
    return out.str();
}

// A machine text with the given root members after "Name" and "TypeID".
std::string MachineText(const std::string& typeId, const std::string& rest)
{
    // typeId is pasted in as raw JSON, which lets a row pass 1.0 or a quoted "1" to test the type
    // check. The comma is added only when something follows, because a trailing comma would make
    // the text invalid for a reason the row is not about.
    return R"({"Name": "M", "TypeID": )" + typeId + (rest.empty() ? "" : ", " + rest) + "}";
}

// A transition that survives a full load in machines of kind 0 and 1, used as filler where another
// part is under test. It has no BlendTime, so kind 1 shows it as "Idle@0[0 T false]"; the
// trigger's value reads false whatever the text gives.
const char* const RunToIdle =
    R"({"DestinationName": "Idle", "Conditions": [{"TypeID": 0, "Name": "T", "Value": 0}]})";

// Takes the inside of the transition list, not the list itself, so a row can pass several entries
// separated by commas or entries that are not objects.
std::string OneState(const std::string& transitions)
{
    return R"("States": [{"Name": "Idle", "Transitions": [)" + transitions + "]}]";
}

// A full load skips malformed entries but fails as a whole in other cases. The rows separate two
// kinds of emptiness: a transition whose conditions were all rejected is just dropped, while a
// condition list written as [] fails the load. A state left without transitions by such drops is
// not kept, and a machine left without states fails, which is why kind 2 is refused.
TEST(StateMachineLibraryTest, FileTable)
{
    struct Case
    {
        const char* what;
        std::string text;
        // Passed on to LoadText. When true, states are kept by name alone, parameters and
        // transitions are ignored, and an empty or absent state list is accepted.
        bool statesOnly;
        const char* expected;  // the machine's description; null when the load fails
    };
    // In the condition typing row, 5 of the 16 entries remain. An integer condition refuses 1.0
    // and a float condition refuses 1, so the way a number is written decides. 1e39 is beyond the
    // float range and goes too. Integer and float kinds need an integer Operator, bool does
    // without one, and a trigger needs a Value member of whatever type. The transition itself
    // stays because conditions are left.
    const Case cases[] = {
        {"parameters: unsigned kinds kept as declared, others skipped",
         MachineText("1", R"("Parameters": [{"Name": "Run", "TypeID": 1}, {"Name": "Speed", "TypeID": 3},
             {"Name": "Neg", "TypeID": -1}, {"Name": "Odd", "TypeID": 7}, {"Name": "Frac", "TypeID": 1.0},
             {"TypeID": 1}, {"Name": 4, "TypeID": 1}, 5], )" +
                              std::string(OneState(RunToIdle))),
         false, "M kind 1 | Run:1 Speed:3 Odd:7 | any | Idle: Idle@0[0 T false];"},
        {"blend time: a float is taken, an integer gives 0", MachineText("1", R"("AnyStateTransitions": [
             {"DestinationName": "Jump", "BlendTime": 0.25, "Conditions": [{"TypeID": 0, "Name": "J", "Value": 1}]},
             {"DestinationName": "Fall", "BlendTime": 1, "Conditions": [{"TypeID": 0, "Name": "F", "Value": 1}]},
             {"DestinationName": "Land", "BlendTime": 5e-1, "Conditions": [{"TypeID": 0, "Name": "L", "Value": 1}]}],
             )" + OneState(RunToIdle)),
         false,
         "M kind 1 | | any Jump@0.25[0 J false] Fall@0[0 F false] Land@0.5[0 L false] | Idle: Idle@0[0 T "
         "false];"},
        {"condition typing: integer and float values are told apart",
         MachineText("1", OneState(R"({"DestinationName": "Run", "Conditions": [
             {"TypeID": 2, "Name": "IntAsFloat", "Value": 1.0, "Operator": 0},
             {"TypeID": 3, "Name": "FloatAsInt", "Value": 1, "Operator": 0},
             {"TypeID": 2, "Name": "Int", "Value": -4, "Operator": 2},
             {"TypeID": 3, "Name": "Float", "Value": 1e-1, "Operator": 9},
             {"TypeID": 3, "Name": "TooBig", "Value": 1e39, "Operator": 0},
             {"TypeID": 2, "Name": "NoOperator", "Value": 1},
             {"TypeID": 2, "Name": "FloatOperator", "Value": 1, "Operator": 1.0},
             {"TypeID": 1, "Name": "BoolNoOperator", "Value": true},
             {"TypeID": 1, "Name": "BoolAsInt", "Value": 1},
             {"TypeID": 0, "Name": "TriggerNoValue"},
             {"TypeID": 0, "Name": "TriggerValue", "Value": "anything", "Operator": "ignored"},
             {"TypeID": 9, "Name": "Always", "Value": null},
             {"TypeID": 1.0, "Name": "KindAsFloat", "Value": true},
             {"TypeID": 1, "Name": 3, "Value": true},
             {"Name": "NoKind", "Value": true},
             "not an object"]})")),
         false,
         "M kind 1 | | any | Idle: Run@0[2 Int -4 op2; 3 Float 0.1f op9; 1 BoolNoOperator true; 0 "
         "TriggerValue false; "
         "9 Always false];"},
        {"a transition without conditions left is dropped, and a state without transitions is not kept",
         MachineText("1", R"("States": [
             {"Name": "First", "Transitions": [{"DestinationName": "Run",
                 "Conditions": [{"TypeID": 3, "Name": "F", "Value": 1, "Operator": 0}]}]},
             {"Name": "Second", "Transitions": [{"DestinationName": "First", "Conditions": [{"TypeID": 1, "Name": "B", "Value": false}]}]}])"),
         false, "M kind 1 | | any | Second: First@0[1 B false];"},
        {"key order decides: no destination drops the transition whatever its conditions hold",
         MachineText("1",
                     OneState(std::string(R"({"Conditions": []}, {"DestinationName": 5, "Conditions": []},
             {"DestinationName": "X"}, {"DestinationName": "Y", "Conditions": {}}, 7, )") +
                              RunToIdle)),
         false, "M kind 1 | | any | Idle: Idle@0[0 T false];"},
        {"states without a name or without a transition list are skipped",
         MachineText("1", std::string(R"("States": [{"Transitions": []}, {"Name": "NoList"},
             {"Name": "ListIsObject", "Transitions": {}}, "text", {"Name": "Idle", "Transitions": [)") +
                              RunToIdle + "]}]"),
         false, "M kind 1 | | any | Idle: Idle@0[0 T false];"},
        {"destinations are not checked against the states",
         MachineText(
             "1",
             OneState(
                 R"({"DestinationName": "Nowhere", "Conditions": [{"TypeID": 4, "Name": "x", "Value": 0}]})")),
         false, "M kind 1 | | any | Idle: Nowhere@0[4 x false];"},
        {"a plain machine ignores blend times",
         MachineText("0", std::string(R"("AnyStateTransitions": [{"DestinationName": "Idle", "BlendTime": 0.5,
             "Conditions": [{"TypeID": 1, "Name": "B", "Value": true}]}], )") +
                              OneState(RunToIdle)),
         false, "M kind 0 | | any Idle[1 B true] | Idle: Idle[0 T false];"},
        {"arrays of other types count as missing",
         MachineText("1",
                     std::string(R"("Parameters": {}, "AnyStateTransitions": 3, )") + OneState(RunToIdle)),
         false, "M kind 1 | | any | Idle: Idle@0[0 T false];"},
        {"states only: names alone, every state kept",
         MachineText(
             "1",
             R"("Parameters": [{"Name": "P", "TypeID": 1}], "AnyStateTransitions": [{"DestinationName": "A", "Conditions": []}],
             "States": [{"Name": "NONE"}, {"Name": "Idle", "Transitions": []}, {"Transitions": []}, 4])"),
         true, "M kind 1 | | any | NONE:; Idle:;"},
        {"states only: an empty list", MachineText("1", R"("States": [])"), true, "M kind 1 | | any |"},
        {"states only: no list", MachineText("0", ""), true, "M kind 0 | | any |"},
        {"states only: a list of another type", MachineText("1", R"("States": {"Name": "Idle"})"), true,
         "M kind 1 | | any |"},
        {"states only: the kind must still be an integer",
         MachineText("1.0", R"("States": [{"Name": "Idle"}])"), true, nullptr},
        // Whole-file failures.
        {"an empty transition list",
         MachineText("1", OneState(R"({"DestinationName": "Run", "Conditions": []})")), false, nullptr},
        {"an empty condition list in the any-state list",
         MachineText(
             "1", std::string(R"("AnyStateTransitions": [{"DestinationName": "Run", "Conditions": []}], )") +
                      OneState(RunToIdle)),
         false, nullptr},
        {"a named state with an empty transition list",
         MachineText("1", std::string(R"("States": [{"Name": "Idle", "Transitions": [)") + RunToIdle +
                              R"(]}, {"Name": "Run", "Transitions": []}])"),
         false, nullptr},
        {"machine kind 2 drops every transition", MachineText("2", OneState(RunToIdle)), false, nullptr},
        {"kind written as a float", MachineText("1.0", OneState(RunToIdle)), false, nullptr},
        {"kind as text", MachineText("\"1\"", OneState(RunToIdle)), false, nullptr},
        {"no kind", R"({"Name": "M", "States": []})", true, nullptr},
        {"no name", R"({"TypeID": 1, "States": [{"Name": "Idle"}]})", true, nullptr},
        {"a name that is not text", R"({"Name": 1, "TypeID": 1, "States": [{"Name": "Idle"}]})", true,
         nullptr},
        {"no states", MachineText("1", ""), false, nullptr},
        {"an empty state list", MachineText("1", R"("States": [])"), false, nullptr},
        {"a state list of another type", MachineText("1", R"("States": {})"), false, nullptr},
        {"no state survives", MachineText("1", R"("States": [{"Name": "Idle"}])"), false, nullptr},
        {"not JSON", "{\"Name\": \"M\",", false, nullptr},
        {"a root that is not an object", "[{\"Name\": \"M\", \"TypeID\": 1}]", true, nullptr},
        {"deep nesting is refused, not recursed", std::string(100000, '[') + std::string(100000, ']'), false,
         nullptr},
    };
    for (const Case& c : cases)
    {
        // A new library for each row is needed because the texts share the name M: a second load
        // of a known name would return the machine of the earlier row instead of reading the new
        // text.
        StateMachineLibrary library;
        auto machine = std::make_shared<StateMachine>();
        const bool loaded = library.LoadText(c.text, machine, c.statesOnly);
        EXPECT_EQ(loaded, c.expected != nullptr) << c.what;
        // A refused text must leave nothing in the cache. There is no machine to describe, so the
        // row ends here.
        if (!loaded)
        {
            EXPECT_EQ(library.Size(), 0u) << c.what;
            continue;
        }
        ASSERT_TRUE(machine) << c.what;
        EXPECT_EQ(Describe(*machine), c.expected) << c.what;
        // The cache and the caller must hold the same object, not equal copies.
        EXPECT_EQ(library.Find("M"), machine) << c.what;
    }
}

// Gives each test an empty asset directory of its own. EngineAssetRoot is a global, so it is
// replaced for the length of a test and put back afterwards; otherwise later tests in the same
// process would look for assets in a deleted directory.
class StateMachineFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the assignment below, or TearDown would restore the temporary path.
        savedRoot = EngineAssetRoot;
        // The process id keeps test runs that go on at the same time out of each other's files. An
        // id can be reused, so leftovers under that name are removed before the directory is made.
        root = fs::temp_directory_path() / ("kiv_state_machines_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "SM");
        EngineAssetRoot = root;
    }

    void TearDown() override
    {
        EngineAssetRoot = savedRoot;
        fs::remove_all(root);
    }

    void Write(const std::string& name, const std::string& text)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the next load sees the whole text. Opening it also truncates an existing file, which the
        // step that mends broken.json depends on.
        std::ofstream(root / "SM" / name) << text;
    }

    fs::path root;
    fs::path savedRoot;
};

// The steps share one library and build on each other, so moving one changes what the later ones
// find in the cache and the final count.
TEST_F(StateMachineFilesTest, OneMachinePerNameWhicheverLoaderBuiltIt)
{
    const std::string idleRun = OneState(
        R"({"DestinationName": "Run", "BlendTime": 0.2, "Conditions": [{"TypeID": 1, "Name": "R", "Value": true}]})");
    Write("first.json", MachineText("1", idleRun));
    // Same name as first.json but another kind and another state, so a machine built from this
    // file could not pass for the cached one.
    Write("second.json", R"({"Name": "M", "TypeID": 0, "States": [{"Name": "Other"}]})");
    Write("broken.json", R"({"Name": "B", "TypeID": 1, "States": []})");
    // A full load would refuse this text because of its empty transition list. It still succeeds
    // further down, since the name O is cached by then.
    Write("other.json", R"({"Name": "O", "TypeID": 1, "States": [{"Name": "Only", "Transitions": []}]})");

    StateMachineLibrary library;
    auto first = std::make_shared<StateMachine>();
    ASSERT_TRUE(library.Load("SM/first.json", first));
    const std::string firstDescription = "M kind 1 | | any | Idle: Run@0.2[1 R true];";
    EXPECT_EQ(Describe(*first), firstDescription);

    // Another file with the same name, through either loader: the cached machine, the file ignored.
    for (const bool statesOnly : {false, true})
    {
        auto offered = std::make_shared<StateMachine>();
        // A weak pointer watches the offered machine without keeping it alive. It expires only if
        // the load replaced the caller's handle and the library kept no reference.
        std::weak_ptr<StateMachine> released = offered;
        const bool loaded = statesOnly ? library.LoadStatesOnly("SM/second.json", offered)
                                       : library.Load("SM/second.json", offered);
        EXPECT_TRUE(loaded);
        EXPECT_EQ(offered, first);
        EXPECT_TRUE(released.expired());  // the caller's empty machine is let go
    }

    // A states-only load decides the machine a later full load of the name gets.
    auto statesOnly = std::make_shared<StateMachine>();
    ASSERT_TRUE(library.LoadStatesOnly("SM/other.json", statesOnly));
    auto full = std::make_shared<StateMachine>();
    ASSERT_TRUE(library.Load("SM/other.json", full));
    EXPECT_EQ(full, statesOnly);
    EXPECT_EQ(Describe(*full), "O kind 1 | | any | Only:;");

    // A failed load caches nothing, so the next load reads the (mended) file again.
    auto broken = std::make_shared<StateMachine>();
    EXPECT_FALSE(library.Load("SM/broken.json", broken));
    EXPECT_EQ(library.Find("B"), nullptr);
    Write("broken.json", R"({"Name": "B", "TypeID": 1, "States": [{"Name": "S", "Transitions": [)" +
                             std::string(RunToIdle) + "]}]}");
    auto mended = std::make_shared<StateMachine>();
    EXPECT_TRUE(library.Load("SM/broken.json", mended));
    EXPECT_EQ(library.Find("B"), mended);

    auto missing = std::make_shared<StateMachine>();
    EXPECT_FALSE(library.Load("SM/missing.json", missing));
    EXPECT_FALSE(library.LoadStatesOnly("SM/missing.json", missing));
    // The three are M from first.json, O from other.json and B from the mended file. The second
    // file named M and the missing file added nothing.
    EXPECT_EQ(library.Size(), 3u);

    // A null handle gets a machine of its own.
    std::shared_ptr<StateMachine> none;
    Write("third.json", R"({"Name": "T", "TypeID": 1, "States": [{"Name": "S"}]})");
    EXPECT_TRUE(library.LoadStatesOnly("SM/third.json", none));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Name, "T");
}
}  // namespace
