// Particle-system files: the reader's keys, defaults and conversions, its errors with their texts, the
// bounds on what a file can ask for, and loading a file into a component (materials through the
// renderer's material reader, on the null GPU backend).
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <bit>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RibbonEmitter.h"
#include "engine/world/Actor.h"
#include "engine/world/components/ParticleSystemComponent.h"
#include "platform/gpu/Gpu.h"

namespace fs = std::filesystem;
using Vector2 = CommonUtilities::Vector2<float>;
using Vector3 = CommonUtilities::Vector3<float>;
using Vector4 = CommonUtilities::Vector4<float>;

namespace
{

ParticleSystemRecord Read(const std::string& text, const MaterialLoadCallback& callback = {})
{
    return GraphicsEngine::ReadParticleSystemText(text, callback);
}

// The settings of a file with one emitter whose "Settings" object is the given text.
EmitterSettings SettingsOf(const std::string& settings)
{
    const ParticleSystemRecord record = Read(R"({"Emitters": [{"Settings": )" + settings + "}]}");
    EXPECT_TRUE(record.valid);
    return record.emitters.empty() ? EmitterSettings() : record.emitters[0].settings;
}

TEST(ParticleSystemFile, EveryKeyReachesItsField)
{
    const EmitterSettings s = SettingsOf(R"({
        "name": "Sparks", "localPosition": {"x": 1, "y": 2, "z": 3}, "emitterType": 1, "shape": 2,
        "maxParticles": 500, "startBurstCount": 12, "spawnRate": 40.5, "looping": false, "duration": 3,
        "inWorldSpace": true, "emitterExtents": {"x": 4, "y": 5, "z": 6}, "sphereRadius": 7.5,
        "lifetimeRange": {"x": 0.5, "y": 1.5}, "startSpeedRange": {"x": 10, "y": 20},
        "startSizeRange": {"x": 2, "y": 3}, "startAngleRange": {"x": -1, "y": 1},
        "startColor": {"x": 0.1, "y": 0.2, "z": 0.3, "w": 0.4}, "gravityScale": 0.25, "drag": 1.5,
        "useLocalSpace": true, "alignToVelocity": true,
        "sizeOverLife": [{"time": 0, "x": 1, "y": 2}, {"time": 1, "value": {"x": 3, "y": 4}}],
        "angleOverLife": [{"t": 0.5, "v": 9}],
        "colorOverLife": [{"time": 0, "r": 1, "g": 0.5, "b": 0.25, "a": 1}, {"time": 1, "value": {"x": 0, "y": 0, "z": 1, "w": 0}}]
    })");
    EXPECT_EQ(s.name, "Sparks");
    EXPECT_EQ(s.localPosition, (Vector4{1, 2, 3, 1}));  // w becomes 1 when it is 0
    EXPECT_EQ(s.emitterType, 1);
    EXPECT_EQ(s.shape, 2);
    EXPECT_EQ(s.maxParticles, 500u);
    EXPECT_EQ(s.startBurstCount, 12u);
    EXPECT_EQ(s.spawnRate, 40.5f);
    EXPECT_FALSE(s.looping);
    EXPECT_EQ(s.duration, 3.0f);
    EXPECT_TRUE(s.inWorldSpace);
    EXPECT_EQ(s.emitterExtents, (Vector3{4, 5, 6}));
    EXPECT_EQ(s.sphereRadius, 7.5f);
    EXPECT_EQ(s.lifetimeRange, (Vector2{0.5f, 1.5f}));
    EXPECT_EQ(s.startSpeedRange, (Vector2{10, 20}));
    EXPECT_EQ(s.startSizeRange, (Vector2{2, 3}));
    EXPECT_EQ(s.startAngleRange, (Vector2{-1, 1}));
    EXPECT_EQ(s.startColor, (Vector4{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(s.gravityScale, 0.25f);
    EXPECT_EQ(s.drag, 1.5f);
    EXPECT_TRUE(s.useLocalSpace);
    EXPECT_TRUE(s.alignToVelocity);
    ASSERT_EQ(s.sizeOverLife.keys.size(), 2u);
    EXPECT_EQ(s.sizeOverLife.Evaluate(0.0f), (Vector2{1, 2}));
    EXPECT_EQ(s.sizeOverLife.Evaluate(1.0f), (Vector2{3, 4}));
    ASSERT_EQ(s.angleOverLife.keys.size(), 1u);
    EXPECT_EQ(s.angleOverLife.keys[0].position, 50000u);
    EXPECT_EQ(s.angleOverLife.keys[0].value, 9.0f);
    EXPECT_EQ(s.colorOverLife.Evaluate(0.0f), (Vector4{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(s.colorOverLife.Evaluate(1.0f), (Vector4{0, 0, 1, 0}));
}

// Absent and null keys keep the defaults, which are the documented ones.
TEST(ParticleSystemFile, AbsentAndNullKeysKeepTheDefaults)
{
    for (const char* settings : {"{}", R"({"spawnRate": null, "startColor": null, "colorOverLife": null,
                                          "name": null, "looping": null, "lifetimeRange": null})"})
    {
        const EmitterSettings s = SettingsOf(settings);
        EXPECT_EQ(s.name, "Emitter");
        EXPECT_EQ(s.localPosition, (Vector4{0, 0, 0, 0}));
        EXPECT_EQ(s.emitterType, 0);
        EXPECT_EQ(s.maxParticles, 1000u);
        EXPECT_EQ(s.spawnRate, 10.0f);
        EXPECT_TRUE(s.looping);
        EXPECT_EQ(s.duration, 0.0f);
        EXPECT_EQ(s.startBurstCount, 0u);
        EXPECT_FALSE(s.inWorldSpace);
        EXPECT_EQ(s.shape, 0);
        EXPECT_EQ(s.emitterExtents, (Vector3{1, 1, 1}));
        EXPECT_EQ(s.sphereRadius, 0.5f);
        EXPECT_EQ(s.lifetimeRange, (Vector2{1, 2}));
        EXPECT_EQ(s.startSpeedRange, (Vector2{0, 1}));
        EXPECT_EQ(s.startSizeRange, (Vector2{1, 1}));
        EXPECT_EQ(s.startAngleRange, (Vector2{0, 0}));
        EXPECT_EQ(s.startColor, (Vector4{1, 1, 1, 1}));
        EXPECT_EQ(s.gravityScale, 1.0f);
        EXPECT_EQ(s.drag, 0.0f);
        EXPECT_EQ(s.sizeOverLife.keys.size(), 2u);
        EXPECT_EQ(s.angleOverLife.Evaluate(1.0f), 6.0f);
        ASSERT_EQ(s.colorOverLife.keys.size(), 5u);
        EXPECT_EQ(s.colorOverLife.Evaluate(0.25f), (Vector4{0, 1, 0, 1}));
    }
}

// Conversions the format defines: integer-only keys, clamped counts, vector objects that set every
// component, a local position without an object skipped.
TEST(ParticleSystemFile, ValuesAreConvertedAsTheFormatSays)
{
    struct Case
    {
        const char* settings;
        std::function<bool(const EmitterSettings&)> holds;
    };
    const Case cases[] = {
        {R"({"emitterType": 1.0})", [](const EmitterSettings& s) { return s.emitterType == 0; }},
        {R"({"emitterType": 258})", [](const EmitterSettings& s) { return s.emitterType == 2; }},
        {R"({"emitterType": "1"})", [](const EmitterSettings& s) { return s.emitterType == 0; }},
        {R"({"shape": 1.0})", [](const EmitterSettings& s) { return s.shape == 0; }},
        {R"({"maxParticles": -5})", [](const EmitterSettings& s) { return s.maxParticles == 0; }},
        {R"({"maxParticles": 5000000000})",
         [](const EmitterSettings& s) { return s.maxParticles == 4294967295u; }},
        {R"({"maxParticles": 20.0})", [](const EmitterSettings& s) { return s.maxParticles == 1000; }},
        {R"({"startBurstCount": -1})", [](const EmitterSettings& s) { return s.startBurstCount == 0; }},
        {R"({"startBurstCount": 99999999999999999999})",
         [](const EmitterSettings& s) { return s.startBurstCount == 0; }},  // not an integer to the library
        {R"({"startColor": {"x": 1, "y": 0, "z": 0}})",
         [](const EmitterSettings& s) {
             return s.startColor == Vector4{1, 0, 0, 0};
         }},
        {R"({"lifetimeRange": {"y": 3}})",
         [](const EmitterSettings& s) {
             return s.lifetimeRange == Vector2{0, 3};
         }},
        {R"({"emitterExtents": {}})",
         [](const EmitterSettings& s) {
             return s.emitterExtents == Vector3{0, 0, 0};
         }},
        {R"({"localPosition": 4})",
         [](const EmitterSettings& s) {
             return s.localPosition == Vector4{0, 0, 0, 0};
         }},
        {R"({"localPosition": {}})",
         [](const EmitterSettings& s) {
             return s.localPosition == Vector4{0, 0, 0, 1};
         }},
        {R"({"spawnRate": 1e300})", [](const EmitterSettings& s) { return s.spawnRate == FLT_MAX; }},
        {R"({"spawnRate": true})", [](const EmitterSettings& s) { return s.spawnRate == 1.0f; }},
        {R"({"duration": 2})", [](const EmitterSettings& s) { return s.duration == 2.0f; }},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(c.holds(SettingsOf(c.settings))) << c.settings;
    }
}

// A curve array replaces the curve's keys; elements that are not objects are skipped; an element without
// a value adds a zero key (colour and two-component curves) or none (one-number curves); times come from
// "time", else "t", clamped to 0..1; a later key at the same position replaces the earlier.
TEST(ParticleSystemFile, CurveArraysReplaceTheKeys)
{
    const EmitterSettings s = SettingsOf(R"({
        "colorOverLife": [{"time": 0.25}, 5, "x", {"t": 0.75, "g": 1, "y": 0.5}],
        "angleOverLife": [{"time": 0.2}, {"t": 1.5, "time": 0.5, "v": 2}, {"t": -3, "value": 1, "v": 7}],
        "sizeOverLife": [{"t": 1.5, "x": 1}, {"time": 1.0, "x": 2}]
    })");
    ASSERT_EQ(s.colorOverLife.keys.size(), 2u);
    EXPECT_EQ(s.colorOverLife.keys[0].position, 25000u);
    EXPECT_EQ(s.colorOverLife.keys[0].value, (Vector4{0, 0, 0, 0}));
    EXPECT_EQ(s.colorOverLife.keys[1].value, (Vector4{0, 1, 0, 0}));  // "g" wins over "y"
    ASSERT_EQ(s.angleOverLife.keys.size(), 2u);
    EXPECT_EQ(s.angleOverLife.keys[0].position, 0u);
    EXPECT_EQ(s.angleOverLife.keys[0].value, 1.0f);       // "value" wins over "v"
    EXPECT_EQ(s.angleOverLife.keys[1].position, 50000u);  // "time" wins over "t"
    ASSERT_EQ(s.sizeOverLife.keys.size(), 1u);
    EXPECT_EQ(s.sizeOverLife.keys[0].position, 100000u);
    EXPECT_EQ(s.sizeOverLife.keys[0].value, (Vector2{2, 0}));

    const EmitterSettings empty = SettingsOf(R"({"colorOverLife": [], "sizeOverLife": {"x": 1}})");
    EXPECT_TRUE(empty.colorOverLife.keys.empty());
    EXPECT_EQ(empty.colorOverLife.Evaluate(0.5f), (Vector4{0, 0, 0, 0}));
    EXPECT_EQ(empty.sizeOverLife.keys.size(), 2u);  // not an array: the defaults stay
}

TEST(ParticleSystemFile, RibbonValuesAreReadOnlyForRibbons)
{
    const ParticleSystemRecord record = Read(R"({"Name": "Trails", "Emitters": [
        {"Settings": {"emitterType": 2}, "Ribbon": {"width": 3, "distanceStep": 0.5, "timeStep": 0.1,
         "uvTiling": 2, "uvMode": 2.9, "taperByLifetime": 1, "fadeDirection": true}},
        {"Settings": {"emitterType": 1}, "Ribbon": {"width": 3}},
        {"Settings": {"emitterType": 2}, "Ribbon": 5},
        {"Settings": {"emitterType": 2}, "Ribbon": {"uvMode": -7e20, "fadeDirection": null}}
    ]})");
    ASSERT_TRUE(record.valid);
    EXPECT_EQ(record.name, "Trails");
    ASSERT_EQ(record.emitters.size(), 4u);
    const EmitterRecord& ribbon = record.emitters[0];
    EXPECT_EQ(ribbon.width, 3.0f);
    EXPECT_EQ(ribbon.distanceStep, 0.5f);
    EXPECT_EQ(ribbon.timeStep, 0.1f);
    EXPECT_EQ(ribbon.uvTiling, 2.0f);
    EXPECT_EQ(ribbon.uvMode, 2);
    EXPECT_EQ(ribbon.taperByLifetime, 1.0f);
    EXPECT_EQ(ribbon.fadeDirection, 1);
    for (std::size_t i : {1u, 2u})
    {
        EXPECT_EQ(record.emitters[i].width, 1.0f);
        EXPECT_EQ(record.emitters[i].distanceStep, 0.05f);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(record.emitters[i].timeStep), 0x3C888889u);
    }
    EXPECT_EQ(record.emitters[3].uvMode, INT32_MIN);
    EXPECT_EQ(record.emitters[3].fadeDirection, 0);
}

// Materials are asked for in file order; "" asks nothing; a failure ends the reading, not valid.
TEST(ParticleSystemFile, MaterialsComeThroughTheCallback)
{
    std::vector<std::string> asked;
    const auto callback = [&asked](const std::string& name, Material&)
    {
        asked.push_back(name);
        return name != "Bad";
    };
    const std::string text =
        R"({"Emitters": [{"Material": "A"}, {"Material": ""}, {"Enabled": false, "Material": "Bad"},
                                              {"Material": "C"}]})";
    const ParticleSystemRecord failed = Read(text, callback);
    EXPECT_FALSE(failed.valid);
    EXPECT_EQ(asked, (std::vector<std::string>{"A", "Bad"}));

    asked.clear();
    const ParticleSystemRecord good =
        Read(R"({"Emitters": [{"Material": "A"}, {"Material": ""}, {"Enabled": false}]})", callback);
    ASSERT_TRUE(good.valid);
    ASSERT_EQ(good.emitters.size(), 3u);
    EXPECT_NE(good.emitters[0].settings.material, nullptr);
    EXPECT_EQ(good.emitters[0].settings.materialName, "A");
    EXPECT_EQ(good.emitters[1].settings.material, nullptr);
    EXPECT_EQ(good.emitters[1].settings.materialName, "");
    EXPECT_TRUE(good.emitters[0].enabled);
    EXPECT_FALSE(good.emitters[2].enabled);

    // Without a callback nothing is loaded and the name stays with the record only.
    const ParticleSystemRecord bare = Read(R"({"Emitters": [{"Material": "A"}]})");
    EXPECT_EQ(bare.emitters[0].materialName, "A");
    EXPECT_EQ(bare.emitters[0].settings.material, nullptr);
}

// What makes a file not valid, and what throws (with the JSON library's own exception types).
TEST(ParticleSystemFile, BadFilesAreRefusedOrThrow)
{
    for (const char* text : {R"({"Name": "x"})", R"({"Emitters": {}})", R"({"Emitters": null})"})
    {
        EXPECT_FALSE(Read(text).valid) << text;
    }
    const std::string deep =
        R"({"Emitters": [{"Settings": {"name": )" + std::string(40, '[') + std::string(40, ']') + "}}]}";
    EXPECT_FALSE(Read(deep).valid);

    struct Thrown
    {
        const char* text;
        int id;  // nlohmann's exception id
    };
    const Thrown thrown[] = {
        {R"({"Emitters": [)", 101},               // parse error
        {R"([1, 2])", 304},                       // root not an object
        {R"({"Emitters": [3]})", 304},            // element not an object
        {R"({"Name": 5, "Emitters": []})", 302},  // wrong type
        {R"({"Emitters": [{"Settings": {"spawnRate": "fast"}}]})", 302},
        {R"({"Emitters": [{"Settings": {"looping": 1}}]})", 302},
        {R"({"Emitters": [{"Settings": {"startColor": [1, 0, 0, 1]}}]})", 306},
        {R"({"Emitters": [{"Settings": {"sizeOverLife": [{"value": 3}]}}]})", 306},
        {R"({"Emitters": [{"Settings": {"angleOverLife": [{"v": "x"}]}}]})", 302},
        {R"({"Emitters": [{"Enabled": "yes"}]})", 302},
        {R"({"Emitters": [{"Material": 7}]})", 302},
    };
    for (const Thrown& t : thrown)
    {
        try
        {
            Read(t.text);
            ADD_FAILURE() << "no exception: " << t.text;
        }
        catch (const nlohmann::json::exception& e)
        {
            EXPECT_EQ(e.id, t.id) << t.text << ": " << e.what();
        }
    }
}

// At most 32 emitter records are read; a file is read up to a size limit.
TEST(ParticleSystemFile, FilesCannotAskForUnboundedWork)
{
    std::string text = R"({"Emitters": [)";
    for (int i = 0; i < 100; ++i)
    {
        text += std::string(i == 0 ? "" : ",") + R"({"Settings": {"emitterType": 1}})";
    }
    text += "]}";
    EXPECT_EQ(Read(text).emitters.size(), ParticleSystemFileLimits::MaxEmitters);

    const fs::path file =
        fs::temp_directory_path() / ("kiv_particles_too_large_" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream out(file, std::ios::binary);
        out << R"({"Emitters": [], "Padding": ")" << std::string(ParticleSystemFileLimits::MaxFileBytes, ' ')
            << "\"}";
    }
    try
    {
        GraphicsEngine::ReadParticleSystemFile(file.string(), {});
        ADD_FAILURE() << "a file beyond the limit was read";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "Particle system json refused: " + file.string() + ": it holds " +
                                             std::to_string(fs::file_size(file)) + " bytes; at most " +
                                             std::to_string(ParticleSystemFileLimits::MaxFileBytes) +
                                             " are read");
    }
    // A file of exactly the limit is read whole (it is read in pieces, the last one short).
    {
        const std::string head = R"({"Emitters": [{"Settings": {"emitterType": 1}}], "Padding": ")";
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << head << std::string(ParticleSystemFileLimits::MaxFileBytes - head.size() - 2, ' ') << "\"}";
    }
    ASSERT_EQ(fs::file_size(file), ParticleSystemFileLimits::MaxFileBytes);
    EXPECT_EQ(GraphicsEngine::ReadParticleSystemFile(file.string(), {}).emitters.size(), 1u);
    fs::remove(file);
}

// Files on disk loaded into components through the renderer: names, emitter kinds, materials read with
// the material reader, and the component left alone by a file that is not valid. Relative paths open
// against the working directory (callers resolve them), so the tests pass absolute ones.
class ParticleSystemLoading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(graphics.InitializeHeadlessDevice(Kiv::Gpu::BackendKind::Null, 64, 64, false));
        savedRoot = EngineAssetRoot;
        root = fs::temp_directory_path() / ("kiv_particle_loading_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "VFX");
        fs::create_directories(root / "Materials");
        EngineAssetRoot = root;
        // A material file without a pipeline loads (and keeps its defaults).
        Write("Materials/M_Plain.json", R"({"Name": "M_Plain"})");
    }
    void TearDown() override
    {
        EngineAssetRoot = savedRoot;
        fs::remove_all(root);
    }
    void Write(const std::string& relative, const std::string& text)
    {
        std::ofstream(root / relative, std::ios::binary) << text;
    }

    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    fs::path savedRoot;
    fs::path root;
    Actor actor;
};

TEST_F(ParticleSystemLoading, FilesBuildTheirEmittersIntoTheComponent)
{
    Write("VFX/PS_Mixed.json", R"({"Emitters": [
        {"Material": "Materials/M_Plain.json", "Settings": {"emitterType": 1, "startBurstCount": 4}},
        {"Settings": {"emitterType": 2, "spawnRate": 30, "lifetimeRange": {"x": 1, "y": 2}},
         "Ribbon": {"width": 6, "taperByLifetime": 0.5}},
        {"Settings": {"emitterType": 1.0}},
        {"Enabled": false, "Settings": {"emitterType": 1, "startBurstCount": 4}},
        {"Enabled": false, "Settings": {"emitterType": 2}}
    ]})");
    auto* component = actor.AddComponent<ParticleSystemComponent>();
    ASSERT_TRUE(graphics.LoadParticleSystem(root / "VFX/PS_Mixed.json", *component));
    EXPECT_EQ(component->GetName(), "UnNamed");
    ASSERT_EQ(component->GetEmitterCount(), 4u);

    const auto* particles = dynamic_cast<ParticleEmitter*>(component->GetEmitter(0));
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(particles->GetOwner(), component);
    EXPECT_EQ(particles->GetVertexCount(), 4u);  // the burst, spawned while loading
    ASSERT_NE(particles->GetSettings()->material, nullptr);
    EXPECT_EQ(particles->GetSettings()->material->GetName(), "");  // a material file without a pipeline
    EXPECT_EQ(particles->GetSettings()->materialName, "Materials/M_Plain.json");
    EXPECT_EQ(particles->GetVertexBuffer().name, "Emitter_DVX");

    const auto* ribbon = dynamic_cast<RibbonEmitter*>(component->GetEmitter(1));
    ASSERT_NE(ribbon, nullptr);
    EXPECT_EQ(ribbon->GetRibbonSettings()->width, 6.0f);
    EXPECT_EQ(ribbon->GetRibbonSettings()->taperByLifetime, 0.5f);
    EXPECT_EQ(ribbon->GetRibbonSettings()->spawnRate, 30.0f);
    EXPECT_EQ(ribbon->GetCapacity(), 60u);
    EXPECT_EQ(ribbon->GetOwner(), component);
    EXPECT_FLOAT_EQ(component->GetDuration(), 2.0f);

    // "Enabled": false builds the emitter switched off (so no burst either).
    EXPECT_FALSE(component->GetEmitter(2)->IsEnabled());
    EXPECT_EQ(component->GetEmitter(2)->GetVertexCount(), 0u);
    EXPECT_FALSE(component->GetEmitter(3)->IsEnabled());
    EXPECT_TRUE(component->GetEmitter(1)->IsEnabled());

    // A second file adds to what the component holds; one that builds nothing still counts those.
    Write("VFX/PS_None.json", R"({"Name": "None", "Emitters": [{"Settings": {"emitterType": 3}}]})");
    EXPECT_TRUE(graphics.LoadParticleSystem(root / "VFX/PS_None.json", *component));
    EXPECT_EQ(component->GetName(), "None");
    EXPECT_EQ(component->GetEmitterCount(), 4u);
    auto* fresh = actor.AddComponent<ParticleSystemComponent>();
    EXPECT_FALSE(graphics.LoadParticleSystem(root / "VFX/PS_None.json", *fresh));
}

TEST_F(ParticleSystemLoading, AFailedMaterialOrAMissingFileBuildsNothing)
{
    Write("VFX/PS_Bad.json", R"({"Name": "Bad", "Emitters": [
        {"Material": "Materials/M_Plain.json", "Settings": {"emitterType": 1}},
        {"Material": "Materials/M_Missing.json", "Settings": {"emitterType": 1}}
    ]})");
    auto* component = actor.AddComponent<ParticleSystemComponent>();
    EXPECT_FALSE(graphics.LoadParticleSystem(root / "VFX/PS_Bad.json", *component));
    EXPECT_EQ(component->GetEmitterCount(), 0u);
    EXPECT_EQ(component->GetName(), "");  // not valid: the component is not touched

    const fs::path missing = root / "VFX/PS_Nowhere.json";
    try
    {
        graphics.LoadParticleSystem(missing, *component);
        ADD_FAILURE() << "a missing file loaded";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "Could not open particle system json: " + missing.string());
    }
    EXPECT_THROW(graphics.LoadParticleSystem(root / "VFX", *component), std::runtime_error);
}

// A start burst made while loading has no owner (the origin, no spawn offset); the burst of a later Stop
// is placed by the owner's transform when the emitter works in world space.
TEST_F(ParticleSystemLoading, TheBurstOfAStopUsesTheOwnersTransform)
{
    Write("VFX/PS_Burst.json", R"({"Emitters": [{"Settings": {"emitterType": 1, "startBurstCount": 3,
        "inWorldSpace": true, "startSpeedRange": {"x": 0, "y": 0}}}]})");
    actor.transform.SetPosition({50, 60, 70});
    auto* component = actor.AddComponent<ParticleSystemComponent>();
    ASSERT_TRUE(graphics.LoadParticleSystem(root / "VFX/PS_Burst.json", *component));
    Emitter& emitter = *component->GetEmitter(0);
    for (std::uint64_t i = 0; i < emitter.GetVertexCount(); ++i)
    {
        EXPECT_EQ(emitter.GetVertexData()[i].position.x, 0.0f);
    }
    component->SetPlayState(ParticleSystemComponent::Stopped);
    ASSERT_EQ(emitter.GetVertexCount(), 3u);
    for (std::uint64_t i = 0; i < 3; ++i)
    {
        const Vector4& p = emitter.GetVertexData()[i].position;
        EXPECT_EQ((Vector3{p.x, p.y, p.z}), (Vector3{50, 60, 70}));
    }
}

}  // namespace
