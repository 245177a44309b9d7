/*
 * Checks how behaviour trees are read from JSON files, made by the node factory and ticked. The
 * loading tests write JSON to a temporary folder, load it into a tree and compare a text rendering
 * of the result, together with the printed messages or the thrown error. The composite tests skip
 * the files: they hang scripted leaves under a composite and read back the status, the tick counts
 * and the entry counts. One test points the global asset root at a temporary folder and puts it
 * back at its end, so that other tests find their assets.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/world/Actor.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/bt/BT_Composite_Node.h"
#include "game/gameplay/ai/bt/BT_Inverse_Node.h"
#include "game/gameplay/ai/bt/BT_NodeType.h"
#include "game/gameplay/ai/bt/BT_Parallel_Node.h"
#include "game/gameplay/ai/bt/BT_Selector_Node.h"
#include "game/gameplay/ai/bt/BT_SequenceNode.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"
#include "game/gameplay/ai/bt/BehaviourTreeFactory.h"
#include "game/gameplay/ai/bt/BehaviourTreeFile.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_AmIHome.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_IsInCombat.h"
#include "tests/support/EstimateBounds.h"

namespace
{
namespace fs = std::filesystem;

// Both messages are compared character for character with the captured output, trailing space and
// newline included. A case that skips two elements expects the message twice in a row.
const std::string NoName = "Error no name on node. Node will be skipped. \n";
const std::string Unhandled = "Error: Unhandled node name\n";

fs::path WriteTreeFile(const std::string& text)
{
    // The counter gives each call in a process its own file, tree1.json, tree2.json and so on, so
    // one case never reads the text of another. A later run writes over the files of an earlier
    // one.
    static int counter = 0;
    const fs::path folder = fs::temp_directory_path() / "kiv_behaviour_trees";
    fs::create_directories(folder);
    const fs::path path = folder / ("tree" + std::to_string(++counter) + ".json");
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before its path is returned.
    std::ofstream(path) << text;
    return path;
}

// The tree as text: composites by kind with their children, leaves by name.
std::string Describe(const BT_Node* node)
{
    // A tree without a root is an expected result in several cases, so it gets a word of its own.
    if (node == nullptr)
    {
        return "none";
    }
    std::string name;
    // typeid on the dereferenced pointer gives the dynamic type and matches it exactly, so a class
    // derived from one of these would read as "other". Two leaves are enough to tell positions
    // apart in the loading cases; the remaining leaves all fall through to "other".
    if (typeid(*node) == typeid(BT_Selector_Node))
        name = "Selector";
    else if (typeid(*node) == typeid(BT_SequenceNode))
        name = "Sequence";
    else if (typeid(*node) == typeid(BT_Inverse_Node))
        name = "Inverse";
    else if (typeid(*node) == typeid(BT_Parallel_Node))
        name = "Parallel";
    else if (typeid(*node) == typeid(BT_Leaf_AmIHome))
        name = "AmIHome";
    else if (typeid(*node) == typeid(BT_Leaf_IsInCombat))
        name = "IsInCombat";
    else
        name = "other";
    // The flag decides whether the cast below is valid: a node that sets isComposite has to be a
    // BT_Composite_Node.
    if (!node->isComposite)
    {
        return name;
    }
    // The parentheses are written even without children, so an empty selector reads "Selector()"
    // and can't be taken for a leaf.
    std::string text = name + "(";
    const auto& children = static_cast<const BT_Composite_Node*>(node)->children;
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        // Depth first, with a comma before each child but the first: a sequence of two leaves
        // gives "Sequence(AmIHome,IsInCombat)". The recursion ends only because the children form
        // no cycle.
        text += (i ? "," : "") + Describe(children[i].get());
    }
    return text + ")";
}

// One row of the loading table: the file's text and what loading it must leave behind.
struct LoadCase
{
    // Added to the failure message, since the generated test name holds only the row's index.
    const char* what;
    const char* json;
    // The expected result in the notation of Describe, "none" for a tree without a root.
    const char* tree;
    // Everything the load may print; empty means it has to stay silent.
    std::string output;
};

class BehaviourTreeLoading : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P(BehaviourTreeLoading, BuildsTheTreeAndPrintsTheMessages)
{
    const LoadCase& c = GetParam();
    Actor owner;
    BehaviourTree tree(&owner);
    const fs::path path = WriteTreeFile(c.json);
    // The capture encloses the load alone and ends before the first expectation, so that a failure
    // report is not swallowed by it.
    testing::internal::CaptureStdout();
    LoadBehaviourTreeFile(path.string(), &tree);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Describe(tree.root.get()), c.tree) << c.what;
    EXPECT_EQ(printed, c.output) << c.what;
    // Every node is held once (by the root or its parent): nothing shares a node, nothing cycles.
    if (tree.root)
    {
        // A count of 1 means that tree.root is the sole owner: a child pointing back at the root,
        // or a list kept by the loader, would raise it. Without a root the count is 0, hence the
        // condition.
        EXPECT_EQ(tree.root.use_count(), 1) << c.what;
    }
}

// The rows also fix the order of linking. In the case with two roots, elements 0 and 1 both list
// child 2, and the last root, number 1, gets it: linking follows the chosen root, not the array
// order. In the case with decimals, 1.9 picks element 1 as the root, 2.7 links element 2, and true
// means 1, the root itself, which is not linked. The lambda builds names such as case0, because
// GoogleTest accepts no spaces or punctuation in them.
INSTANTIATE_TEST_SUITE_P(
    Files, BehaviourTreeLoading,
    ::testing::Values(
        LoadCase{"the root element named Root is a selector",
                 R"([{"Name": "Root", "Number": 0, "Root": true, "Children": [1, 2]},
                     {"Name": "Leaf_AmIHome"}, {"Name": "Sequence_Node", "Children": [3]},
                     {"Name": "Leaf_IsInCombat"}])",
                 "Selector(AmIHome,Sequence(IsInCombat))", ""},
        LoadCase{"no element carries Root: element 0 is the root",
                 R"([{"Name": "Sequence_Node", "Children": [1]}, {"Name": "Leaf_AmIHome"}])",
                 "Sequence(AmIHome)", ""},
        LoadCase{"the last root wins, whatever the value of Root",
                 R"([{"Name": "Selector_Node", "Root": 1, "Number": 0, "Children": [2]},
                     {"Name": "Inverse_Node", "Root": null, "Number": 1, "Children": [2]},
                     {"Name": "Leaf_AmIHome"}])",
                 "Inverse(AmIHome)", ""},
        LoadCase{"Root without Number is not read",
                 R"([{"Name": "Leaf_AmIHome"}, {"Name": "Inverse_Node", "Root": true, "Children": [0]}])",
                 "AmIHome", ""},
        LoadCase{"decimals are truncated and true counts as 1",
                 R"([{"Name": "Leaf_IsInCombat"},
                     {"Name": "Sequence_Node", "Root": true, "Number": 1.9, "Children": [2.7, true]},
                     {"Name": "Leaf_AmIHome"}])",
                 "Sequence(AmIHome)", ""},
        LoadCase{"a leaf's children are not linked, and the unreached node is not in the tree",
                 R"([{"Name": "Sequence_Node", "Children": [1]}, {"Name": "Leaf_AmIHome", "Children": [2]},
                     {"Name": "Leaf_IsInCombat"}])",
                 "Sequence(AmIHome)", ""},
        LoadCase{"an unknown name is skipped with its message; numbers keep addressing array positions",
                 R"([{"Name": "Sequence_Node", "Children": [1, 2]}, {"Name": "Leaf_Bogus"},
                     {"Name": "Leaf_AmIHome"}])",
                 "Sequence(AmIHome)", Unhandled},
        LoadCase{"names are matched exactly",
                 R"([{"Name": "Selector_Node", "Children": [1, 2]}, {"Name": "leaf_amihome"},
                     {"Name": "Leaf_AmIHome "}])",
                 "Selector()", Unhandled + Unhandled},
        LoadCase{"elements without a name, objects or not, are skipped with their message",
                 R"([{"Name": "Sequence_Node", "Children": [1, 2, 3]}, {"Nome": "Leaf_AmIHome"}, 7,
                     {"Name": "Leaf_IsInCombat"}])",
                 "Sequence(IsInCombat)", NoName + NoName},
        LoadCase{
            "Randomize_Node makes no node and is passed over without a message",
            R"([{"Name": "Selector_Node", "Children": [1, 2]}, {"Name": "Randomize_Node", "Children": [2]},
                     {"Name": "Leaf_AmIHome"}])",
            "Selector(AmIHome)", ""},
        LoadCase{"numbers naming no node are passed over",
                 R"([{"Name": "Sequence_Node", "Children": [5, -1, 1e12, 4294967296, 1]},
                     {"Name": "Leaf_AmIHome"}])",
                 "Sequence(AmIHome)", ""},
        LoadCase{"a root number naming no node leaves the tree without a root",
                 R"([{"Name": "Leaf_AmIHome", "Root": true, "Number": 7}])", "none", ""},
        LoadCase{"a Randomize_Node root leaves the tree without a root",
                 R"([{"Name": "Randomize_Node", "Children": [1]}, {"Name": "Leaf_AmIHome"}])", "none", ""},
        LoadCase{
            "a chain of children leading back to an ancestor is cut",
            R"([{"Name": "Sequence_Node", "Children": [1]}, {"Name": "Selector_Node", "Children": [0, 1, 2]},
                     {"Name": "Leaf_AmIHome"}])",
            "Sequence(Selector(AmIHome))", ""},
        LoadCase{"a node listed twice is linked once",
                 R"([{"Name": "Parallel_Node", "Children": [1, 1, 2]}, {"Name": "Leaf_AmIHome"},
                     {"Name": "Inverse_Node", "Children": [1]}])",
                 "Parallel(AmIHome,Inverse())", ""},
        LoadCase{"other keys are ignored and an empty array has no root", R"([])", "none", ""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// One row of the error table: a broken input and a piece of the error it must raise.
struct ErrorCase
{
    const char* what;
    const char* json;  // null: no file at all
    // Searched for within what(), so the rest of the reader's wording is free to differ.
    const char* message;
};

// The reader's errors reach the caller, and the tree keeps the root it had.
TEST(BehaviourTreeFile, ReaderErrorsPassToTheCallerAndLeaveTheTreeAsItWas)
{
    // Two rows have no text. "nesting past the limit" is recognised below by its label and gets a
    // generated file, so that label has to stay the same in both places.
    const std::vector<ErrorCase> cases = {
        {"no file", nullptr, "parse error"},
        {"a syntax error", R"([{"Name": "Leaf_AmIHome"})", "parse error"},
        {"a name that is not text", R"([{"Name": 5}])", "type must be string, but is number"},
        {"a root number that is text", R"([{"Name": "Leaf_AmIHome", "Root": 1, "Number": "0"}])",
         "type must be number, but is string"},
        {"a child number that is an object",
         R"([{"Name": "Sequence_Node", "Children": [{}]}, {"Name": "Leaf_AmIHome"}])",
         "type must be number, but is object"},
        {"nesting past the limit", nullptr, "nested too deeply"},
    };
    for (const ErrorCase& c : cases)
    {
        Actor owner;
        BehaviourTree tree(&owner);
        // A root set beforehand makes the final check meaningful: with an empty tree, a load that
        // cleared the root would look the same as one that left it alone.
        tree.root = std::make_shared<BT_Selector_Node>(&tree);
        const BT_Node* before = tree.root.get();
        // WriteTreeFile only makes names of the form tree<number>.json, so it never creates this
        // one.
        std::string path = (fs::temp_directory_path() / "kiv_behaviour_trees" / "missing.json").string();
        if (c.json != nullptr)
        {
            path = WriteTreeFile(c.json).string();
        }
        else if (std::string(c.what) == "nesting past the limit")
        {
            // One outer pair of brackets around 40 more makes 41 nested arrays. The text is valid
            // JSON, so the depth alone is what the reader can object to.
            path = WriteTreeFile("[" + std::string(40, '[') + std::string(40, ']') + "]").string();
        }
        // Caught by hand because the message is checked as well as the throw. The failure inside
        // the block is reached only when the load returns normally.
        try
        {
            LoadBehaviourTreeFile(path, &tree);
            ADD_FAILURE() << c.what << ": no error";
        }
        catch (const std::exception& error)
        {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.what << ": " << error.what();
        }
        // Compares addresses: an equal but newly made selector would fail too.
        EXPECT_EQ(tree.root.get(), before) << c.what;
    }
}

// The enemy's brain catches them: the enemy stays inert (its tree fails every tick) instead of the error
// leaving the level-loading thread.
TEST(BehaviourTreeFile, ABadTreeFileLeavesTheEnemyInert)
{
    const fs::path folder = fs::temp_directory_path() / "kiv_bad_tree_root";
    fs::create_directories(folder / "BehaviourTree");
    // The array breaks off after a comma, which is a syntax error.
    std::ofstream(folder / "BehaviourTree/AttackingEnemy.json") << R"([{"Name": "Leaf_AmIHome"}, )";
    // The asset root is a global shared with the other tests. It is restored on the last line, and
    // the expectations in between don't end the test when they fail, so they can't skip that.
    const fs::path saved = EngineAssetRoot;
    EngineAssetRoot = folder;
    Actor enemy;
    auto* brain = enemy.AddComponent<AIBehaviourCore>();
    EXPECT_NO_THROW(brain->LoadBehaviourTree(1));
    EXPECT_EQ(brain->GetTree().root, nullptr);
    EXPECT_EQ(brain->GetTree().Tick(), BT_Status::Failure);
    // The temporary root holds just the one file written above, so this covers a missing file
    // where the first call covers a malformed one.
    EXPECT_NO_THROW(brain->LoadBehaviourTree(3));  // no file at all
    EXPECT_EQ(brain->GetTree().root, nullptr);
    EngineAssetRoot = saved;
}

// The shipped trees: each kind's file reads without a message into the shape its enemy needs, and the three
// together use every node name but "Randomize_Node".
TEST(BehaviourTreeFile, TheShippedTreesReadWhole)
{
    // KIV_SOURCE_DIR has to be set in the environment and name the folder that contains
    // EngineAssets.
    const fs::path root = fs::path(std::getenv("KIV_SOURCE_DIR")) / "EngineAssets";
    // Pairs of an enemy kind and the expected shape. Since most leaves read as "other", the
    // strings pin the nesting and the number of children but not which leaf stands where; a
    // changed tree file needs its string changed here.
    const std::vector<std::pair<int, const char*>> shapes = {
        {1,
         "Selector(Sequence(other,other,other,other,Selector(Sequence(other,other,other),Sequence(other,"
         "other),"
         "other)),Sequence(IsInCombat,Inverse(AmIHome),other),Sequence(other,other))"},
        {2,
         "Selector(Sequence(other,other,other,Selector(Sequence(other,other,other),Parallel(other,other))))"},
        {3, "Selector(Sequence(other,other,other),Sequence(other,other))"},
    };
    // One flag per entry of BT_NodeNames, at the same index, gathered over all three files.
    std::vector<bool> used(BT_NodeNames.size(), false);
    for (const auto& [kind, shape] : shapes)
    {
        const fs::path path = root / AIBehaviourCore::TreeFile(kind);
        Actor owner;
        BehaviourTree tree(&owner);
        testing::internal::CaptureStdout();
        LoadBehaviourTreeFile(path.string(), &tree);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << path;
        EXPECT_EQ(Describe(tree.root.get()), shape) << path;
        // The file is parsed a second time as plain JSON because the rendering of the loaded tree
        // loses the names of most leaves.
        std::ifstream stream(path);
        for (const auto& element : nlohmann::json::parse(stream))
        {
            for (std::size_t i = 0; i < BT_NodeNames.size(); ++i)
            {
                // The or keeps a flag that an earlier element or file has set.
                used[i] = used[i] || element["Name"].get<std::string>() == BT_NodeNames[i];
            }
        }
    }
    for (std::size_t i = 0; i < BT_NodeNames.size(); ++i)
    {
        // Works both ways: an unused name fails, and so does a tree that starts to use
        // "Randomize_Node".
        EXPECT_EQ(used[i], BT_NodeNames[i] != "Randomize_Node") << BT_NodeNames[i];
    }
}

TEST(BehaviourTreeFactory, MakesEachKindAndNothingOutsideTheTable)
{
    Actor owner;
    BehaviourTree tree(&owner);
    // Runs from one below the table to one past its end. A null is expected for -1, 5 and 21, a
    // node for the other values.
    for (std::int32_t i = -1; i <= 21; ++i)
    {
        const auto node = CreateBehaviourTreeNode(static_cast<BT_NodeType>(i), &tree);
        const bool made = i >= 0 && i <= 20 && i != 5;
        // An assertion that ends the test, because the checks below dereference the node.
        ASSERT_EQ(node != nullptr, made) << i;
        if (made)
        {
            EXPECT_EQ(node->tree, &tree);
            // Values 0 to 4 are composites, 6 to 20 leaves. The flag matters to code that casts on
            // it, as Describe does.
            EXPECT_EQ(node->isComposite, i <= 4) << i;
            EXPECT_EQ(node->status, BT_Status::None);
        }
    }
    // The root kind has no class of its own: the factory answers with a plain selector.
    const std::shared_ptr<BT_Node> root = CreateBehaviourTreeNode(BT_NodeType::Root, &tree);
    const BT_Node& rootNode = *root;
    EXPECT_EQ(typeid(rootNode), typeid(BT_Selector_Node));
}

// A leaf that answers a scripted status and counts its ticks and entries.
class ScriptedLeaf : public BT_Leaf_Node
{
public:
    // The leaf never uses its tree, so it passes null, and so do the composites made below.
    explicit ScriptedLeaf(BT_Status answer) : BT_Leaf_Node(nullptr), answer(answer) {}
    // Counted apart from the ticks, because a leaf that keeps running is ticked again without
    // being entered again.
    void OnEnter() override { ++entered; }
    BT_Status Update() override
    {
        ++ticks;
        return answer;
    }
    // Open to change between ticks, so a test can let a running leaf finish.
    BT_Status answer;
    int ticks = 0;
    int entered = 0;
};

enum class CompositeKind
{
    Selector,
    Sequence,
    Inverse,
    Parallel
};

// Makes an empty composite; the caller fills its children before ticking it.
std::shared_ptr<BT_Composite_Node> Make(CompositeKind kind)
{
    switch (kind)
    {
        case CompositeKind::Selector:
            return std::make_shared<BT_Selector_Node>(nullptr);
        case CompositeKind::Sequence:
            return std::make_shared<BT_SequenceNode>(nullptr);
        case CompositeKind::Inverse:
            return std::make_shared<BT_Inverse_Node>(nullptr);
        case CompositeKind::Parallel:
            return std::make_shared<BT_Parallel_Node>(nullptr);
    }
    return nullptr;
}

// One row of the composite table: the children's answers, the composite's answer and how far it
// got.
struct CompositeCase
{
    CompositeKind kind;
    std::vector<BT_Status> children;
    BT_Status result;
    // Needs one entry per child, as it is read with the child's index.
    std::vector<int> ticks;  // per child, after one tick of the composite
};

TEST(BehaviourTreeComposites, AnswerForEveryChildStatus)
{
    using S = BT_Status;
    constexpr S N = S::None, R = S::Running, Y = S::Success, F = S::Failure;
    // The tick counts show where each kind stops. A selector goes on after None or Failure and
    // stops at Running or Success. A sequence goes on only after Success and takes None as
    // Failure. An inverse ticks its first child alone and swaps Success and Failure, but None and
    // no child at all give Failure. A parallel ticks on until a Failure; without one it is Running
    // unless all succeeded, so {Y, R, F} ticks all three and fails, while {Y, F, R} never reaches
    // the third.
    const std::vector<CompositeCase> cases = {
        {CompositeKind::Selector, {}, F, {}},
        {CompositeKind::Selector, {N, Y}, Y, {1, 1}},
        {CompositeKind::Selector, {R, Y}, R, {1, 0}},
        {CompositeKind::Selector, {Y, Y}, Y, {1, 0}},
        {CompositeKind::Selector, {F, Y}, Y, {1, 1}},
        {CompositeKind::Selector, {F, N}, F, {1, 1}},
        {CompositeKind::Sequence, {}, Y, {}},
        {CompositeKind::Sequence, {N, Y}, F, {1, 0}},
        {CompositeKind::Sequence, {R, Y}, R, {1, 0}},
        {CompositeKind::Sequence, {Y, Y}, Y, {1, 1}},
        {CompositeKind::Sequence, {F, Y}, F, {1, 0}},
        {CompositeKind::Sequence, {Y, R}, R, {1, 1}},
        {CompositeKind::Inverse, {}, F, {}},
        {CompositeKind::Inverse, {N, F}, F, {1, 0}},
        {CompositeKind::Inverse, {R}, R, {1}},
        {CompositeKind::Inverse, {Y}, F, {1}},
        {CompositeKind::Inverse, {F}, Y, {1}},
        {CompositeKind::Parallel, {}, Y, {}},
        {CompositeKind::Parallel, {N, Y}, R, {1, 1}},
        {CompositeKind::Parallel, {R, Y}, R, {1, 1}},
        {CompositeKind::Parallel, {Y, Y}, Y, {1, 1}},
        {CompositeKind::Parallel, {F, Y}, F, {1, 0}},
        {CompositeKind::Parallel, {Y, R, F}, F, {1, 1, 1}},
        {CompositeKind::Parallel, {Y, F, R}, F, {1, 1, 0}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const CompositeCase& c = cases[i];
        auto node = Make(c.kind);
        // Keeps the leaves by their own type so that their counters can be read; the composite
        // holds the same objects through its base type.
        std::vector<std::shared_ptr<ScriptedLeaf>> leaves;
        for (const BT_Status answer : c.children)
        {
            leaves.push_back(std::make_shared<ScriptedLeaf>(answer));
            node->children.push_back(leaves.back());
        }
        EXPECT_EQ(node->Tick(), c.result) << "case " << i;
        // The answer has to be stored in the node too, not just returned.
        EXPECT_EQ(node->status, c.result) << "case " << i;
        for (std::size_t j = 0; j < leaves.size(); ++j)
        {
            EXPECT_EQ(leaves[j]->ticks, c.ticks[j]) << "case " << i << " child " << j;
        }
    }
}

// A selector has no memory: its first child is ticked again while the second runs. A sequence resumes at
// its running child without ticking the ones before it, and a running child is not entered again.
TEST(BehaviourTreeComposites, SequenceResumesAtItsRunningChildAndSelectorStartsOver)
{
    auto selector = Make(CompositeKind::Selector);
    auto first = std::make_shared<ScriptedLeaf>(BT_Status::Failure);
    auto second = std::make_shared<ScriptedLeaf>(BT_Status::Running);
    selector->children = {first, second};
    selector->Tick();
    selector->Tick();
    EXPECT_EQ(first->ticks, 2);
    EXPECT_EQ(second->ticks, 2);
    EXPECT_EQ(second->entered, 1);

    // Make returns the base type, and childIndex is read below through the sequence type. The cast
    // holds because this kind makes a BT_SequenceNode.
    auto sequence = std::static_pointer_cast<BT_SequenceNode>(Make(CompositeKind::Sequence));
    auto done = std::make_shared<ScriptedLeaf>(BT_Status::Success);
    auto running = std::make_shared<ScriptedLeaf>(BT_Status::Running);
    auto last = std::make_shared<ScriptedLeaf>(BT_Status::Success);
    sequence->children = {done, running, last};
    EXPECT_EQ(sequence->Tick(), BT_Status::Running);
    EXPECT_EQ(sequence->Tick(), BT_Status::Running);
    EXPECT_EQ(done->ticks, 1);
    EXPECT_EQ(running->ticks, 2);
    EXPECT_EQ(running->entered, 1);
    // The index rests on the running child, which is how the next tick skips the finished one.
    EXPECT_EQ(sequence->childIndex, 1);
    // The third tick finishes this child and goes on to the last one within the same tick, so the
    // first child still counts one tick.
    running->answer = BT_Status::Success;
    EXPECT_EQ(sequence->Tick(), BT_Status::Success);
    EXPECT_EQ(done->ticks, 1);
    EXPECT_EQ(last->ticks, 1);
    // Finished, it starts from its first child on the next tick.
    EXPECT_EQ(sequence->Tick(), BT_Status::Success);
    EXPECT_EQ(done->ticks, 2);
}

// Without a player the distance stays at its start value; without a root a tick fails.
TEST(BehaviourTree, PlayerDistanceWaitsForAPlayerAndARootlessTreeFails)
{
    Actor owner;
    BehaviourTree tree(&owner);
    EXPECT_EQ(tree.Tick(), BT_Status::Failure);
    // The largest finite float: until a player is set, the player counts as farther away than any
    // range.
    EXPECT_EQ(tree.playerDistance, 3.4028235e38f);
    Actor player;
    // The height of 900 is there to be ignored; counted in, the distance would be about 1030
    // instead of 500.
    player.transform.SetPosition({300.0f, 900.0f, 400.0f});
    tree.player = &player;
    // An empty selector fails as well, so the tick's answer stays Failure while the distance is
    // now measured.
    tree.root = std::make_shared<BT_Selector_Node>(&tree);
    EXPECT_EQ(tree.Tick(), BT_Status::Failure);
    // Horizontal only: 300, 400 -> 500, a fast length (the bare reciprocal-square-root estimate).
    EXPECT_NEAR(tree.playerDistance, 500.0f, 500.0f * EstimateBounds::kFastLength);
}
}  // namespace
