/*
 * Checks ParticleSystemComponent from loading to playback. The loading test writes small JSON
 * files into a temporary asset root and adds components built from records, so the path runs from
 * the record's file name through the disk to the component's name, emitters and spawn origin. The
 * playback test hands over hand-made emitters that log their calls, which turns the order of calls
 * into a list that can be compared. EngineAssetRoot is global, so the fixture swaps it before each
 * test and puts it back afterwards.
 */
#include "engine/world/components/ParticleSystemComponent.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/render/Emitter.h"
#include "engine/world/Actor.h"
#include "engine/world/level/ComponentRecords.h"

namespace
{
// An emitter that writes what it is asked to do into a shared journal.
class JournalEmitter : public Emitter
{
public:
    // Keeps a reference to the caller's journal, so that vector must be alive for every call that
    // reaches the emitter.
    JournalEmitter(std::vector<std::string>& journal, std::string label, float lifetime)
        : journal(journal), label(std::move(label)), lifetime(lifetime)
    {
    }
    void Update(float deltaSeconds) override
    {
        // std::to_string prints a float with six decimals, so a step of 0.5 is logged as "a update
        // 0.500000"; the expected lists depend on that format.
        journal.push_back(label + " update " + std::to_string(deltaSeconds));
    }
    void Play() override
    {
        // The base handles the call before the entry is written; this override adds logging and
        // doesn't replace what Emitter does.
        Emitter::Play();
        journal.push_back(label + " play");
    }
    void Stop() override
    {
        Emitter::Stop();
        journal.push_back(label + " stop");
    }
    void StopSpawning() override
    {
        Emitter::StopSpawning();
        journal.push_back(label + " stop spawning");
    }
    float GetMaxLifetime() const override { return lifetime; }
    std::uint64_t GetVertexCount() const override { return 0; }
    const ParticleVertex* GetVertexData() const override { return nullptr; }

private:
    std::vector<std::string>& journal;
    std::string label;
    float lifetime;
};

class ParticleSystems : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedRoot = EngineAssetRoot;
        // The process id keeps test processes that run at the same time out of each other's files.
        EngineAssetRoot = std::filesystem::temp_directory_path() /
                          ("kiv_particle_component_assets_" + std::to_string(::getpid()));
        // A directory left by an earlier process with the same id would bring its files into this
        // test, so it goes first.
        std::filesystem::remove_all(EngineAssetRoot);
        // An ofstream creates no directories, so WriteSystem needs VFX and VFX/Fire to exist
        // already.
        std::filesystem::create_directories(EngineAssetRoot / "VFX" / "Fire");
    }
    void TearDown() override
    {
        // The deletion has to come before the root is restored, or it would remove the saved
        // directory instead of the temporary one.
        std::filesystem::remove_all(EngineAssetRoot);
        EngineAssetRoot = savedRoot;
    }
    // A particle-system file named after itself with one particle emitter (no material).
    static void WriteSystem(const std::string& relative, const std::string& name)
    {
        // The stream is a temporary and closes at the end of the statement, so the text is on disk
        // before a component reads it.
        std::ofstream(EngineAssetRoot / relative)
            << R"({"Name": ")" << name << R"(", "Emitters": [{"Settings": {"emitterType": 1}}]})";
    }
    static ParticleSystemComponentRecord Record(std::string file)
    {
        ParticleSystemComponentRecord record;
        record.kind = ParticleSystemKind;
        record.particleFile = std::move(file);
        // This position is what the tests expect back as the spawn origin once an emitter has been
        // built.
        record.transform.SetPosition({10, 20, 30});
        return record;
    }

    std::filesystem::path savedRoot;
    Actor actor;
};

TEST_F(ParticleSystems, InitLoadsTheFileUnderVfxWithAJsonExtension)
{
    WriteSystem("VFX/Sparks.json", "Sparks");
    WriteSystem("VFX/Fire/Embers.json", "Embers");
    struct Case
    {
        const char* file;
        const char* loaded;  // the name of the file that was read
    };
    // Whatever follows the last dot is replaced, so "Sparks.txt" and "Sparks.JSON" both read
    // Sparks.json. The bare dot in "Fire/Embers." counts as an extension too, and the subdirectory
    // is kept.
    const Case cases[] = {
        {"Sparks", "Sparks"},      {"Sparks.txt", "Sparks"},   {"Sparks.json", "Sparks"},
        {"Sparks.JSON", "Sparks"}, {"Fire/Embers.", "Embers"},
    };
    for (const Case& c : cases)
    {
        auto* component = actor.AddComponent<ParticleSystemComponent>(Record(c.file));
        EXPECT_EQ(component->GetName(), c.loaded) << c.file;
        EXPECT_EQ(component->GetEmitterCount(), 1u) << c.file;
        // A set spawn origin is a point with w = 1, which tells it apart from the all-zero vector
        // of a component that built no emitter.
        EXPECT_EQ(component->GetSpawnOrigin(), (CommonUtilities::Vector4<float>{10, 20, 30, 1})) << c.file;
        EXPECT_EQ(component->GetPlayState(), ParticleSystemComponent::Stopped);
    }

    // A file that builds no emitter leaves no spawn origin; one without "Emitters" leaves the component
    // as it was.
    std::ofstream(EngineAssetRoot / "VFX/Empty.json") << R"({"Name": "Empty", "Emitters": []})";
    std::ofstream(EngineAssetRoot / "VFX/Broken.json") << R"({"Name": "Broken"})";
    auto* empty = actor.AddComponent<ParticleSystemComponent>(Record("Empty"));
    EXPECT_EQ(empty->GetName(), "Empty");
    EXPECT_EQ(empty->GetEmitterCount(), 0u);
    EXPECT_EQ(empty->GetSpawnOrigin(), (CommonUtilities::Vector4<float>{0, 0, 0, 0}));
    auto* broken = actor.AddComponent<ParticleSystemComponent>(Record("Broken"));
    // The file does hold a name, but without "Emitters" not even that is taken over.
    EXPECT_EQ(broken->GetName(), "");
    EXPECT_EQ(broken->GetSpawnOrigin(), (CommonUtilities::Vector4<float>{0, 0, 0, 0}));

    // A missing file is logged and leaves the component without emitters: a level naming it keeps loading.
    auto* missing = actor.AddComponent<ParticleSystemComponent>(Record("Missing"));
    EXPECT_EQ(missing->GetEmitterCount(), 0u);
    EXPECT_EQ(missing->GetSpawnOrigin(), (CommonUtilities::Vector4<float>{0, 0, 0, 0}));

    // Another kind, or no file, loads nothing.
    ParticleSystemComponentRecord other = Record("Sparks");
    // Sparks.json exists and loads in the cases above, so the kind alone is what prevents loading
    // here.
    other.kind = NodeScriptKind;
    EXPECT_EQ(actor.AddComponent<ParticleSystemComponent>(other)->GetEmitterCount(), 0u);
    EXPECT_EQ(actor.AddComponent<ParticleSystemComponent>(Record(""))->GetEmitterCount(), 0u);
}

TEST_F(ParticleSystems, PlayStatesDriveTheEmittersInOrder)
{
    std::vector<std::string> journal;
    auto* component = actor.AddComponent<ParticleSystemComponent>();
    component->AddEmitter(std::make_unique<JournalEmitter>(journal, "a", 1.5f));
    component->AddEmitter(std::make_unique<JournalEmitter>(journal, "b", 3.0f));

    component->Update(0.5f);  // stopped: nothing
    EXPECT_TRUE(journal.empty());
    // The change of state reaches the emitters at once, in the order they were added: both play
    // entries come before the first update entry.
    component->SetPlayState(ParticleSystemComponent::Playing);
    component->Update(0.5f);
    component->SetPlayState(ParticleSystemComponent::Stopping);
    component->Update(0.25f);  // live particles keep going
    component->SetPlayState(ParticleSystemComponent::Stopped);
    component->Update(0.25f);
    // 7 matches none of the named states, so no emitter is called, yet GetPlayState returns it.
    component->SetPlayState(7);  // only stored
    EXPECT_EQ(journal, (std::vector<std::string>{"a play", "b play", "a update 0.500000", "b update 0.500000",
                                                 "a stop spawning", "b stop spawning", "a update 0.250000",
                                                 "b update 0.250000", "a stop", "b stop"}));
    EXPECT_EQ(component->GetPlayState(), 7);

    EXPECT_EQ(component->GetEmitterCount(), 2u);
    EXPECT_NE(component->GetEmitter(1), nullptr);
    EXPECT_EQ(component->GetEmitter(2), nullptr);
    // The duration is the longest emitter lifetime, here the larger of 1.5 and 3.0, and zero
    // without emitters.
    EXPECT_FLOAT_EQ(component->GetDuration(), 3.0f);
    EXPECT_FLOAT_EQ(actor.AddComponent<ParticleSystemComponent>()->GetDuration(), 0.0f);

    // One call sets the inherited velocity on both emitters, and Reset switches it off again.
    component->UpdateEmitters({true, 1.0f, 2.0f, 3.0f});
    EXPECT_TRUE(component->GetEmitter(0)->GetInheritedVelocity().enabled);
    EXPECT_EQ(component->GetEmitter(1)->GetInheritedVelocity().z, 3.0f);
    component->Reset();
    EXPECT_FALSE(component->GetEmitter(0)->GetInheritedVelocity().enabled);
}

TEST_F(ParticleSystems, WorldTransformAppliesTheLocalTransformFirst)
{
    auto* component = actor.AddComponent<ParticleSystemComponent>();
    // The translation sits in the last row, and the third row (1, 0, 0) is where z goes. A local
    // (0, 0, 10) becomes (10, 0, 0), and adding the move of 100 gives (110, 0, 0); the opposite
    // order would give (100, 0, 10).
    actor.transform = CommonUtilities::Matrix4x4<float>({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 100, 0, 0, 1});
    EXPECT_EQ(component->GetWorldTransform(), actor.transform);
    CommonUtilities::Matrix4x4<float> local;
    local.SetPosition({0, 0, 10});
    component->SetLocalTransform(&local);
    // The local offset along z is turned by the actor's rotation (z maps to x) before the actor's move.
    EXPECT_EQ(component->GetWorldTransform().GetPosition(), (CommonUtilities::Vector3<float>{110, 0, 0}));
}
}  // namespace
