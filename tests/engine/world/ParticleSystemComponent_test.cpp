#include "engine/world/components/ParticleSystemComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/render/Emitter.h"
#include "engine/world/Actor.h"
#include "engine/world/NotYetBuilt.h"
#include "engine/world/level/ComponentRecords.h"

namespace
{
// An emitter that writes what it is asked to do into a shared journal.
class JournalEmitter : public Emitter
{
public:
    JournalEmitter(std::vector<std::string>& journal, std::string label, float lifetime)
        : journal(journal), label(std::move(label)), lifetime(lifetime)
    {
    }
    void Update(float deltaSeconds) override
    {
        journal.push_back(label + " update " + std::to_string(deltaSeconds));
    }
    void Play() override
    {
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

private:
    std::vector<std::string>& journal;
    std::string label;
    float lifetime;
};

std::vector<std::string> loadedPaths;
bool loadSucceeds = true;

// Stands in for the renderer's particle-system loader: remembers the path and adds one emitter.
bool RecordingLoader(const std::filesystem::path& path, ParticleSystemComponent* component)
{
    static std::vector<std::string> unused;
    loadedPaths.push_back(path.string());
    component->AddEmitter(std::make_unique<JournalEmitter>(unused, "loaded", 2.0f));
    return loadSucceeds;
}

class ParticleSystems : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedRoot = EngineAssetRoot;
        EngineAssetRoot = std::filesystem::temp_directory_path() / "kiv_no_particle_files";
        loadedPaths.clear();
        loadSucceeds = true;
        Kiv::NotYetBuilt::SetParticleSystemLoader(&RecordingLoader);
    }
    void TearDown() override
    {
        Kiv::NotYetBuilt::SetParticleSystemLoader(nullptr);
        EngineAssetRoot = savedRoot;
    }
    static ParticleSystemComponentRecord Record(std::string file)
    {
        ParticleSystemComponentRecord record;
        record.kind = ParticleSystemKind;
        record.particleFile = std::move(file);
        record.transform.SetPosition({10, 20, 30});
        return record;
    }

    std::filesystem::path savedRoot;
    Actor actor;
};

TEST_F(ParticleSystems, InitLoadsTheFileUnderVfxWithAJsonExtension)
{
    struct Case
    {
        const char* file;
        const char* loaded;
    };
    const Case cases[] = {
        {"Sparks", "VFX/Sparks.json"},
        {"Sparks.txt", "VFX/Sparks.json"},
        {"Sparks.json", "VFX/Sparks.json"},
        {"Sparks.JSON", "VFX/Sparks.json"},
        {"Fire/Embers.", "VFX/Fire/Embers.json"},
    };
    for (const Case& c : cases)
    {
        loadedPaths.clear();
        auto* component = actor.AddComponent<ParticleSystemComponent>(Record(c.file));
        ASSERT_EQ(loadedPaths.size(), 1u) << c.file;
        EXPECT_EQ(loadedPaths[0], c.loaded) << c.file;
        EXPECT_EQ(component->GetSpawnOrigin(), (CommonUtilities::Vector4<float>{10, 20, 30, 1})) << c.file;
        EXPECT_EQ(component->GetPlayState(), ParticleSystemComponent::Stopped);
    }

    // A failed load keeps what the loader added and no spawn origin.
    loadSucceeds = false;
    auto* failed = actor.AddComponent<ParticleSystemComponent>(Record("Broken"));
    EXPECT_EQ(failed->GetEmitterCount(), 1u);
    EXPECT_EQ(failed->GetSpawnOrigin(), (CommonUtilities::Vector4<float>{0, 0, 0, 0}));

    // Another kind, or no file, loads nothing.
    loadedPaths.clear();
    ParticleSystemComponentRecord other = Record("Sparks");
    other.kind = NodeScriptKind;
    actor.AddComponent<ParticleSystemComponent>(other);
    actor.AddComponent<ParticleSystemComponent>(Record(""));
    EXPECT_TRUE(loadedPaths.empty());
}

TEST_F(ParticleSystems, PlayStatesDriveTheEmittersInOrder)
{
    std::vector<std::string> journal;
    auto* component = actor.AddComponent<ParticleSystemComponent>();
    component->AddEmitter(std::make_unique<JournalEmitter>(journal, "a", 1.5f));
    component->AddEmitter(std::make_unique<JournalEmitter>(journal, "b", 3.0f));

    component->Update(0.5f);  // stopped: nothing
    EXPECT_TRUE(journal.empty());
    component->SetPlayState(ParticleSystemComponent::Playing);
    component->Update(0.5f);
    component->SetPlayState(ParticleSystemComponent::Stopping);
    component->Update(0.25f);  // live particles keep going
    component->SetPlayState(ParticleSystemComponent::Stopped);
    component->Update(0.25f);
    component->SetPlayState(7);  // only stored
    EXPECT_EQ(journal, (std::vector<std::string>{"a play", "b play", "a update 0.500000", "b update 0.500000",
                                                 "a stop spawning", "b stop spawning", "a update 0.250000",
                                                 "b update 0.250000", "a stop", "b stop"}));
    EXPECT_EQ(component->GetPlayState(), 7);

    EXPECT_EQ(component->GetEmitterCount(), 2u);
    EXPECT_NE(component->GetEmitter(1), nullptr);
    EXPECT_EQ(component->GetEmitter(2), nullptr);
    EXPECT_FLOAT_EQ(component->GetDuration(), 3.0f);
    EXPECT_FLOAT_EQ(actor.AddComponent<ParticleSystemComponent>()->GetDuration(), 0.0f);

    component->UpdateEmitters({true, 1.0f, 2.0f, 3.0f});
    EXPECT_TRUE(component->GetEmitter(0)->GetInheritedVelocity().enabled);
    EXPECT_EQ(component->GetEmitter(1)->GetInheritedVelocity().z, 3.0f);
    component->Reset();
    EXPECT_FALSE(component->GetEmitter(0)->GetInheritedVelocity().enabled);
}

TEST_F(ParticleSystems, WorldTransformAppliesTheLocalTransformFirst)
{
    auto* component = actor.AddComponent<ParticleSystemComponent>();
    actor.transform = CommonUtilities::Matrix4x4<float>({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 100, 0, 0, 1});
    EXPECT_EQ(component->GetWorldTransform(), actor.transform);
    CommonUtilities::Matrix4x4<float> local;
    local.SetPosition({0, 0, 10});
    component->SetLocalTransform(&local);
    // The local offset along z is turned by the actor's rotation (z maps to x) before the actor's move.
    EXPECT_EQ(component->GetWorldTransform().GetPosition(), (CommonUtilities::Vector3<float>{110, 0, 0}));
}
}  // namespace
