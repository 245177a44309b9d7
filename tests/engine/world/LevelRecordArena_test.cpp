// The memory a level read keeps its records in: whatever part of a read is kept, in whatever way, stays
// whole after the rest of the read is gone (under the sanitizers a dangling list or string fails here).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "RecordTexts.h"
#include "WorldFixtures.h"
#include "engine/assets/AssetRoots.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelRecordArena.h"

namespace
{
// Sets the global asset root on each call before loading, so no test here relies on another having
// set it. The root stays set after the call.
std::vector<ActorRecord> ReadCases()
{
    EngineAssetRoot = WorldFixtures() / "reader";
    return LevelLoader::Get().LoadLevelFile("Levels/cases/cases_Level.json", nullptr, false);
}

// The first match wins. The reference points into the caller's vector, so it is good only while
// that vector lives and is not resized. A missing actor throws, which ends the test instead of
// handing back a null to check.
ActorRecord& MeshActor(std::vector<ActorRecord>& records)
{
    for (ActorRecord& record : records)
    {
        if (record.name == "mesh_actor")
        {
            return record;
        }
    }
    throw std::runtime_error("no mesh_actor in the cases level");
}

// The mesh actor's own texts and its first component's, as the reader made them.
void ExpectMeshActor(const ActorRecord& actor)
{
    EXPECT_EQ(Texts(actor.tags), (std::vector<std::string>{"floor", "static"}));
    // A failed ASSERT returns from this helper only. Here it guards the index 0 below, and the
    // next one guards the reads through the cast pointer.
    ASSERT_FALSE(actor.components.empty());
    const auto* mesh = dynamic_cast<const MeshComponentRecord*>(actor.components[0].get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->contentPath, "/Engine/BasicShapes/Cube");
    EXPECT_EQ(Texts(mesh->materials),
              (std::vector<std::string>{"Materials/M_Rock.json", "Materials/M_Grass.json"}));
}
}  // namespace

TEST(LevelRecordArena, AnActorRecordKeptAnyWayOutlivesTheRead)
{
    struct Case
    {
        const char* how;
        // Takes what it keeps from the read into `kept`; `other` is a second read's mesh actor.
        std::function<void(ActorRecord& fromRead, ActorRecord& other, std::optional<ActorRecord>& kept)> keep;
    };
    // Plain emplace() first builds a default record and then assigns over it, while
    // emplace(std::move(other)) makes the target hold the second read's data before the assignment
    // replaces it. Construction and assignment are thus tried apart, by copy and by move.
    const Case cases[] = {
        {"copied",
         [](ActorRecord& from, ActorRecord&, std::optional<ActorRecord>& kept) { kept.emplace(from); }},
        {"moved", [](ActorRecord& from, ActorRecord&, std::optional<ActorRecord>& kept)
         { kept.emplace(std::move(from)); }},
        {"copy-assigned to a plain record",
         [](ActorRecord& from, ActorRecord&, std::optional<ActorRecord>& kept) { kept.emplace() = from; }},
        {"move-assigned to a plain record",
         [](ActorRecord& from, ActorRecord&, std::optional<ActorRecord>& kept)
         { kept.emplace() = std::move(from); }},
        {"copy-assigned to a record of another read",
         [](ActorRecord& from, ActorRecord& other, std::optional<ActorRecord>& kept)
         { kept.emplace(std::move(other)) = from; }},
        {"move-assigned to a record of another read",
         [](ActorRecord& from, ActorRecord& other, std::optional<ActorRecord>& kept)
         { kept.emplace(std::move(other)) = std::move(from); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        // Declared outside the inner block, so both reads are destroyed before the check. Each
        // case fills it through emplace, which makes the later dereference valid.
        std::optional<ActorRecord> kept;
        {
            std::vector<ActorRecord> read = ReadCases();
            std::vector<ActorRecord> otherRead = ReadCases();
            c.keep(MeshActor(read), MeshActor(otherRead), kept);
        }
        ExpectMeshActor(*kept);
    }
}

TEST(LevelRecordArena, AComponentRecordKeptAloneOutlivesEveryActorRecord)
{
    std::shared_ptr<ComponentRecord> kept;
    {
        std::vector<ActorRecord> read = ReadCases();
        // Copies the shared pointer only. At the end of the block the vector and its actor records
        // go, and the component's name, tags and materials must still be readable.
        kept = MeshActor(read).components[0];
    }
    const auto* mesh = dynamic_cast<const MeshComponentRecord*>(kept.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->name, "Mesh");
    EXPECT_EQ(Texts(mesh->tags), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Texts(mesh->materials),
              (std::vector<std::string>{"Materials/M_Rock.json", "Materials/M_Grass.json"}));
}

namespace
{
// Counts destructor runs in an int the test owns, which must outlive every record.
struct CountedRecord : ComponentRecord
{
    // Make is given only the counter's address below, so the allocator is supplied on the way to
    // this constructor.
    CountedRecord(int* destroyed, const allocator_type& allocator)
        : ComponentRecord(allocator), destroyed(destroyed)
    {
    }
    ~CountedRecord() override { ++*destroyed; }

    int* destroyed;
};
}  // namespace

TEST(LevelRecordArena, EveryRecordIsDestroyedWhenTheLastHolderLetsGo)
{
    // Declared before the arena and the kept pointer, so it is destroyed after them and late
    // destructors still have a valid counter.
    int destroyed = 0;
    std::shared_ptr<LevelRecordArena> arena = LevelRecordArena::Create(64);
    std::shared_ptr<CountedRecord> kept;
    for (int i = 0; i < 50; ++i)  // beyond the first block
    {
        // This pointer is dropped at the end of each pass, so after the loop only record 7 has a
        // holder outside the arena.
        auto record = arena->Make<CountedRecord>(&destroyed);
        record->name = "a record name longer than any short-string buffer " + std::to_string(i);
        if (i == 7)
        {
            kept = record;
        }
    }
    arena.reset();
    // Zero is expected although 49 records have no holder left: one held record keeps all 50
    // undestroyed.
    EXPECT_EQ(destroyed, 0) << "a record is still held";
    EXPECT_EQ(kept->name, "a record name longer than any short-string buffer 7");
    // Releasing record 7 lets go of the last holder, so the count goes from 0 to 50 in this one
    // step.
    kept.reset();
    EXPECT_EQ(destroyed, 50);
}
