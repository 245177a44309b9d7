// Effect pools and effect actors with real definition and particle-system files in a scratch asset root
// and the real mesh library: definitions, timing of entries, ending and looping, callbacks, following,
// pools and spawning, the active list, the pool configuration with its bounds, and the gallery.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/MeshLibrary.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/Emitter.h"
#include "engine/render/Mesh.h"
#include "engine/render/rive/DebugTextManager.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/world/components/ParticleSystemComponent.h"
#include "tests/engine/render/RiveTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
using Kiv::VFXActor;
using Kiv::VFXManager;
using Matrix = CommonUtilities::Matrix4x4<float>;
using Vector3 = CommonUtilities::Vector3<float>;

constexpr const char* ShortSystem =
    R"({"Emitters": [{"Settings": {"emitterType": 1, "lifetimeRange": {"x": 1, "y": 1.5}}}]})";
constexpr const char* LongSystem =
    R"({"Emitters": [{"Settings": {"emitterType": 1, "lifetimeRange": {"x": 1, "y": 3}}}]})";

class Effects : public RiveTest::InterfaceTest
{
protected:
    void SetUp() override
    {
        WriteAsset("VFX/PS_Short.json", ShortSystem);
        WriteAsset("VFX/PS_Long.json", LongSystem);
        WriteAsset("VFX/PS_None.json", R"({"Emitters": [{"Settings": {"emitterType": 5}}]})");
        RegisterMeshLibrary();
    }
    static void RegisterMeshLibrary()
    {
        auto library = std::make_unique<Kiv::MeshLibrary>();
        library->LoadDefaults();
        Kiv::ServiceRegistry::Register(std::move(library));
    }
    // An actor with the definition text written under the name.
    std::unique_ptr<VFXActor> Load(const std::string& name, const std::string& text)
    {
        WriteAsset(name, text);
        auto actor = std::make_unique<VFXActor>();
        EXPECT_TRUE(actor->LoadDefinition(name)) << text;
        return actor;
    }
    static std::string Systems(const std::string& entries)
    {
        return R"({"ParticleSystems": [)" + entries + "]}";
    }
    static ParticleSystemComponent& Component(const VFXActor& actor, std::size_t index)
    {
        return *actor.GetParticleSystems()[index]->component;
    }
};

// Times count only when written with a fraction; the durations come from the latest ends of the entries
// and of the particles' lives; an empty definition lasts a tenth of a second.
TEST_F(Effects, DefinitionsGiveTheEntriesAndDurations)
{
    const auto actor = Load("VFX/Defs/Timed.json", R"({
        "MeshGroups": [{"ContentPath": "Cube", "StartingOffset": 0.25, "PlayTime": 2},
                       {"ContentPath": "Cube", "StartingOffset": 1, "PlayTime": 1.5e0},
                       {"ContentPath": "Meshes/Missing.fbx"}, {"PlayTime": 1.0}, "Cube"],
        "ParticleSystems": [{"ContentPath": "VFX/PS_Short.json", "PlayTime": 2.0},
                            {"ContentPath": "VFX/PS_None.json"},
                            {"ContentPath": "VFX/PS_Long.json", "StartingOffset": 0.5,
                             "LocalTransform": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1]}],
        "IsLooping": true, "InheritRotation": false})");
    const auto& groups = actor->GetMeshGroups();
    ASSERT_NE(groups[1], nullptr);
    EXPECT_EQ(groups[2], nullptr);  // the missing mesh and the elements without a path are left out
    EXPECT_EQ(groups[0]->startingOffset, 0.25f);
    EXPECT_EQ(groups[0]->playTime, 1.0f);  // 2 is an integer: the default stays
    EXPECT_EQ(groups[1]->startingOffset, 0.0f);
    EXPECT_EQ(groups[1]->playTime, 1.5f);
    EXPECT_EQ(groups[0]->mesh.get(), Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->GetMesh("Cube").get());
    ASSERT_EQ(groups[0]->materials.size(), 1u);  // the default material
    EXPECT_EQ(groups[0]->renderKeys.size(), groups[0]->mesh->submeshes.size());
    EXPECT_EQ(groups[0]->renderKeys, groups[1]->renderKeys);  // same mesh, submesh and material name
    EXPECT_NE(groups[0]->id, groups[1]->id);

    const auto& systems = actor->GetParticleSystems();
    ASSERT_NE(systems[1], nullptr);
    EXPECT_EQ(systems[2], nullptr);  // a file that builds no emitter is left out
    EXPECT_EQ(systems[0]->playTime, 2.0f);
    EXPECT_EQ(systems[1]->contentPath, "VFX/PS_Long.json");
    EXPECT_EQ(systems[1]->localTransform.GetPosition(), (Vector3{7, 8, 9}));
    EXPECT_EQ(systems[1]->component->GetOwner(), actor.get());
    EXPECT_TRUE(actor->IsLooping());
    EXPECT_FALSE(actor->GetInheritRotation());

    EXPECT_FLOAT_EQ(actor->GetMeshDuration(), 1.5f);      // 1.25 and 1.5
    EXPECT_FLOAT_EQ(actor->GetParticleDuration(), 2.0f);  // 2.0 and 1.5
    EXPECT_FLOAT_EQ(actor->GetTotalTime(), 2.0f);
    EXPECT_FLOAT_EQ(actor->GetLifetime(), 4.5f);  // 1.5 + 3 for the long particles
    EXPECT_EQ(actor->archetype, ActorArchetype::VFXActor);
    EXPECT_FALSE(actor->IsActive());

    const auto empty = Load("VFX/Defs/Empty.json", "{}");
    EXPECT_FLOAT_EQ(empty->GetTotalTime(), 0.1f);
    EXPECT_FLOAT_EQ(empty->GetLifetime(), 0.1f);
    EXPECT_EQ(empty->GetMeshDuration(), 0.0f);
    EXPECT_EQ(empty->GetParticleDuration(), 0.0f);
}

// At most eight mesh groups and four particle systems; other forms of the local transform give the
// identity; unreadable definitions and a missing mesh library fail.
TEST_F(Effects, DefinitionLimitsAndFailures)
{
    std::string groups;
    std::string systems;
    for (int i = 0; i < 9; ++i)
    {
        groups += std::string(i ? "," : "") + R"({"ContentPath": "Cube", "LocalTransform": [1, 2, 3]})";
        systems += std::string(i ? "," : "") + R"({"ContentPath": "VFX/PS_Short.json"})";
    }
    const auto full = Load("VFX/Defs/Full.json",
                           R"({"MeshGroups": [)" + groups + R"(], "ParticleSystems": [)" + systems + "]}");
    for (const auto& group : full->GetMeshGroups())
    {
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->localTransform, Matrix());
    }
    for (const auto& system : full->GetParticleSystems())
    {
        ASSERT_NE(system, nullptr);
    }

    VFXActor actor;
    for (const char* text : {"", "[1, 2]", "{\"MeshGroups\": ", "nonsense"})
    {
        EXPECT_FALSE(actor.LoadDefinitionText(text)) << text;
    }
    EXPECT_FALSE(actor.LoadDefinition("VFX/Defs/Nowhere.json"));
    Kiv::ServiceRegistry::Clear();
    EXPECT_FALSE(actor.LoadDefinition("VFX/Defs/Full.json"));
    EXPECT_FALSE(actor.LoadDefinitionText("{}"));
}

// A particle system whose file is missing or broken is left out of the effect, like one without emitters;
// the effect and its pool are still built (the reader's errors used to end the process at start-up).
TEST_F(Effects, MissingOrBrokenParticleSystemsAreLeftOut)
{
    WriteAsset("VFX/PS_Broken.json", R"({"Emitters": [{"Settings": {"emitterType": 1}}, 7]})");
    WriteAsset("VFX/PS_Malformed.json", R"({"Emitters": [)");
    const std::string definition = Systems(R"({"ContentPath": "VFX/PS_Missing.json"},
        {"ContentPath": "VFX/PS_Broken.json"}, {"ContentPath": "VFX/PS_Malformed.json"},
        {"ContentPath": "VFX/PS_Long.json", "PlayTime": 1.0})");
    const auto actor = Load("VFX/Defs/Partly.json", definition);
    const auto& systems = actor->GetParticleSystems();
    ASSERT_NE(systems[0], nullptr);
    EXPECT_EQ(systems[0]->contentPath, "VFX/PS_Long.json");
    EXPECT_EQ(systems[1], nullptr);
    EXPECT_FLOAT_EQ(actor->GetLifetime(), 4.0f);  // 1 + 3 for the long particles

    VFXActor fromText;
    EXPECT_TRUE(fromText.LoadDefinitionText(definition));
    ASSERT_NE(fromText.GetParticleSystems()[0], nullptr);
    EXPECT_EQ(fromText.GetParticleSystems()[1], nullptr);

    WriteAsset("Configuration/VFXManager.json",
               R"({"VFXPools": [{"Name": "Partly", "Path": "VFX/Defs/Partly.json", "PoolCount": 2}]})");
    VFXManager manager;
    manager.LoadConfig();
    ASSERT_NE(manager.FindPool("Partly"), nullptr);
    EXPECT_EQ(manager.FindPool("Partly")->actors.size(), 2u);
}

// A system starts on the second manager update after the spawn (the update inside Play counts as none),
// stops spawning once its play time has passed, and the effect ends once its lifetime has passed. A mesh
// group shows inside its window with its progress.
TEST_F(Effects, EntriesFollowTheirWindowsAndTheEffectEnds)
{
    VFXManager manager;
    WriteAsset("VFX/Defs/Burst.json", R"({
        "MeshGroups": [{"ContentPath": "Cube", "StartingOffset": 0.5, "PlayTime": 1.0}],
        "ParticleSystems": [{"ContentPath": "VFX/PS_Short.json", "StartingOffset": 0.0, "PlayTime": 0.5}]})");
    manager.CreatePool("Burst", "VFX/Defs/Burst.json", 1);
    VFXActor* actor = manager.Spawn("Burst", nullptr, nullptr, false);
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(actor->IsActive());
    ParticleSystemComponent& system = Component(*actor, 0);
    const Kiv::MeshVFXEntry& group = *actor->GetMeshGroups()[0];
    EXPECT_EQ(system.GetPlayState(), ParticleSystemComponent::Stopping);
    manager.Update(0.25f);
    EXPECT_EQ(system.GetPlayState(), ParticleSystemComponent::Stopping);
    manager.Update(0.25f);
    EXPECT_EQ(system.GetPlayState(), ParticleSystemComponent::Playing);
    EXPECT_FALSE(group.visible);
    manager.Update(0.25f);  // elapsed 0.5 before this update: the group's window is still ahead
    EXPECT_FALSE(group.visible);
    EXPECT_EQ(system.GetPlayState(), ParticleSystemComponent::Stopping);
    manager.Update(0.25f);
    EXPECT_TRUE(group.visible);
    EXPECT_FLOAT_EQ(group.progress, 0.25f);
    manager.Update(0.5f);
    EXPECT_FLOAT_EQ(group.progress, 0.5f);
    manager.Update(0.5f);  // elapsed 1.5 before this update: the window has closed
    EXPECT_FALSE(group.visible);
    EXPECT_FLOAT_EQ(group.progress, 0.5f);
    // Lifetime 2.0 (0.5 + 1.5 of particle life): still playing at 2.0, ended after it.
    manager.Update(0.0f);
    ASSERT_EQ(manager.GetActive().size(), 1u);
    EXPECT_FLOAT_EQ(actor->GetElapsed(), 2.0f);
    EXPECT_TRUE(actor->IsActive());
    manager.Update(0.25f);
    EXPECT_FALSE(actor->IsActive());
    EXPECT_TRUE(manager.GetActive().empty());
    EXPECT_EQ(system.GetPlayState(), ParticleSystemComponent::Stopped);

    // An empty definition lasts about a tenth of a second.
    WriteAsset("VFX/Defs/Empty.json", "{}");
    manager.CreatePool("Empty", "VFX/Defs/Empty.json", 1);
    VFXActor* empty = manager.Spawn("Empty", nullptr, nullptr, false);
    manager.Update(0.05f);
    manager.Update(0.05f);
    EXPECT_TRUE(empty->IsActive());
    manager.Update(0.05f);
    EXPECT_FALSE(empty->IsActive());
}

// Windows of no length: a group or system whose play time is 0 is never shown or played (the group's
// progress stays a number), a mesh-groups callback is due at once, and the effect still ends once the
// longest particle life has passed (no window counts toward the total time, which falls back to 0.1).
TEST_F(Effects, ZeroPlayTimesShowAndPlayNothing)
{
    VFXManager manager;
    WriteAsset("VFX/Defs/Zero.json", R"({
        "MeshGroups": [{"ContentPath": "Cube", "StartingOffset": 0.0, "PlayTime": 0.0}],
        "ParticleSystems": [{"ContentPath": "VFX/PS_Short.json", "PlayTime": 0.0}]})");
    manager.CreatePool("Zero", "VFX/Defs/Zero.json", 1);
    VFXActor* actor = manager.Spawn("Zero", nullptr, nullptr, false);
    ASSERT_NE(actor, nullptr);
    EXPECT_FLOAT_EQ(actor->GetTotalTime(), 0.1f);
    EXPECT_FLOAT_EQ(actor->GetLifetime(), 1.5f);
    EXPECT_EQ(actor->GetMeshDuration(), 0.0f);
    int done = 0;
    actor->SetOnFinished([&done] { ++done; }, VFXActor::MeshGroupsDone);
    manager.Update(0.0f);
    EXPECT_EQ(done, 1);
    const Kiv::MeshVFXEntry& group = *actor->GetMeshGroups()[0];
    for (int i = 0; i < 12; ++i)
    {
        manager.Update(0.125f);
        EXPECT_FALSE(group.visible);
        EXPECT_EQ(group.progress, 0.0f);
        EXPECT_EQ(Component(*actor, 0).GetPlayState(), ParticleSystemComponent::Stopping);
        EXPECT_EQ(Component(*actor, 0).GetEmitter(0)->GetVertexCount(), 0u);
    }
    EXPECT_TRUE(actor->IsActive());
    manager.Update(0.125f);
    EXPECT_FALSE(actor->IsActive());
    EXPECT_TRUE(manager.GetActive().empty());
}

// A looping effect plays until it is told to end its loop; it then ends once a cycle passes its
// lifetime. A mode-0 callback fires once when the mesh groups are done, although the effect loops on.
TEST_F(Effects, LoopingAndFinishedCallbacks)
{
    VFXManager manager;
    WriteAsset("VFX/Defs/Loop.json", R"({"IsLooping": true,
        "MeshGroups": [{"ContentPath": "Cube", "PlayTime": 0.5}],
        "ParticleSystems": [{"ContentPath": "VFX/PS_Short.json", "PlayTime": 1.0}]})");
    manager.CreatePool("Loop", "VFX/Defs/Loop.json", 1);
    VFXActor* actor = manager.Spawn("Loop", nullptr, nullptr, false);
    int meshDone = 0;
    actor->SetOnFinished([&meshDone] { ++meshDone; }, VFXActor::MeshGroupsDone);
    for (int i = 0; i < 100; ++i)
    {
        manager.Update(0.125f);
    }
    EXPECT_TRUE(actor->IsActive());
    EXPECT_EQ(meshDone, 1);
    EXPECT_LE(actor->GetElapsed(), actor->GetTotalTime());

    actor->EndLoop();
    int updates = 0;
    while (actor->IsActive() && updates < 100)
    {
        manager.Update(0.125f);
        ++updates;
    }
    EXPECT_FALSE(actor->IsActive());
    EXPECT_GE(updates * 0.125f, actor->GetLifetime() - actor->GetTotalTime());
    EXPECT_LE(updates * 0.125f, actor->GetLifetime() + 0.125f);

    // A new callback drops the previous one unheard; a mode-1 callback fires when the systems are done.
    int dropped = 0;
    int particlesDone = 0;
    manager.Spawn("Loop", nullptr, nullptr, false);
    actor->SetOnFinished([&dropped] { ++dropped; }, VFXActor::WhenStopped);
    actor->SetOnFinished([&particlesDone] { ++particlesDone; }, VFXActor::ParticleSystemsDone);
    for (int i = 0; i < 7; ++i)
    {
        manager.Update(0.125f);
    }
    EXPECT_EQ(particlesDone, 0);
    manager.Update(0.125f);  // elapsed reaches the systems' 1.0
    EXPECT_EQ(particlesDone, 1);
    manager.Update(0.125f);
    EXPECT_EQ(particlesDone, 1);
    actor->Stop();
    EXPECT_EQ(dropped, 0);
}

// A pool hands its actors out in turn: a fourth spawn from a pool of three restarts the first, whose
// stop callback fires. An actor stopped and spawned again before the next update is listed once, so it
// advances once per update.
TEST_F(Effects, PoolsHandOutActorsInTurnAndListEachOnce)
{
    VFXManager manager;
    WriteAsset("VFX/Defs/Short.json", Systems(R"({"ContentPath": "VFX/PS_Short.json", "PlayTime": 1.0})"));
    manager.CreatePool("Three", "VFX/Defs/Short.json", 3);
    ASSERT_EQ(manager.FindPool("Three")->actors.size(), 3u);
    EXPECT_EQ(manager.Spawn("Nothing", nullptr, nullptr, false), nullptr);

    std::vector<VFXActor*> spawned;
    int restarted = 0;
    for (int i = 0; i < 4; ++i)
    {
        spawned.push_back(manager.Spawn("Three", nullptr, nullptr, false));
        if (i == 0)
        {
            spawned[0]->SetOnFinished([&restarted] { ++restarted; }, VFXActor::WhenStopped);
        }
    }
    EXPECT_EQ(spawned[3], spawned[0]);
    EXPECT_NE(spawned[1], spawned[0]);
    EXPECT_EQ(restarted, 1);
    EXPECT_EQ(manager.GetActive().size(), 3u);

    spawned[1]->Stop();
    EXPECT_EQ(manager.Spawn("Three", nullptr, nullptr, false), spawned[1]);
    EXPECT_EQ(manager.GetActive().size(), 3u);
    manager.Update(0.25f);
    EXPECT_FLOAT_EQ(spawned[1]->GetElapsed(), 0.25f);
    spawned[2]->Stop();
    manager.Update(0.25f);
    EXPECT_EQ(manager.GetActive().size(), 2u);

    // Resetting stops every actor without its callback and starts each pool over.
    int unheard = 0;
    spawned[0]->SetOnFinished([&unheard] { ++unheard; }, VFXActor::WhenStopped);
    manager.ResetAll();
    EXPECT_EQ(unheard, 0);
    EXPECT_TRUE(manager.GetActive().empty());
    EXPECT_FALSE(spawned[0]->IsActive());
    EXPECT_EQ(manager.Spawn("Three", nullptr, nullptr, false), spawned[0]);
    EXPECT_EQ(manager.GetActive().size(), 1u);
}

// A followed transform is tracked with its rotation (unless the definition says not to) and without its
// scale; the velocity moves the effect, also while following.
TEST_F(Effects, FollowingAndMoving)
{
    VFXManager manager;
    WriteAsset("VFX/Defs/Turning.json", "{}");
    WriteAsset("VFX/Defs/Upright.json", R"({"InheritRotation": false})");
    manager.CreatePool("Turning", "VFX/Defs/Turning.json", 1);
    manager.CreatePool("Upright", "VFX/Defs/Upright.json", 1);
    // A quarter turn about y, scaled by 2, at (100, 0, 0).
    Matrix target({0, 0, -2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 100, 0, 0, 1});
    const Vector3 rise{0, 100, 0};
    VFXActor* turning = manager.Spawn("Turning", &target, &rise, true);
    VFXActor* upright = manager.Spawn("Upright", &target, nullptr, true);
    target.SetPosition({200, 0, 50});
    turning->UpdateEntries(0.5f);
    upright->UpdateEntries(0.5f);
    EXPECT_EQ(turning->transform.GetPosition(), (Vector3{200, 50, 50}));
    EXPECT_NEAR(turning->transform.GetRight().z, -1.0f, 1e-3f);
    EXPECT_NEAR(turning->transform.GetRight().Length(), 1.0f, 1e-3f);
    EXPECT_EQ(upright->transform.GetPosition(), (Vector3{200, 0, 50}));
    EXPECT_NEAR(upright->transform.GetRight().x, 1.0f, 1e-6f);

    // Without follow: placed once, then moved by the velocity.
    Matrix start;
    start.SetPosition({10, 20, 30});
    VFXActor* moving = manager.Spawn("Upright", &start, &rise, false);
    start.SetPosition({0, 0, 0});
    moving->UpdateEntries(1.0f);
    EXPECT_EQ(moving->transform.GetPosition(), (Vector3{10, 120, 30}));
    EXPECT_FALSE(moving->IsFollowing());
}

// The inherited velocity reaches every emitter; a stop clears it.
TEST_F(Effects, InheritedVelocityReachesTheEmitters)
{
    const auto actor = Load("VFX/Defs/Two.json", Systems(R"({"ContentPath": "VFX/PS_Short.json"},
                                                            {"ContentPath": "VFX/PS_Long.json"})"));
    actor->SetInheritedVelocity({true, 3.0f, 0.0f, -3.0f});
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(Component(*actor, i).GetEmitter(0)->GetInheritedVelocity().enabled);
        EXPECT_EQ(Component(*actor, i).GetEmitter(0)->GetInheritedVelocity().z, -3.0f);
    }
    actor->Stop();
    EXPECT_FALSE(Component(*actor, 1).GetEmitter(0)->GetInheritedVelocity().enabled);
}

// The configuration builds the pools it lists well; counts of 0 or less build none, a huge count is cut,
// a definition that fails leaves no pool, and malformed elements are skipped.
TEST_F(Effects, TheConfigurationBuildsBoundedPools)
{
    WriteAsset("VFX/Defs/Empty.json", "{}");
    WriteAsset("Configuration/VFXManager.json", R"({"VFXPools": [
        {"Name": "Two", "Path": "VFX/Defs/Empty.json", "PoolCount": 2},
        {"Name": "Zero", "Path": "VFX/Defs/Empty.json", "PoolCount": 0},
        {"Name": "Negative", "Path": "VFX/Defs/Empty.json", "PoolCount": -3},
        {"Name": "Huge", "Path": "VFX/Defs/Empty.json", "PoolCount": 2147483647},
        {"Name": "Broken", "Path": "VFX/Defs/Missing.json", "PoolCount": 2},
        {"Name": "Fraction", "Path": "VFX/Defs/Empty.json", "PoolCount": 2.0},
        {"Name": "Text", "Path": "VFX/Defs/Empty.json", "PoolCount": "2"},
        {"Name": "TooBig", "Path": "VFX/Defs/Empty.json", "PoolCount": 4294967296},
        {"Name": "", "Path": "VFX/Defs/Empty.json", "PoolCount": 1},
        {"Name": "NoPath", "PoolCount": 1},
        7,
        {"Name": "Two", "Path": "VFX/Defs/Empty.json", "PoolCount": 1},
        {"Name": "Huge", "Path": "VFX/Defs/Empty.json", "PoolCount": 2147483647}
    ]})");
    VFXManager manager;
    manager.LoadConfig();
    EXPECT_EQ(manager.GetPools().size(), 2u);
    ASSERT_NE(manager.FindPool("Two"), nullptr);
    EXPECT_EQ(manager.FindPool("Two")->actors.size(), 3u);  // a second element adds to the pool
    ASSERT_NE(manager.FindPool("Huge"), nullptr);
    // Listed twice, the pool still holds no more than the bound.
    EXPECT_EQ(manager.FindPool("Huge")->actors.size(), static_cast<std::size_t>(VFXManager::MaxPoolActors));
    EXPECT_EQ(manager.Spawn("Broken", nullptr, nullptr, false), nullptr);
    EXPECT_GE(manager.GetActive().capacity(), 128u);

    EXPECT_TRUE(VFXManager::ReadPoolConfigText("").empty());
    EXPECT_TRUE(VFXManager::ReadPoolConfigText(R"({"VFXPools": {}})").empty());
    EXPECT_TRUE(VFXManager::ReadPoolConfigText(std::string(100000, '[')).empty());
    const auto one =
        VFXManager::ReadPoolConfigText(R"({"VFXPools": [{"Name": "A", "Path": "B", "PoolCount": -1}]})");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].count, -1);

    // Without the file no pool exists and every spawn is refused.
    std::filesystem::remove(folder / "Configuration/VFXManager.json");
    VFXManager none;
    none.LoadConfig();
    EXPECT_TRUE(none.GetPools().empty());
}

// A configuration that lists pools without end builds no more than the bounds: MaxPools pools and MaxActors
// actors in all (MaxPoolActors a pool, however often its name is listed), in file order, and one log line
// names the file and what was left out.
TEST_F(Effects, AConfigurationListingTooManyPoolsIsCutAtTheBounds)
{
    WriteAsset("VFX/Defs/Empty.json", "{}");
    // `names` entries named prefix0, prefix1, ... (or all named prefix when numbered is false).
    const auto entries =
        [](const std::string& prefix, int names, const std::string& count, bool numbered = true)
    {
        std::string text;
        for (int i = 0; i < names; ++i)
        {
            text += std::string(i == 0 ? "" : ", ") + R"({"Name": ")" + prefix +
                    (numbered ? std::to_string(i) : "") +
                    R"(", "Path": "VFX/Defs/Empty.json", "PoolCount": )" + count + "}";
        }
        return text;
    };
    const std::string file = "Effect pools \"Configuration/VFXManager.json\" read in part: ";
    const std::string bounds = "it asks for more than 128 pools, 256 actors a pool or 1024 actors in all; ";
    struct Case
    {
        const char* name;
        std::string list;
        std::size_t pools;
        std::int32_t actors;
        std::string line;
    };
    const Case cases[] = {
        {"many names", entries("P", 300, "1"), 128, 128,
         file + bounds + "left out: 172 pools (\"P128\", \"P129\", \"P130\" and 169 more)\n"},
        {"many actors", entries("Q", 200, "10"), 103, 1024,
         file + bounds +
             "left out: 97 pools (\"Q103\", \"Q104\", \"Q105\" and 94 more) and 6 actors of the pools "
             "built\n"},
        {"one name listed again and again", entries("Huge", 3, "2147483647", false), 1, 256,
         file + bounds + "left out: 6442450685 actors of the pools built\n"},
        {"malformed entries beside", R"({"Name": 1}, )" + entries("R", 130, "1"), 128, 128,
         file + "1 of its 131 entries lack a non-empty \"Name\" or \"Path\" or an integer \"PoolCount\"; " +
             bounds + "left out: those entries and 2 pools (\"R128\" and \"R129\")\n"},
        {"a name as long as a file allows", entries(std::string(200, 'n'), 129, "1"), 128, 128,
         file + bounds + "left out: 1 pool (\"" + std::string(40, 'n') + "...\")\n"},
    };
    for (const Case& c : cases)
    {
        WriteAsset("Configuration/VFXManager.json", R"({"VFXPools": [)" + c.list + "]}");
        const KivTest::LogCapture log;
        VFXManager manager;
        manager.LoadConfig();
        EXPECT_EQ(manager.GetPools().size(), c.pools) << c.name;
        EXPECT_EQ(manager.GetActorCount(), c.actors) << c.name;
        std::size_t actors = 0;
        for (const auto& [name, pool] : manager.GetPools())
        {
            EXPECT_LE(pool.actors.size(), static_cast<std::size_t>(VFXManager::MaxPoolActors)) << c.name;
            actors += pool.actors.size();
        }
        EXPECT_EQ(actors, static_cast<std::size_t>(c.actors)) << c.name;
        EXPECT_NE(log.Text().find(c.line), std::string::npos) << c.name << "\n" << log.Text();
        // Built up to the bounds, a manager builds nothing more when asked directly.
        if (manager.GetPools().size() == VFXManager::MaxPools)
        {
            EXPECT_EQ(manager.CreatePool("OneMore", "VFX/Defs/Empty.json", 1), 0) << c.name;
            EXPECT_EQ(manager.FindPool("OneMore"), nullptr) << c.name;
        }
    }
}

// The gallery lays the pools out on a square grid in map order, labels each once at height 300 with half
// scale, replays each pool's first actor at its cell, and flies pools named with "Ribbon" around their
// cell at radius 150 and 80 degrees a second.
TEST_F(Effects, TheGalleryLaysOutAndReplaysThePools)
{
    RegisterContext(64, 64);
    RegisterMeshLibrary();
    WriteAsset("Rive/label.riv", R"({"format": "vui", "version": 1,
      "viewModels": [{"name": "Label", "properties": [{"name": "text", "kind": "string"}]}],
      "artboards": [{"name": "Label", "width": 20, "height": 10, "viewModel": "Label",
        "nodes": [{"type": "text", "name": "t", "size": 4, "fill": "#ffffff"}],
        "bindings": [{"node": "t", "attribute": "text", "property": "text"}]}]})");
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::DebugTextManager>());
    Kiv::DebugTextManager& labels = *Kiv::ServiceRegistry::Get<Kiv::DebugTextManager>();
    ASSERT_TRUE(labels.Initialize("Rive/label.riv", "text"));
    WriteAsset("VFX/Defs/Second.json", R"({"MeshGroups": [{"ContentPath": "Cube", "PlayTime": 1.0}]})");
    VFXManager manager;
    for (const char* name : {"A", "B", "C", "D", "TrailRibbon"})
    {
        manager.CreatePool(name, "VFX/Defs/Second.json", 1);
    }
    manager.galleryMode = true;
    constexpr float Dt = 0.5f;
    manager.Update(Dt);
    EXPECT_EQ(manager.GetGridSize(), 3);
    ASSERT_EQ(labels.GetLabelCount(), 5u);
    const float columns[3] = {1650.0f, 550.0f, -550.0f};
    std::size_t index = 0;
    for (const auto& [name, pool] : manager.GetPools())
    {
        const Vector3 cell{-1650.0f + 1100.0f * static_cast<float>(index / 3), 50.0f, columns[index % 3]};
        const VFXActor& first = *pool.actors.front();
        EXPECT_TRUE(first.IsActive()) << name;
        EXPECT_TRUE(manager.GetLabelledPools().contains(name));
        Kiv::DebugTextLabel* label = labels.GetLabel(index);
        EXPECT_EQ(label->text, name);
        EXPECT_EQ(label->position, cell + Vector3(0, 250, 0)) << name;
        EXPECT_EQ(label->scale.load(), 0.5f);
        if (name == "TrailRibbon")
        {
            const GalleryOrbit& orbit = manager.GetGalleryOrbits().at(name);
            EXPECT_EQ(orbit.centre, cell);
            EXPECT_EQ(orbit.angle, 40.0f);
            const Vector3 offset = first.transform.GetPosition() - cell;
            EXPECT_NEAR(offset.x, 150.0f * std::cos(40.0f * 0.017453292f), 1e-2f);
            EXPECT_NEAR(offset.z, 150.0f * std::sin(40.0f * 0.017453292f), 1e-2f);
            EXPECT_TRUE(first.IsFollowing());
        }
        else
        {
            EXPECT_EQ(first.transform.GetPosition(), cell) << name;
        }
        ++index;
    }
    // The one-second effects end in the third update and are replayed in the fourth; labels are made once.
    manager.Update(Dt);
    EXPECT_EQ(manager.GetActive().size(), 5u);
    manager.Update(Dt);
    EXPECT_TRUE(manager.GetActive().empty());
    manager.Update(Dt);
    EXPECT_EQ(manager.GetActive().size(), 5u);
    EXPECT_EQ(labels.GetLabelCount(), 5u);
    // Nine orbit updates of 40 degrees wrap once past 360.
    for (int i = 0; i < 5; ++i)
    {
        manager.Update(Dt);
    }
    EXPECT_FLOAT_EQ(manager.GetGalleryOrbits().at("TrailRibbon").angle, 0.0f);

    manager.galleryMode = false;
    manager.Update(Dt);
    EXPECT_TRUE(manager.GetLabelledPools().empty());
    manager.ResetAll();
    EXPECT_TRUE(manager.GetGalleryOrbits().empty());
}

}  // namespace
