/*
 * Tests how an Actor handles ids, tags and components, and how components start out. Tags are kept
 * as bits in 64-bit words, numbered by a registry that the whole process shares, so these tests
 * compare against the registry's current state and not fixed indices. Components are found through
 * a cache by type, then by a scan, and calls on the actor reach them in the order they were added.
 * The last part builds each listed component type on differently filled storage and compares the
 * readings as text.
 */
#include "engine/world/Actor.h"

#include <gtest/gtest.h>

#include "RecordingComponent.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/CollisionInfo.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/TagRegistry.h"
#include "tests/engine/world/WorldComponentReadings.h"

namespace
{
// The component also writes to the journal when it is destroyed, so the journal must outlive the
// actor.
RecordingComponent* AddRecorder(Actor& actor, std::vector<std::string>& journal, const std::string& label)
{
    auto* component = actor.AddComponent<RecordingComponent>();
    component->journal = &journal;
    component->label = label;
    return component;
}

}  // namespace

TEST(Actor, ConstructionDefaultsAndIncreasingIds)
{
    Actor first;
    Actor second;
    // Ids come from a counter shared by all actors, so only the step between two neighbours can be
    // checked, not a fixed number.
    EXPECT_EQ(second.id, first.id + 1);
    EXPECT_TRUE(first.isStatic);
    EXPECT_TRUE(first.IsActive());
    EXPECT_EQ(first.renderQueued, 0);
    EXPECT_EQ(first.inView, 0);
    EXPECT_EQ(first.visible, 1);
    EXPECT_EQ(first.archetype, ActorArchetype::None);
    EXPECT_EQ(first.transform, CommonUtilities::Matrix4x4<float>());
    EXPECT_EQ(first.scale, (CommonUtilities::Vector3<float>{0, 0, 0}));
}

TEST(Actor, HasTagOfAnUnusedNameIsFalseAndRegistersNothing)
{
    Actor actor;
    // Earlier tests may have registered names already, so the count is compared with itself before
    // and after the lookup.
    const std::size_t before = Kiv::TagRegistry::Get().GetNames().size();
    EXPECT_FALSE(actor.HasTag("never_used_tag_name"));
    EXPECT_EQ(Kiv::TagRegistry::Get().GetNames().size(), before);
    EXPECT_EQ(Kiv::TagRegistry::Get().Find("never_used_tag_name"), Kiv::TagRegistry::NotFound);
}

TEST(Actor, TagWordsGrowForHighIndices)
{
    auto& registry = Kiv::TagRegistry::Get();
    const std::uint32_t lowIndex = registry.Register("low_tag_for_words");
    // Register names until the next one lands in the word after next.
    const std::size_t target = (lowIndex / 64 + 1) * 64 + 6;
    // If lowIndex is 3, target is (0 + 1) * 64 + 6 = 70. The loop stops at 70 names, the next one
    // gets index 70, and 70 / 64 = 1 is the word after that of index 3. Using the current count in
    // each filler name keeps the names distinct.
    while (registry.GetNames().size() < target)
    {
        registry.Register("filler_" + std::to_string(registry.GetNames().size()));
    }
    const std::uint32_t highIndex = registry.Register("tag_with_high_index");
    ASSERT_EQ(highIndex / 64, lowIndex / 64 + 1);

    Actor actor;
    actor.AddTag("low_tag_for_words");
    // The vector is only as long as the highest tag needs: index 3 takes one word, index 70 takes
    // two.
    EXPECT_EQ(actor.tagWords.size(), lowIndex / 64 + 1);
    // The actor's words do not reach the high index.
    EXPECT_FALSE(actor.HasTag("tag_with_high_index"));
    // A number past the actor's last word must give false and not read beyond the vector.
    EXPECT_FALSE(actor.HasTagNumber(highIndex));
    EXPECT_FALSE(actor.HasTagNumber(Kiv::TagRegistry::NotFound));

    actor.AddTag("tag_with_high_index");
    EXPECT_EQ(actor.tagWords.size(), highIndex / 64 + 1);
    EXPECT_TRUE(actor.HasTag("tag_with_high_index"));
    EXPECT_TRUE(actor.HasTag("low_tag_for_words"));
    // By number, the same answers as by name, in either word.
    EXPECT_TRUE(actor.HasTagNumber(highIndex));
    EXPECT_TRUE(actor.HasTagNumber(lowIndex));
    // The neighbouring bit lies in the same word, so this catches a test of the whole word instead
    // of one bit.
    EXPECT_FALSE(actor.HasTagNumber(highIndex + 1));
    EXPECT_FALSE(actor.HasTagNumber(Kiv::TagRegistry::NotFound));
}

TEST(Actor, AddTagDoesNotDuplicateAndRemoveTagClears)
{
    Actor actor;
    actor.AddTag("crate");
    actor.AddTag("crate");
    EXPECT_EQ(actor.tagNames, std::vector<std::string>{"crate"});
    EXPECT_TRUE(actor.HasTag("crate"));

    // Removing a name the actor does not have must do nothing, even when no one ever registered
    // it.
    actor.RemoveTag("never_registered_for_remove");
    actor.RemoveTag("crate");
    EXPECT_FALSE(actor.HasTag("crate"));
    EXPECT_TRUE(actor.tagNames.empty());
}

TEST(Actor, SetTagsRebuildsBitsAndJoinsTheCurrentScenesLists)
{
    // Starts from an empty registry so that no service left by another test is found.
    Kiv::ServiceRegistry::Clear();
    Scene scene;
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::SceneProvider>());
    Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene = &scene;

    Actor actor;
    actor.AddTag("old_tag");
    // Replaces the whole set: \"old_tag\" goes, and the actor enters the scene's lists for the two
    // new tags.
    actor.SetTags({"door", "red"});
    EXPECT_FALSE(actor.HasTag("old_tag"));
    EXPECT_TRUE(actor.HasTag("door"));
    EXPECT_TRUE(actor.HasTag("red"));
    EXPECT_EQ(scene.GetActorsWithTag("door"), std::vector<Actor*>{&actor});
    EXPECT_EQ(scene.GetActorsWithTag("red"), std::vector<Actor*>{&actor});
    EXPECT_TRUE(scene.GetActorsWithTag("old_tag").empty());

    // AddTag changes only the actor's own bits.
    actor.AddTag("late");
    EXPECT_TRUE(scene.GetActorsWithTag("late").empty());
    // Drops the provider while the scene it points to is still alive, and leaves the next actor
    // without a current scene.
    Kiv::ServiceRegistry::Clear();

    // Without a current scene the tags are still set.
    Actor loose;
    loose.SetTags({"door"});
    EXPECT_TRUE(loose.HasTag("door"));
}

TEST(Actor, ComponentsAreCachedAndFoundByRuntimeType)
{
    // Unrelated to the recording components, so it survives each removal below and is the one
    // component left at the end.
    struct Plain : Component
    {
        explicit Plain(Actor* owner) : Component(owner) {}
    };
    Actor actor;
    EXPECT_EQ(actor.GetComponent<RecordingComponent>(), nullptr);
    auto* plain = actor.AddComponent<Plain>();
    EXPECT_EQ(plain->GetOwner(), &actor);

    auto* derived = actor.AddComponent<DerivedRecordingComponent>();
    auto* base = actor.AddComponent<RecordingComponent>();
    // Each is cached under the type it was added as.
    EXPECT_EQ(actor.GetComponent<RecordingComponent>(), base);
    EXPECT_EQ(actor.GetComponent<DerivedRecordingComponent>(), derived);

    // With the cached one gone, the scan finds the subclass, which qualifies as a RecordingComponent.
    EXPECT_TRUE(actor.RemoveComponent<RecordingComponent>());
    EXPECT_EQ(actor.GetComponent<RecordingComponent>(), derived);
    EXPECT_TRUE(actor.RemoveComponent<RecordingComponent>());
    // No cache entry outlives its component, whatever type it was cached under.
    EXPECT_EQ(actor.GetComponent<DerivedRecordingComponent>(), nullptr);
    EXPECT_FALSE(actor.RemoveComponent<RecordingComponent>());
    EXPECT_EQ(actor.GetComponent<RecordingComponent>(), nullptr);
    EXPECT_EQ(actor.GetComponents().size(), 1u);
}

// Adding a second component of a type does not replace the cached first one.
TEST(Actor, TwoComponentsOfOneTypeGiveTheFirst)
{
    Actor actor;
    auto* first = actor.AddComponent<RecordingComponent>();
    actor.AddComponent<RecordingComponent>();
    EXPECT_EQ(actor.GetComponent<RecordingComponent>(), first);
}

TEST(Actor, UpdatesReachComponentsInOrderOnlyWhileActive)
{
    std::vector<std::string> journal;
    {
        Actor actor;
        AddRecorder(actor, journal, "a");
        AddRecorder(actor, journal, "b");
        actor.Update(0.1f);
        actor.CulledUpdate(0.1f);
        // From here both update calls are skipped, so the journal holds just one update and one
        // culled entry for each component.
        actor.SetActive(false);
        actor.Update(0.1f);
        actor.CulledUpdate(0.1f);
        // Collisions reach an inactive actor's components.
        actor.OnCollisionEnter(CollisionInfo{});
        actor.OnCollisionStay(CollisionInfo{});
        actor.OnCollisionExit(CollisionInfo{});
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"a:update", "b:update", "a:culled", "b:culled", "a:enter",
                                                 "b:enter", "a:stay", "b:stay", "a:exit", "b:exit",
                                                 "a:destroyed", "b:destroyed"}));
}

// The component list grows while the actor is walking it. The walk has to survive that and still
// reach the new component in the same call.
TEST(Actor, ComponentAddedDuringACollisionCallIsReached)
{
    struct Spawner : Component
    {
        explicit Spawner(Actor* owner) : Component(owner) {}
        void OnCollisionEnter(const CollisionInfo&) override
        {
            if (!spawned)
            {
                spawned = true;
                auto* added = owner->AddComponent<RecordingComponent>();
                added->journal = journal;
                added->label = "added";
            }
        }
        bool spawned = false;
        std::vector<std::string>* journal = nullptr;
    };
    std::vector<std::string> journal;
    Actor actor;
    actor.AddComponent<Spawner>()->journal = &journal;
    actor.OnCollisionEnter(CollisionInfo{});
    EXPECT_EQ(journal, std::vector<std::string>{"added:enter"});
}

// Components are built on zero-filled storage, but a build may drop the filling (GCC does at -O2): every
// member starts from the value its class gives it, so a component reads the same whatever its storage held.
template <typename T>
class ZeroedComponent : public ::testing::Test
{
};

namespace ZeroedWorldComponents
{
using WorldComponentReadings::Read;

// Joins the overloads brought in by the using declaration above, so ReadBuiltOn can call Read for
// the recording component as well.
void Read(ComponentStorage::Readings& r, const RecordingComponent& c)
{
    r("journal", c.journal)("label", c.label);
}

template <typename T>
ComponentStorage::Built<T> BuildOn(unsigned char filling, Actor* owner)
{
    // The camera's constructor takes five more arguments. The choice is made at compile time, so
    // neither call has to compile for a type that lacks that constructor.
    if constexpr (std::is_same_v<T, CameraComponent>)
    {
        return ComponentStorage::BuildOn<T>(filling, owner, 90.0f, 10.0f, 10000.0f, 640u, 360u);
    }
    else
    {
        return ComponentStorage::BuildOn<T>(filling, owner);
    }
}

template <typename T>
std::string ReadBuiltOn(unsigned char filling)
{
    // Declared before the component so that it is destroyed after it.
    Actor owner;
    ComponentStorage::Readings readings;
    const ComponentStorage::Built<T> component = BuildOn<T>(filling, &owner);
    // Each call has its own owner, whose address may differ, so the reading notes whether the
    // pointer matches and not the address.
    readings("owner", component->GetOwner() == &owner);
    Read(readings, *component);
    return readings.Text();
}

using ZeroedComponentTypes =
    ::testing::Types<CameraComponent, LightComponent, MeshComponent, MeshVFXComponent,
                     ParticleSystemComponent, PhysXCharacterControllerComponent, RigidBodyComponent,
                     RecordingComponent, DerivedRecordingComponent>;
}  // namespace ZeroedWorldComponents
TYPED_TEST_SUITE(ZeroedComponent, ZeroedWorldComponents::ZeroedComponentTypes);

TYPED_TEST(ZeroedComponent, ReadsAsBuiltOnZerosWhateverItsStorageHeld)
{
    const std::string onZeros = ZeroedWorldComponents::ReadBuiltOn<TypeParam>(ComponentStorage::Zeros);
    // A member the constructor leaves unset would keep the filling, and its reading could then
    // differ from the one on zeros.
    EXPECT_EQ(ZeroedWorldComponents::ReadBuiltOn<TypeParam>(ComponentStorage::Pattern), onZeros);
}
