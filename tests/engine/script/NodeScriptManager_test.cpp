/*
 * Checks how script graphs on actors are driven, both by NodeScriptManager and by the component's
 * own update. Hand-built graphs write to a log, which shows the order of events: a registered
 * graph gets its BeginPlay in the manager's first tick and its tick events after that. The record
 * tests then go through asset files, where creating a component from a record loads its graph and
 * registers it with the manager held in the service registry. That manager and the asset root are
 * global state, so the fixture sets them up before a component is made and puts them back
 * afterwards.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "engine/assets/AssetRoots.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/script/NodeScriptComponent.h"
#include "engine/script/NodeScriptManager.h"
#include "engine/script/SGNode_BeginPlay.h"
#include "engine/script/SGNode_TickEvent.h"
#include "engine/world/Actor.h"
#include "engine/world/level/ComponentRecords.h"
#include "engine/world/level/LevelLoader.h"

namespace
{
using ScriptTest::StepNode;

// An actor with a script component whose graph logs "<name> begin" and "<name> tick <dt>".
struct ScriptedActor
{
    // The step nodes keep a pointer to the log, so the log must outlive this object. Without a
    // tick event the graph only reacts to BeginPlay.
    ScriptedActor(std::string name, ScriptTest::Log& log, bool withTick = true)
    {
        // Comes first because the editor creates nodes from registered types.
        ScriptTest::RegisterTypes();
        component = actor.AddComponent<NodeScriptComponent>();
        ScriptGraphEditor& editor = *component->GetEditor();
        auto* begin = editor.CreateNode<SGNode_BeginPlay>();
        editor.RegisterEntryPoint(*begin, "");
        auto* beginStep = editor.CreateNode<StepNode>();
        beginStep->log = &log;
        beginStep->label = name + " begin";
        editor.LinkPins(begin->GetPinByName("Output").GetId(), beginStep->GetPinByName("Input").GetId());
        if (withTick)
        {
            tick = editor.CreateNode<SGNode_TickEvent>();
            editor.RegisterEntryPoint(*tick, "");
            auto* tickStep = editor.CreateNode<StepNode>();
            tickStep->log = &log;
            tickStep->label = name + " tick";
            editor.LinkPins(tick->GetPinByName("Output").GetId(), tickStep->GetPinByName("Input").GetId());
        }
    }
    // Valid only when built with a tick event, since `tick` is null otherwise.
    float LastDelta() const { return *tick->GetPinByName("Delta Time").GetValue().As<float>(); }

    Actor actor;
    // Points into `actor`, as `tick` points into the graph of this component, so neither may be
    // used after the actor is gone.
    NodeScriptComponent* component = nullptr;
    SGNode_TickEvent* tick = nullptr;
};

// Returns what the graphs printed during one manager tick, so that tests can compare it and the
// test output stays readable.
std::string Tick(Kiv::NodeScriptManager& manager, float dt)
{
    ::testing::internal::CaptureStdout();
    manager.Tick(dt);
    return ::testing::internal::GetCapturedStdout();
}

TEST(NodeScriptManager, BeginPlayOnceThenTickEveryFrameInRegistrationOrder)
{
    ScriptTest::Log log;
    ScriptedActor a("A", log);
    ScriptedActor b("B", log);
    ScriptedActor c("C", log, false);
    // Declared after the actors and therefore destroyed before them, while the components it was
    // given still exist.
    Kiv::NodeScriptManager manager;
    manager.Register(a.component);
    manager.Register(b.component);
    manager.Register(c.component);
    // Three components but two tick graphs: "C" has no tick event.
    EXPECT_EQ(manager.GetTickGraphCount(), 2u);

    EXPECT_EQ(Tick(manager, 0.016f), "\n\n\n");  // each BeginPlay prints an empty line
    // Every BeginPlay comes before the first tick event, and both phases happen within the same
    // manager tick, so no graph ticks before another has begun.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"A begin", "B begin", "C begin", "A tick", "B tick"}));
    EXPECT_EQ(a.LastDelta(), 0.016f);
    log.entries.clear();
    EXPECT_EQ(Tick(manager, 0.05f), "");
    EXPECT_EQ(log.entries, (std::vector<std::string>{"A tick", "B tick"}));
    EXPECT_EQ(b.LastDelta(), 0.05f);

    manager.Clear();
    EXPECT_EQ(manager.GetComponentCount(), 0u);
    // Clear also stops the graphs it lets go, so the tick below has nothing to run.
    EXPECT_TRUE(a.component->GetGraph()->IsStopped());
    log.entries.clear();
    EXPECT_EQ(Tick(manager, 0.05f), "");
    EXPECT_TRUE(log.entries.empty());
}

TEST(NodeScriptComponent, UpdateFiresTickWithItsOwnDeltaTime)
{
    ScriptTest::Log log;
    ScriptedActor a("A", log);
    // Never registered with a manager, so no BeginPlay is awaited and the update ticks at once.
    a.actor.Update(0.25f);
    EXPECT_EQ(log.entries, std::vector<std::string>{"A tick"});
    EXPECT_EQ(a.LastDelta(), 0.25f);
}

// A registered component's own updates fire no "TickEvent" before the manager's tick has fired its
// "BeginPlay", whatever frame times they bring (the level loader updates a fresh scene with none); from
// then on they tick with their own frame time.
TEST(NodeScriptComponent, ARegisteredGraphTicksFromItsUpdatesOnlyAfterItsBeginPlay)
{
    ScriptTest::Log log;
    ScriptedActor a("A", log);
    Kiv::NodeScriptManager manager;
    manager.Register(a.component);
    a.actor.Update(0.0f);
    a.actor.Update(0.1f);
    EXPECT_TRUE(log.entries.empty());

    EXPECT_EQ(Tick(manager, 0.016f), "\n");
    EXPECT_EQ(log.entries, (std::vector<std::string>{"A begin", "A tick"}));
    log.entries.clear();
    a.actor.Update(0.25f);
    EXPECT_EQ(log.entries, std::vector<std::string>{"A tick"});
    EXPECT_EQ(a.LastDelta(), 0.25f);
    // Releases the component while its actor is still alive.
    manager.Clear();
}

// The staged asset root of this build.
std::filesystem::path StagedAssets()
{
    const char* bin = std::getenv("KIV_BIN_DIR");
    return std::filesystem::path(bin == nullptr ? "bin" : bin) / "Assets";
}

class ScriptFromRecord : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScriptTest::RegisterTypes();
        savedRoot = EngineAssetRoot;
        EngineAssetRoot = StagedAssets();
        // Has to be in the registry before any component is created from a record, because that is
        // where the component registers itself. The registry owns the manager, and the raw pointer
        // below only borrows it.
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::NodeScriptManager>(), true);
        manager = Kiv::ServiceRegistry::Get<Kiv::NodeScriptManager>();
    }
    void TearDown() override
    {
        // Must precede clearing the registry, which destroys the manager and leaves the pointer
        // dangling.
        manager->Clear();
        Kiv::ServiceRegistry::Clear();
        EngineAssetRoot = savedRoot;
    }
    static NodeScriptComponentRecord Record(std::string script)
    {
        NodeScriptComponentRecord record;
        record.kind = NodeScriptKind;
        record.scriptName = std::move(script);
        return record;
    }

    // Actors live until after TearDown: the level reset clears the manager before the scene goes.
    Actor& NewActor() { return *actors.emplace_back(std::make_unique<Actor>()); }

    std::filesystem::path savedRoot;
    Kiv::NodeScriptManager* manager = nullptr;
    std::vector<std::unique_ptr<Actor>> actors;
};

// What a level's "NodeScript_C" component does once spawned: the level reader makes its record, the
// component loads the compiled sample script and registers with the manager, and the manager's ticks run
// it: "BeginPlay" once, then "TickEvent" every frame.
TEST_F(ScriptFromRecord, TheRotatingPlatformCirclesItsStart)
{
    // Checked up front because a script file that cannot be found gives an empty graph instead of
    // an error, which would only show up later as a wrong node count.
    ASSERT_TRUE(std::filesystem::exists(StagedAssets() / "Scripts" / "RotatingPlatform.data"));
    rapidjson::Document level;
    // The level names the script without an extension, while the file on disk is
    // RotatingPlatform.data. The other tests pass the full file name, so both forms have to load.
    level.Parse(R"({"Name": "Platform", "TypeID": -1, "CustomType": "NodeScript_C",
                    "Properties": [{"Name": "ScriptName", "Value": "RotatingPlatform"}]})");
    ASSERT_FALSE(level.HasParseError());
    const std::shared_ptr<ComponentRecord> record = LevelLoader::ReadComponentRecord(level);
    ASSERT_NE(record, nullptr);
    Actor& actor = NewActor();
    actor.transform.SetPosition({100, 20, 0});
    auto* component = actor.AddComponent<NodeScriptComponent>(*record);
    ASSERT_EQ(manager->GetComponentCount(), 1u);
    EXPECT_EQ(component->GetGraph()->GetNodes().size(), 16u);

    EXPECT_EQ(Tick(*manager, 0.5f), "\n");
    const auto position = actor.transform.GetPosition();
    // The start position is the centre of the circle and the radius is 200, with the angle in
    // radians equal to the elapsed time. After 0.5 s, x is 100 + 200 * 0.8776, about 275.5, and z
    // about 95.9, while y stays at 20.
    EXPECT_NEAR(position.x, 100 + 200 * std::cos(0.5f), 1e-3f);
    EXPECT_NEAR(position.y, 20, 1e-5f);
    EXPECT_NEAR(position.z, 200 * std::sin(0.5f), 1e-3f);
    Tick(*manager, 0.5f);
    // The angle adds up over ticks: two steps of 0.5 s give cos(1.0), so x is about 208.1.
    EXPECT_NEAR(actor.transform.GetPosition().x, 100 + 200 * std::cos(1.0f), 1e-3f);
}

TEST_F(ScriptFromRecord, EverySampleLoadsAndAMissingFileStillRegisters)
{
    for (const char* name : {"RotatingPlatform.data", "TimedPrint.data", "TimelineMover.data"})
    {
        Actor& actor = NewActor();
        auto* component = actor.AddComponent<NodeScriptComponent>(Record(name));
        EXPECT_FALSE(component->GetGraph()->GetNodes().empty()) << name;
        EXPECT_TRUE(component->GetGraph()->HasEntryPoint("BeginPlay")) << name;
        // Empties the manager between samples, so the count of 1 further down belongs to the
        // component with no file alone.
        manager->Clear();
    }
    Actor& actor = NewActor();
    auto* missing = actor.AddComponent<NodeScriptComponent>(Record("NoSuchScript.data"));
    EXPECT_TRUE(missing->GetGraph()->GetNodes().empty());
    EXPECT_EQ(manager->GetComponentCount(), 1u);
    // Registered but without a tick event, so it counts as a component and not as a tick graph.
    EXPECT_EQ(manager->GetTickGraphCount(), 0u);
    actor.Update(0.1f);  // no "TickEvent": only the argument is set
    manager->Clear();

    // A record of another kind or without a script name loads and registers nothing.
    NodeScriptComponentRecord other = Record("RotatingPlatform.data");
    other.kind = ParticleSystemKind;
    auto* ignored = actor.AddComponent<NodeScriptComponent>(other);
    EXPECT_TRUE(ignored->GetGraph()->GetNodes().empty());
    EXPECT_EQ(manager->GetComponentCount(), 0u);
}

TEST_F(ScriptFromRecord, AMalformedScriptFileLeavesAnEmptyGraph)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kiv_script_bad";
    std::filesystem::create_directories(folder / "Scripts");
    {
        // The inner block closes the stream, so the bytes are on disk before the component reads
        // them.
        std::ofstream file(folder / "Scripts" / "Broken.data", std::ios::binary);
        std::vector<std::uint8_t> bytes = nlohmann::json::to_bson(nlohmann::json{{"nodes", {{{"id", 1}}}}});
        // A BSON document begins with its total length, so half of the bytes contradict their own
        // header and parsing must fail.
        bytes.resize(bytes.size() / 2);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Points the loader at the temporary folder. TearDown restores the saved root.
    EngineAssetRoot = folder;
    Actor& actor = NewActor();
    auto* component = actor.AddComponent<NodeScriptComponent>(Record("Broken.data"));
    EXPECT_TRUE(component->GetGraph()->GetNodes().empty());
    // A file that cannot be parsed is treated like one that does not exist: the component
    // registers with an empty graph.
    EXPECT_EQ(manager->GetComponentCount(), 1u);
    std::filesystem::remove_all(folder);
}
}  // namespace
