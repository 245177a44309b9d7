/*
 * Checks how LevelLoader turns level, component and effect JSON into typed actor and component
 * records. Most tests share one set of records, read once from a fixture level and looked up by
 * actor and component name; the remaining ones hand JSON or editor matrices straight to the
 * loader's static readers. The fixture tests fix the outcome of a whole read, including defaults
 * for absent or wrongly typed members, while the inline ones isolate a single rule such as name
 * matching or axis conversion. Relative asset paths are looked up under the global
 * EngineAssetRoot, so it has to be set before a read.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>
#include <utility>

#include "RecordTexts.h"
#include "WorldFixtures.h"
#include "engine/assets/AssetRoots.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/rive/DebugTextManager.h"
#include "engine/render/rive/RiveContext.h"
#include "engine/world/level/LevelLoader.h"

namespace
{
using CommonUtilities::Matrix4x4;

// Half pi rounded to a float is not exactly a quarter turn, so its cosine leaves this small
// residue where 0 would be expected. The expected matrices carry it along: in single precision C *
// 6 - 2 lands one float step beyond -2.
constexpr float C = -4.3711388e-8f;  // cos(1.5707964f) in single precision

// Reads the fixture level once for the suite and lends the records to its tests, which must treat
// them as read-only. Tests that need a fresh read, for a side effect or for the cancel flag, call
// the loader themselves.
class LevelFileTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Has to come before the load, because the level path below is relative to this root.
        EngineAssetRoot = WorldFixtures() / "reader";
        // Held by raw pointer so that its lifetime is exactly the suite's: TearDownTestSuite
        // deletes it, and references handed out by Actor and Component end there too.
        records = new std::vector<ActorRecord>(
            LevelLoader::Get().LoadLevelFile("Levels/cases/cases_Level.json", nullptr));
    }
    static void TearDownTestSuite()
    {
        delete records;
        records = nullptr;
    }
    // The root is a process-wide variable that some tests point elsewhere. Setting it again before
    // each test keeps one that stopped early, for example at a failed ASSERT before its own
    // restore, from misdirecting the next.
    void SetUp() override { EngineAssetRoot = WorldFixtures() / "reader"; }

    // Linear search that returns the first record of that name, as a reference into the suite's
    // vector. An unknown name throws, which GoogleTest reports as a failure of the calling test,
    // so callers need no null check.
    static const ActorRecord& Actor(const std::string& name)
    {
        for (const ActorRecord& record : *records)
        {
            if (record.name == name)
            {
                return record;
            }
        }
        throw std::runtime_error("no actor record " + name);
    }

    // Keeps the order of the actor's component list, so comparing the result with a full list
    // catches a missing, an extra and a misplaced component at once.
    static std::vector<std::string> ComponentNames(const ActorRecord& actor)
    {
        std::vector<std::string> names;
        for (const auto& component : actor.components)
        {
            names.emplace_back(component->name);
        }
        return names;
    }

    // Finds the component by name first and checks its record type afterwards. A component read as
    // the wrong type therefore fails with its own message instead of looking like a missing one.
    template <typename Record>
    static const Record& Component(const std::string& actor, const std::string& name)
    {
        for (const auto& component : Actor(actor).components)
        {
            if (std::string_view(component->name) == name)
            {
                // The list holds base-class pointers; the cast yields null when the loader chose
                // another record type for this component.
                const auto* record = dynamic_cast<const Record*>(component.get());
                if (record == nullptr)
                {
                    throw std::runtime_error(name + " has another record type");
                }
                return *record;
            }
        }
        throw std::runtime_error("no component record " + name);
    }

    static Matrix4x4<float> Rows(std::array<float, 16> values) { return Matrix4x4<float>(values); }

    static std::vector<ActorRecord>* records;
};
std::vector<ActorRecord>* LevelFileTest::records = nullptr;

// Gives sixteen distinct entries, t[i] = i + 1, so a number in a converted matrix tells which
// input entry it came from: 14 can only be t[13].
std::array<float, 16> OneToSixteen()
{
    std::array<float, 16> t{};
    for (std::size_t i = 0; i < 16; ++i)
    {
        t[i] = static_cast<float>(i + 1);
    }
    return t;
}
}  // namespace

TEST_F(LevelFileTest, ActorsFailingARequiredTestAreDropped)
{
    // The names are gathered in record order, so the comparison also fixes that the kept actors
    // follow one another in the expected sequence.
    std::vector<std::string> names;
    for (const ActorRecord& record : *records)
    {
        names.push_back(record.name);
    }
    // Dropped: lower-case and unknown archetypes, no or non-array "Components", 15-entry or non-array
    // "Transform", no "Name", non-string "Archetype", a non-object entry.
    EXPECT_EQ(names, (std::vector<std::string>{"mesh_actor", "camera", "lights", "custom", "text", "empty"}));
    // An actor without components is kept as long as its list is there; the drop rule concerns an
    // absent or non-array list, not an empty one.
    EXPECT_TRUE(Actor("empty").components.empty());
    EXPECT_EQ(Actor("empty").archetype, ActorArchetype::None);
    EXPECT_EQ(Actor("camera").archetype, ActorArchetype::CameraActor);
    EXPECT_EQ(Actor("lights").archetype, ActorArchetype::PointLight);
    EXPECT_EQ(Actor("text").archetype, ActorArchetype::TextRenderActor);
    EXPECT_TRUE(Actor("text").components.empty());
}

TEST_F(LevelFileTest, TextActorsMakeHalfSizeLabelsWhileTheDebugTextServiceIsThere)
{
    // The suite's read ran without the service: the text actor made no label and no record component.
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::RiveContext>());
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::DebugTextManager>());
    auto* labels = Kiv::ServiceRegistry::Get<Kiv::DebugTextManager>();
    // The Rive file is looked up in the engine's own assets, the level among the test fixtures, so
    // the root is switched for Initialize and switched back before the read.
    EngineAssetRoot = KIV_ENGINE_ASSETS;
    ASSERT_TRUE(labels->Initialize("Rive/debugtext.riv", "text"));
    EngineAssetRoot = WorldFixtures() / "reader";

    // The returned records are dropped on purpose: the label is a side effect of reading the file,
    // made through the registered service.
    LevelLoader::Get().LoadLevelFile("Levels/cases/cases_Level.json", nullptr);
    ASSERT_EQ(labels->GetLabelCount(), 1u);
    const Kiv::DebugTextLabel* label = labels->GetLabel(0);
    EXPECT_EQ(label->text, "hello");
    EXPECT_EQ(label->scale, 0.5f);
    // Taken from the suite's earlier read, so the label is expected at the same converted position
    // as the actor record.
    const auto position = Actor("text").transform.GetPosition();
    EXPECT_EQ(label->position.x, position.x);
    EXPECT_EQ(label->position.y, position.y);
    EXPECT_EQ(label->position.z, position.z);
    // Every read makes them again.
    LevelLoader::Get().LoadLevelFile("Levels/cases/cases_Level.json", nullptr);
    // Labels add up over reads, since loading does not remove those of an earlier read.
    EXPECT_EQ(labels->GetLabelCount(), 2u);
    // Empties the registry so that reads in later tests find no label service, as the suite's
    // first read did. The label pointer above must not be used past this point.
    Kiv::ServiceRegistry::Clear();
}

TEST_F(LevelFileTest, ActorTransformsTagsAndTheAxisConversion)
{
    // The mesh actor gets a quarter turn on top of the axis permutation. With the permuted rows r0
    // = (6, 7, 5, 8) and r2 = (2, 3, 1, 4), its row 0 is C * r0 - r2 and its row 2 is r0 + C * r2.
    // Row 1 and the position row are the same with or without the turn.
    const ActorRecord& mesh = Actor("mesh_actor");
    EXPECT_EQ(mesh.archetype, ActorArchetype::StaticMeshActor);
    EXPECT_EQ(Texts(mesh.tags), (std::vector<std::string>{"floor", "static"}));
    // File entries 1..16: position (t13, t14, t12), row 1 (t9, t10, t8, t11).
    EXPECT_EQ(mesh.transform.GetRow(3), (CommonUtilities::Vector4<float>{14, 15, 13, 16}));
    EXPECT_EQ(mesh.transform.GetRow(1), (CommonUtilities::Vector4<float>{10, 11, 9, 12}));
    EXPECT_EQ(mesh.transform.GetRow(0),
              (CommonUtilities::Vector4<float>{C * 6 - 2, C * 7 - 3, C * 5 - 1, C * 8 - 4}));
    EXPECT_EQ(mesh.transform.GetRow(2),
              (CommonUtilities::Vector4<float>{6 + C * 2, 7 + C * 3, 5 + C * 1, 8 + C * 4}));

    // A camera actor gets the permutation alone, so its rows 0 and 2 are the plain r0 and r2 used
    // in the mesh actor's expectations.
    const ActorRecord& camera = Actor("camera");
    EXPECT_TRUE(camera.tags.empty());
    EXPECT_EQ(camera.transform.GetRow(0), (CommonUtilities::Vector4<float>{6, 7, 5, 8}));
    EXPECT_EQ(camera.transform.GetRow(2), (CommonUtilities::Vector4<float>{2, 3, 1, 4}));
    EXPECT_TRUE(Actor("lights").tags.empty()) << "a non-array \"Tags\" counts as absent";
}

TEST(EditorTransform, ConversionAgainstHandComputedMatrices)
{
    // An unrotated editor actor at editor (100, 200, 300): forward x, right y, up z.
    std::array<float, 16> editor{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 200, 300, 1};
    // Without the turn the identity axes stay the identity, and only the translation shows the
    // permutation: (100, 200, 300) becomes (200, 300, 100).
    EXPECT_EQ(LevelLoader::ConvertEditorTransform(editor, false),
              Matrix4x4<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 200, 300, 100, 1}));
    // With the turn, row 0 is C * (1, 0, 0) - (0, 0, 1) = (C, 0, -1) and row 2 is (1, 0, 0) + C *
    // (0, 0, 1) = (1, 0, C). The translation stays as it was, so the actor turns in place.
    EXPECT_EQ(LevelLoader::ConvertEditorTransform(editor, true),
              Matrix4x4<float>({C, 0, -1, 0, 0, 1, 0, 0, 1, 0, C, 0, 200, 300, 100, 1}));

    // Editor yaw of 90 degrees (x axis onto y): right (0, 1, 0) becomes forward, forward becomes -right.
    std::array<float, 16> yawed{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Row 0 is taken from the editor's second row as (t5, t6, t4) = (0, 0, -1), and row 2 from its
    // first as (t1, t2, t0) = (1, 0, 0).
    const Matrix4x4<float> permuted = LevelLoader::ConvertEditorTransform(yawed, false);
    EXPECT_EQ(permuted, Matrix4x4<float>({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
    // Applies the turn to the permuted rows: row 0 is C * (0, 0, -1) - (1, 0, 0) = (-1, 0, -C),
    // and row 2 is (0, 0, -1) + C * (1, 0, 0) = (C, 0, -1).
    const Matrix4x4<float> rotated = LevelLoader::ConvertEditorTransform(yawed, true);
    EXPECT_EQ(rotated, Matrix4x4<float>({-1, 0, -C, 0, 0, 1, 0, 0, C, 0, -1, 0, 0, 0, 0, 1}));
}

TEST_F(LevelFileTest, ComponentsOfBuiltInKinds)
{
    EXPECT_EQ(ComponentNames(Actor("mesh_actor")),
              (std::vector<std::string>{"Mesh", "EmptyMaterials", "StringMaterials"}));

    const auto& mesh = Component<MeshComponentRecord>("mesh_actor", "Mesh");
    EXPECT_EQ(mesh.kind, StaticMeshKind);
    EXPECT_EQ(mesh.mesh, "Cube");
    // The content path of a mesh component is kept in the editor's form. It does not go through
    // MapEditorContentPath, which turns the physics body's mesh into an .fbx path and gives an
    // empty string for an engine shape such as "/Engine/BasicShapes/Cube.Cube".
    EXPECT_EQ(mesh.contentPath, "/Engine/BasicShapes/Cube");
    EXPECT_EQ(Texts(mesh.materials),
              (std::vector<std::string>{"Materials/M_Rock.json", "Materials/M_Grass.json"}));
    EXPECT_EQ(Texts(mesh.tags), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(mesh.transform, Matrix4x4<float>());

    const auto& empty = Component<MeshComponentRecord>("mesh_actor", "EmptyMaterials");
    EXPECT_EQ(empty.kind, SkeletalMeshKind);
    // A mesh record ends up with at least the default material here, even when its list has no
    // usable entry.
    EXPECT_EQ(Texts(empty.materials), std::vector<std::string>{"Materials/M_Default.json"});

    // Unusable values do not cost the component its record: the strings come out empty and the
    // material list falls back to the default.
    const auto& wrongTypes = Component<MeshComponentRecord>("mesh_actor", "StringMaterials");
    EXPECT_EQ(wrongTypes.mesh, "");
    EXPECT_EQ(wrongTypes.contentPath, "");
    EXPECT_EQ(Texts(wrongTypes.materials), std::vector<std::string>{"Materials/M_Default.json"});
}

TEST_F(LevelFileTest, LightRecords)
{
    EXPECT_EQ(ComponentNames(Actor("lights")), (std::vector<std::string>{"Point", "PointWithRadius", "Spot",
                                                                         "Directional", "StringIntensity"}));
    struct Case
    {
        const char* name;
        std::int32_t kind;
        std::array<float, 4> color;
        float intensity;
        float radius;
        float inner;
        float outer;
    };
    // Columns follow Case: name, kind, color, intensity, radius, inner and outer cone angle. Only
    // the spot light has cone angles other than 0; the other kinds leave both at 0.
    const Case cases[] = {
        {"Point", PointLightKind, {1, 0.5f, 0.25f, 1}, 10, 0, 0, 0},
        {"PointWithRadius", PointLightKind, {1, 1, 1, 1}, 2, 1000, 0, 0},
        {"Spot", SpotLightKind, {1, 1, 1, 1}, 5, 500, 10, 30},
        {"Directional", DirectionalLightKind, {1, 1, 1, 1}, 3, 1, 0, 0},
        {"StringIntensity", PointLightKind, {1, 1, 1, 1}, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const auto& light = Component<LightComponentRecord>("lights", c.name);
        EXPECT_EQ(light.kind, c.kind) << c.name;
        EXPECT_EQ(light.color, c.color) << c.name;
        EXPECT_EQ(light.intensity, c.intensity) << c.name;
        EXPECT_EQ(light.attenuationRadius, c.radius) << c.name;
        EXPECT_EQ(light.innerConeAngle, c.inner) << c.name;
        EXPECT_EQ(light.outerConeAngle, c.outer) << c.name;
    }
}

TEST_F(LevelFileTest, CustomKindsAndTheLastTagRule)
{
    EXPECT_EQ(ComponentNames(Actor("custom")),
              (std::vector<std::string>{"Script", "ScriptData", "ScriptWrongValue", "Sparks", "NotParticle",
                                        "Effect", "Body", "BodyDefaults", "GeometryLast"}));

    EXPECT_EQ((Component<NodeScriptComponentRecord>("custom", "Script").scriptName), "Lift.data");
    EXPECT_EQ((Component<NodeScriptComponentRecord>("custom", "Script").kind), NodeScriptKind);
    EXPECT_EQ((Component<NodeScriptComponentRecord>("custom", "ScriptData").scriptName), "Gates/Gate.data");
    EXPECT_EQ((Component<NodeScriptComponentRecord>("custom", "ScriptWrongValue").scriptName), "");
    // "ParticleSystem" followed by another tag does not choose the particle kind.
    EXPECT_EQ((Component<NodeScriptComponentRecord>("custom", "NotParticle").scriptName), "x.data");

    const auto& sparks = Component<ParticleSystemComponentRecord>("custom", "Sparks");
    EXPECT_EQ(sparks.kind, ParticleSystemKind);
    EXPECT_EQ(sparks.particleName, "B");
    EXPECT_EQ(sparks.particleFile, "P/Sparks.json");
    // Compares with the converter's own output, so this checks which input and which turn flag the
    // reader used, here with the turn. The converter's arithmetic is checked separately against
    // hand-computed matrices.
    EXPECT_EQ(sparks.transform, LevelLoader::ConvertEditorTransform(OneToSixteen(), true));
}

TEST_F(LevelFileTest, VisualEffectGroupsFromTheEffectFile)
{
    const auto& effect = Component<VFXComponentRecord>("custom", "Effect");
    EXPECT_EQ(effect.kind, VisualEffectKind);
    ASSERT_EQ(effect.groups.size(), 2u);

    const VFXGroupRecord& core = effect.groups[0];
    EXPECT_EQ(core.name, "Core");
    // Keeps the record's default of 1, as a value the reader ignores leaves the member untouched.
    EXPECT_EQ(core.totalTime, 1.0f) << "an integer literal is ignored";
    EXPECT_EQ(core.timeScale, 0.5f);
    EXPECT_TRUE(core.looping);
    EXPECT_FALSE(core.activeByDefault) << "a string is not a boolean";
    ASSERT_EQ(core.meshes.size(), 1u);
    // A mesh inside an effect group carries the visual effect kind rather than the static mesh
    // kind, and the group's name as its own, so it can be traced back to the effect it belongs to.
    const MeshComponentRecord& mesh = *core.meshes[0];
    EXPECT_EQ(mesh.name, "Core");
    EXPECT_EQ(mesh.kind, VisualEffectKind);
    EXPECT_EQ(mesh.effectName, "Effect");
    EXPECT_EQ(Texts(mesh.tags), std::vector<std::string>{"VFX"});
    EXPECT_EQ(mesh.mesh, "Sphere");
    EXPECT_EQ(Texts(mesh.materials), std::vector<std::string>{"Materials/M_Glow.json"});

    const VFXGroupRecord& timed = effect.groups[1];
    EXPECT_EQ(timed.name, "Timed");
    EXPECT_EQ(timed.totalTime, 2.0f);
    EXPECT_EQ(timed.timeScale, 1.0f);
    EXPECT_TRUE(timed.activeByDefault);
    EXPECT_FALSE(timed.looping);
}

TEST_F(LevelFileTest, EffectTimesOutsideTheFloatRangeAreIgnored)
{
    // JsonName picks the effect file under VFX, so only this one property is needed to call the
    // reader directly, without a level around it.
    rapidjson::Document component;
    component.Parse(R"({"Properties": [{"Name": "JsonName", "Value": "Huge"}]})");
    ComponentRecord base;
    base.name = "Big";
    // The cast gives null both when no record was made and when it has another type, so the
    // assertion below covers either failure.
    const auto record =
        std::dynamic_pointer_cast<VFXComponentRecord>(LevelLoader::ReadVFXRecord(component, base));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->groups.size(), 1u);
    // The out-of-range time leaves the default of 1, while the time scale of the same group is
    // still read: one bad number does not discard the group.
    EXPECT_EQ(record->groups[0].totalTime, 1.0f);
    EXPECT_EQ(record->groups[0].timeScale, 3.0f);
}

TEST_F(LevelFileTest, PhysXRecords)
{
    const auto& body = Component<PhysXComponentRecord>("custom", "Body");
    EXPECT_EQ(body.kind, PhysXBodyKind);
    EXPECT_EQ(body.actorType, PhysXActorType::Dynamic);
    EXPECT_EQ(body.geometryType, PhysXGeometryType::Box);
    EXPECT_EQ(body.boxSize, (std::array<float, 3>{2, 3, 1}));
    EXPECT_EQ(body.radius, 4.0f);
    EXPECT_EQ(body.halfHeight, 5.5f);
    EXPECT_EQ(body.density, 2.0f);
    EXPECT_EQ(body.mesh, "/Meshes/A/B.fbx");
    EXPECT_EQ(body.physicsMaterial, "PM_Ice");
    EXPECT_FALSE(body.useGravity) << "the string \"true\" is not the JSON value true";
    // A box body is converted without the quarter turn; the two bodies below, of unknown and
    // convex mesh geometry, are converted with it.
    EXPECT_EQ(body.transform, LevelLoader::ConvertEditorTransform(OneToSixteen(), false));

    const auto& defaults = Component<PhysXComponentRecord>("custom", "BodyDefaults");
    EXPECT_EQ(defaults.actorType, PhysXActorType::Unknown);
    EXPECT_EQ(defaults.geometryType, PhysXGeometryType::Unknown);
    EXPECT_EQ(defaults.radius, 0.0f);
    EXPECT_EQ(defaults.boxSize, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(defaults.density, 1.0f);
    // Gravity is on when the property is absent, but a property that is present with anything
    // other than the JSON value true, as in the body above, turns it off.
    EXPECT_TRUE(defaults.useGravity);
    EXPECT_EQ(defaults.physicsMaterial, "PM_Default");
    EXPECT_EQ(defaults.transform, LevelLoader::ConvertEditorTransform(OneToSixteen(), true));

    // The geometry type is final before the transform is converted, whatever the property order.
    const auto& last = Component<PhysXComponentRecord>("custom", "GeometryLast");
    EXPECT_EQ(last.geometryType, PhysXGeometryType::ConvexMesh);
    EXPECT_FALSE(last.useGravity);
    EXPECT_EQ(last.transform, LevelLoader::ConvertEditorTransform(OneToSixteen(), true));
}

TEST(EditorContentPath, Mapping)
{
    // Traced for the first case: the quoted part is /Game/Models/A/B.B, the object name after the
    // dot goes, /Game/Models becomes /Meshes and .fbx is added. A path elsewhere under /Game/
    // keeps its prefix, and one outside it, or a bare "/Game", maps to an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"StaticMesh'/Game/Models/A/B.B'", "/Meshes/A/B.fbx"},
        {"/Game/X/Y.Y", "/Game/X/Y.fbx"},
        {"/Game/Models/Props/Crate", "/Meshes/Props/Crate.fbx"},
        {"/Engine/BasicShapes/Cube.Cube", ""},
        {"/Game", ""},
        {"", ""},
    };
    for (const auto& [reference, expected] : cases)
    {
        EXPECT_EQ(LevelLoader::MapEditorContentPath(reference), expected) << reference;
    }
}

TEST(StringProperty, FirstMatchingNameWins)
{
    rapidjson::Document properties;
    // Before the match stand a shorter look-alike name and an entry that is no object; both must
    // be passed over without ending the search.
    properties.Parse(R"([{"Name": "JsonNam", "Value": "short"}, 5, {"Name": "JsonName", "Value": "first"},
                         {"Name": "JsonName", "Value": "second"}])");
    std::string value;
    EXPECT_TRUE(LevelLoader::FindStringProperty("JsonName", properties, value));
    EXPECT_EQ(value, "first");
    rapidjson::Document empty;
    empty.Parse("[]");
    EXPECT_FALSE(LevelLoader::FindStringProperty("JsonName", empty, value));
}

TEST_F(LevelFileTest, UnreadableFilesAndCancelGiveNoRecords)
{
    for (const char* path : {"Levels/notobject/notobject_Level.json", "Levels/malformed/malformed_Level.json",
                             "Levels/actorsnotarray/actorsnotarray_Level.json",
                             "Levels/comment/comment_Level.json", "Levels/missing/missing_Level.json", ""})
    {
        EXPECT_TRUE(LevelLoader::Get().LoadLevelFile(path, nullptr).empty()) << path;
    }
    // The flag is passed by address. Set, it gives the same empty result as an unreadable file, so
    // a caller that must tell the two apart has to look at the flag; null means the load cannot be
    // cancelled.
    bool cancel = true;
    EXPECT_TRUE(LevelLoader::Get().LoadLevelFile("Levels/cases/cases_Level.json", &cancel).empty());
    const bool go = false;
    EXPECT_EQ(LevelLoader::Get().LoadLevelFile("Levels/cases/cases_Level.json", &go).size(), records->size());
}

// Nesting deep enough to exhaust a recursive reader's stack: the level reads as unreadable (no records)
// and an effect file as missing (no record).
TEST(LevelFileHostile, DeepNestingReadsAsUnreadable)
{
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("kiv_level_deep_" + std::to_string(::getpid()));
    // 102,400 opening brackets and not one closing: the nesting has to be refused by returning an
    // error, as a stack overflow would end the whole test process.
    const std::string brackets(100 * 1024, '[');
    for (const auto& [file, text] : {std::pair{"Levels/deep/deep_Level.json", "{\"Actors\": " + brackets},
                                     std::pair{"VFX/Deep.json", "{\"Groups\": " + brackets}})
    {
        std::filesystem::create_directories((root / file).parent_path());
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the loader opens it.
        std::ofstream(root / file, std::ios::binary) << text;
    }
    EngineAssetRoot = root;
    EXPECT_TRUE(LevelLoader::Get().LoadLevelFile("Levels/deep/deep_Level.json", nullptr).empty());
    rapidjson::Document component;
    component.Parse(R"({"Properties": [{"Name": "JsonName", "Value": "Deep"}]})");
    // Unlike a bad number inside the file, an effect file that cannot be read yields no component
    // record at all.
    EXPECT_EQ(LevelLoader::ReadVFXRecord(component, ComponentRecord{}), nullptr);
    std::filesystem::remove_all(root);
}

TEST_F(LevelFileTest, CopiesShareComponentRecords)
{
    // Copying an actor record copies shared pointers, not the component records behind them, so a
    // change made to a component through one copy shows in the others.
    const ActorRecord copy = Actor("lights");
    ASSERT_FALSE(copy.components.empty());
    EXPECT_EQ(copy.components[0].get(), Actor("lights").components[0].get());
}

// Members are found wherever they stand, the first member of a name counts, names are compared whole
// (a longer name, another case or a zero byte is another name) and string values end at their first zero
// byte.
TEST(LevelFileMembers, OrderDuplicatesLookAlikeNamesAndZeroBytes)
{
    rapidjson::Document actor;
    actor.Parse(R"({"Components": [], "Tags": ["t\u0000u", 3], "Tags": ["other"], "Name": "first",
                    "Name": "second", "Transform": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16],
                    "Archetyp": "PointLight", "Archetype": "CameraActor\u0000x", "Archetype": "PointLight"})");
    ActorRecord record;
    ASSERT_TRUE(LevelLoader::ReadActorRecord(actor, record, false));
    EXPECT_EQ(record.name, "first");
    EXPECT_EQ(record.archetype, ActorArchetype::CameraActor);
    EXPECT_EQ(Texts(record.tags), std::vector<std::string>{"t"});

    const auto position = [](const ComponentRecord& component)
    {
        const auto p = component.transform.GetPosition();
        return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
    };
    // What a record's own members read as, one text per record type.
    const auto details = [&](const ComponentRecord& component) -> std::string
    {
        if (const auto* mesh = dynamic_cast<const MeshComponentRecord*>(&component))
        {
            std::string text = std::string(mesh->mesh) + "|" + std::string(mesh->contentPath);
            for (const RecordText& material : mesh->materials)
            {
                text.append("|").append(material);
            }
            return text;
        }
        if (const auto* light = dynamic_cast<const LightComponentRecord*>(&component))
        {
            return std::to_string(light->intensity) + "|" + std::to_string(light->attenuationRadius) + "|" +
                   std::to_string(light->innerConeAngle) + "|" + std::to_string(light->outerConeAngle);
        }
        if (const auto* body = dynamic_cast<const PhysXComponentRecord*>(&component))
        {
            return std::to_string(static_cast<int>(body->geometryType)) + "|" +
                   std::string(body->physicsMaterial) + "|" + std::string(body->mesh) + "|" +
                   position(component);
        }
        if (const auto* script = dynamic_cast<const NodeScriptComponentRecord*>(&component))
        {
            return std::string(script->scriptName);
        }
        if (const auto* particles = dynamic_cast<const ParticleSystemComponentRecord*>(&component))
        {
            return std::string(particles->particleName) + "|" + std::string(particles->particleFile) + "|" +
                   position(component);
        }
        return "?";
    };
    const std::string transform = R"("Transform": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16])";
    struct Case
    {
        std::string json;
        const char* name;
        std::int32_t kind;
        std::string details;
    };
    const Case cases[] = {
        {R"({"Materials": ["A.json"], "ContentPath": "/P", "Mesh": "first", "Mesh": "second", "TypeID": 2,
             "TypeID": 1, "Name": "M"})",
         "M", SkeletalMeshKind, "first|/P|Materials/A.json"},
        {R"({"Name": "L", "TypeID": 1, "Meshes": "x", "Mesh ": "x", "mesh": "x", "Mesh\u0000": "x",
             "ContentPat": "x", "Materials\u0000": ["x.json"]})",
         "L", StaticMeshKind, "||Materials/M_Default.json"},
        {R"({"OuterConeAngle": 30, "InnerConeAngle": 10, "AttenuationRadius": 500, "Intensity": 5,
             "Intensity": 9, "Color": [1, 1, 1, 1], "Color": 5, "TypeID": 4, "Name": "S"})",
         "S", SpotLightKind, "5.000000|500.000000|10.000000|30.000000"},
        {R"({"Properties": [{"Value": "Box", "Name": "PhysicsGeometryType"},
                            {"Name": "PhysicsMaterial", "Name": "Mesh", "Value": "PM_A", "Value": "PM_B"},
                            {"Name": "Mesh\u0000", "Value": "/Game/Models/R/S.S"}], )" +
             transform + R"(, "CustomType": "PhysX_C\u0000", "TypeID": -1, "Name": "B\u0000C"})",
         "B", PhysXBodyKind,
         std::to_string(static_cast<int>(PhysXGeometryType::Box)) +
             "|PM_A|/Meshes/R/S.fbx|14.000000,15.000000,13.000000"},
        {R"({"Properties": [{"Name": "ScriptName\u0000x", "Value": "Door\u0000.x"}], "CustomType": "NodeScript_C",
             "TypeID": -1, "Name": "N"})",
         "N", NodeScriptKind, "Door.data"},
        {R"({"Tags": ["ParticleSystem\u0000x"], )" + transform +
             R"(, "Properties": [{"Value": "Fire\u0000x", "Name": "ParticleName"}], "CustomType": "Any",
             "TypeID": -1, "Name": "P"})",
         "P", ParticleSystemKind, "Fire||" + std::string("14.000000,15.000000,13.000000")},
    };
    for (const Case& c : cases)
    {
        rapidjson::Document component;
        // Stops on a typing error in the table itself, which would otherwise look like a fault of
        // the reader.
        ASSERT_FALSE(component.Parse(c.json.c_str()).HasParseError()) << c.json;
        const auto read = LevelLoader::ReadComponentRecord(component);
        ASSERT_NE(read, nullptr) << c.json;
        EXPECT_EQ(read->name, c.name) << c.json;
        EXPECT_EQ(read->kind, c.kind) << c.json;
        EXPECT_EQ(details(*read), c.details) << c.json;
    }
}

// A script name keeps ".data" and takes it in place of any other extension of its last path element, as
// std::filesystem::path finds extensions (not from a leading dot; "." and ".." have none).
TEST(LevelFileScripts, ScriptNamesTakeTheDataExtensionAsPathsDo)
{
    for (const char* script : {"Door",
                               "Door.bson",
                               "Door.data",
                               "Gates/Gate.data",
                               "Gates/Gate",
                               "a.b/Door",
                               "a.b/",
                               "/",
                               "",
                               ".",
                               "..",
                               "a/..",
                               "a/.",
                               ".hidden",
                               "dir/.data",
                               "Door.",
                               "x.data.bson",
                               "Door.DATA",
                               "..x",
                               "a//b.c",
                               ".a.b",
                               "a/.b.c"})
    {
        // The expected name is worked out with std::filesystem, while the table supplies the odd
        // shapes. "Door.DATA" becomes "Door.data" since case counts, "x.data.bson" becomes
        // "x.data.data" since only the last extension is replaced, and ".hidden" becomes
        // ".hidden.data" since a leading dot starts no extension.
        std::filesystem::path expected(script);
        if (expected.extension() != ".data")
        {
            expected.replace_extension(".data");
        }
        // The script name is pasted in without escaping, so table entries must not contain quotes
        // or backslashes.
        const std::string json = std::string(R"({"Name": "S", "TypeID": -1, "CustomType": "NodeScript_C",
                                                 "Properties": [{"Name": "ScriptName", "Value": ")") +
                                 script + "\"}]}";
        rapidjson::Document component;
        ASSERT_FALSE(component.Parse(json.c_str()).HasParseError()) << json;
        const auto record =
            std::dynamic_pointer_cast<NodeScriptComponentRecord>(LevelLoader::ReadComponentRecord(component));
        ASSERT_NE(record, nullptr) << script;
        EXPECT_EQ(std::string_view(record->scriptName), expected.string()) << script;
    }
}
