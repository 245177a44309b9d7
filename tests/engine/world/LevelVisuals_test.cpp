/*
 * Covers the two halves of applying a level's look: ReadLevelVisuals turns JSON text into a
 * LevelVisuals, and LevelManager::SetLevelIndex carries the selected level's values to the
 * renderer, the gameplay hooks and the effect manager. The reader tests need only text and a set
 * of cloud layers to fall back on. The fixture tests write real files under a temporary asset root
 * and then look at the state of a headless engine, a static cloud table and a registered
 * VFXManager. Asset root, hooks and services are shared by the whole process, so they are set up
 * before each test and reset after it. A visuals file has to be on disk before the level that uses
 * it is selected.
 */
#include "engine/world/level/LevelVisuals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "HeadlessGraphics.h"
#include "engine/assets/AssetRoots.h"
#include "engine/core/CommandLine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/world/level/GameplayHooks.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"

namespace
{
// Fills the layers so that the first two values differ from layer to layer and a mix-up of layers
// shows. With base 1, index 0 is {1, 1, 101} and index 4 is {5, 41, 101}; the third value is the
// same throughout.
CloudLayers Layers(float base)
{
    CloudLayers layers;
    for (std::size_t i = 0; i < layers.size(); ++i)
    {
        layers[i] = {base + static_cast<float>(i), base + 10.0f * static_cast<float>(i), base + 100.0f};
    }
    return layers;
}

// Each case gives one text and the complete result expected from it. A value of the wrong type
// costs only that value and its neighbours are still read, while text that does not parse, or
// whose root is no object, gives the defaults and a reason.
TEST(LevelVisualsReader, EntriesMembersAndDefaults)
{
    const CloudLayers inForce = Layers(1.0f);
    struct Case
    {
        const char* what;
        const char* text;
        const char* level;
        const char* skybox;
        const char* cubemap;
        bool fog;
        float density;
        float height;
        std::string refusal = {};  // why the text is refused, for the log; empty when it is not
    };
    // Stands for both expected defaults in the table, since a missing cubemap falls back to the
    // same path as a missing skybox.
    const char* defaultSky = LevelVisuals::DefaultSkybox;
    // Byte offsets in the reasons count from 0. In the text that lacks a brace, the inner object
    // closes at byte 34 and the input ends at 35; with two documents, the second one starts at 37.
    // The density 1e39 is a valid double but exceeds the largest float, about 3.4e38, so it stays
    // 0 while the height beside it is taken.
    const Case cases[] = {
        {"an integer literal is no floating number", R"({"lv": {"fog": {"density": 0.05, "height": 10000}}})",
         "lv", defaultSky, defaultSky, true, 0.05f, 0.0f},
        {"written with a fraction", R"({"lv": {"fog": {"density": 5e-2, "height": 10000.0}}})", "lv",
         defaultSky, defaultSky, true, 0.05f, 10000.0f},
        {"beyond the float range", R"({"lv": {"fog": {"density": 1e39, "height": -2.5}}})", "lv", defaultSky,
         defaultSky, true, 0.0f, -2.5f},
        {"a number where a path belongs", R"({"lv": {"skybox": 5, "cubemap": "Textures/C.dds"}})", "lv",
         defaultSky, "Textures/C.dds", false, 0.0f, 0.0f},
        {"fog that is no object", R"({"lv": {"skybox": "Textures/S.dds", "fog": "thick"}})", "lv",
         "Textures/S.dds", defaultSky, false, 0.0f, 0.0f},
        {"a path ends at its first NUL", R"({"lv": {"skybox": "Textures/S.dds\u0000.exe"}})", "lv",
         "Textures/S.dds", defaultSky, false, 0.0f, 0.0f},
        {"names compare byte for byte", R"({"LV": {"skybox": "Textures/S.dds"}})", "lv", defaultSky,
         defaultSky, false, 0.0f, 0.0f},
        {"an entry that is no object", R"({"lv": ["Textures/S.dds"]})", "lv", defaultSky, defaultSky, false,
         0.0f, 0.0f},
        {"a root that is no object", R"([{"lv": {}}])", "lv", defaultSky, defaultSky, false, 0.0f, 0.0f,
         "its top level is not an object"},
        {"not JSON", R"({"lv": {"skybox": "Textures/S.dds"})", "lv", defaultSky, defaultSky, false, 0.0f,
         0.0f, "Missing a comma or '}' after an object member. (at byte 35)"},
        {"more than one document", R"({"lv": {"skybox": "Textures/S.dds"}} {})", "lv", defaultSky, defaultSky,
         false, 0.0f, 0.0f, "The document root must not be followed by other values. (at byte 37)"},
        {"empty", "", "lv", defaultSky, defaultSky, false, 0.0f, 0.0f, "The document is empty. (at byte 0)"},
    };
    for (const Case& c : cases)
    {
        std::string refusal;
        const LevelVisuals visuals = ReadLevelVisuals(c.text, c.level, inForce, &refusal);
        // Compared for accepted texts as well: a skipped member or a missing level is no refusal
        // and must leave the string empty.
        EXPECT_EQ(refusal, c.refusal) << c.what;
        EXPECT_EQ(visuals.skybox, c.skybox) << c.what;
        EXPECT_EQ(visuals.cubemap, c.cubemap) << c.what;
        // No case gives a "lut", so the default is expected throughout, and likewise no clouds
        // below.
        EXPECT_EQ(visuals.colorGradingLut, LevelVisuals::DefaultColorGradingLut) << c.what;
        EXPECT_EQ(visuals.hasFog, c.fog) << c.what;
        EXPECT_FLOAT_EQ(visuals.fogDensity, c.density) << c.what;
        EXPECT_FLOAT_EQ(visuals.fogHeight, c.height) << c.what;
        EXPECT_FALSE(visuals.hasClouds) << c.what;
    }
}

// Layers and fields that "clouds" does not give keep the layers in force, never undefined values.
TEST(LevelVisualsReader, CloudLayersMissingFromTheFileKeepTheLayersInForce)
{
    const CloudLayers inForce = Layers(1.0f);
    // Names count from 1 and indices from 0, so "layer2" lands in index 1 and "layer5" in index 4.
    // The entries cover a complete layer, one with a missing and a mistyped field, one that is no
    // object, and a "layer7" that must not disturb the six layers checked below.
    const LevelVisuals visuals = ReadLevelVisuals(R"({"lv": {"clouds": {
        "layer2": {"height": 9000.0, "speed": 12.5, "distance": 5000.0},
        "layer5": {"height": 4000.0, "speed": 3},
        "layer6": "high",
        "layer7": {"height": 1.0}}}})",
                                                  "lv", inForce);
    ASSERT_TRUE(visuals.hasClouds);
    // Indices 0, 2 and 3 are absent from the text and index 5 has a string for its layer. Their
    // values are carried over without arithmetic, so exact equality holds.
    for (const std::size_t kept : {0u, 2u, 3u, 5u})
    {
        EXPECT_EQ(visuals.clouds[kept].height, inForce[kept].height) << kept;
        EXPECT_EQ(visuals.clouds[kept].speed, inForce[kept].speed) << kept;
        EXPECT_EQ(visuals.clouds[kept].distance, inForce[kept].distance) << kept;
    }
    EXPECT_FLOAT_EQ(visuals.clouds[1].height, 9000.0f);
    EXPECT_FLOAT_EQ(visuals.clouds[1].speed, 12.5f);
    EXPECT_FLOAT_EQ(visuals.clouds[1].distance, 5000.0f);
    EXPECT_FLOAT_EQ(visuals.clouds[4].height, 4000.0f);
    EXPECT_EQ(visuals.clouds[4].speed, inForce[4].speed);  // 3 is an integer literal
    EXPECT_EQ(visuals.clouds[4].distance, inForce[4].distance);
}

// The brackets balance, so only the depth is unusual. A parser that calls itself once per level
// could exhaust the stack on 200000 of them and end the whole test process, so reaching the
// expectation is already part of the result.
TEST(LevelVisualsReader, DeepNestingIsRefusedWithoutRecursion)
{
    const std::string deep = "{\"lv\": " + std::string(200000, '[') + std::string(200000, ']') + "}";
    const LevelVisuals visuals = ReadLevelVisuals(deep, "lv", {});
    EXPECT_EQ(visuals.skybox, LevelVisuals::DefaultSkybox);
}

// The level manager hands a selected level's visuals to the renderer (a headless engine on the null
// backend, loading the textures the test writes), the cloud layers to the gameplay layer and the gallery
// switch to the registered effect manager.
class ApplyLevelVisuals : public ::testing::Test
{
protected:
    // Plays the gameplay layer's cloud table. The hooks capture nothing and so cannot reach the
    // fixture object, which is why the table is static; it outlives a single test and SetUp has to
    // zero it.
    static CloudLayers& Table()
    {
        static CloudLayers table;
        return table;
    }
    // Counts the calls of the set hook, which tells "not called" apart from "called again with the
    // same values".
    static int& CloudSets()
    {
        static int count = 0;
        return count;
    }

    // The order matters: the level list and the textures must be on disk, and the asset root must
    // point at them, before the level list is loaded and the renderer's slots are filled.
    void SetUp() override
    {
        // Saved before anything can fail, because GoogleTest runs TearDown even after a failed
        // assertion in here.
        savedRoot = EngineAssetRoot;
        root = std::filesystem::temp_directory_path() / "kiv_level_visuals";
        // Removes what an interrupted run may have left. A stale LevelVisuals.json would spoil the
        // test that relies on the file being absent.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "Configuration");
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before the loader opens it. The position in this list is the index the tests
        // pass to SetLevelIndex: 0 is "lvsky" and 3 is "lv_vfxgym".
        std::ofstream(root / "Configuration" / "Levels.json")
            << R"({"Levels": ["lvsky", "lvplain", "lvpartial", "lv_vfxgym"], "DebugStartIndex": 0})";
        for (const char* texture :
             {"Textures/Sky.dds", "Textures/Env.dds", "Textures/LUT2.dds", "Textures/LUT3.dds",
              LevelVisuals::DefaultSkybox, LevelVisuals::DefaultColorGradingLut})
        {
            WriteTestTexture(root / texture);
        }
        EngineAssetRoot = root;
        ASSERT_TRUE(LevelLoader::Get().LoadLevelList());
        CommandLine::Set({});
        Table() = {};
        CloudSets() = 0;
        Kiv::GameplayHooks hooks;
        hooks.setCloudLayers = [](const CloudLayers& layers)
        {
            Table() = layers;
            ++CloudSets();
        };
        // Returns a copy of the table, which supplies the layers in force when a level gives only
        // some of the cloud values.
        hooks.getCloudLayers = [] { return Table(); };
        Kiv::SetGameplayHooks(hooks);
        // The registry is emptied first so that no service of an earlier test remains. It then
        // owns the manager, and the pointer kept here is only borrowed.
        Kiv::ServiceRegistry::Clear();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::VFXManager>());
        effects = Kiv::ServiceRegistry::Get<Kiv::VFXManager>();
        // What the previous level left: a fog, and in each slot a texture that no level of the test sets
        // there.
        graphics.graphics.SetFog(0.5f, 77.0f);
        graphics.graphics.SetSkybox("Textures/LUT3.dds");
        graphics.graphics.SetCubemap("Textures/LUT3.dds");
        graphics.graphics.SetColorGradingLut("Textures/Sky.dds");
        // Makes sure there really is an old texture to replace; with an empty slot the later
        // checks would show less.
        ASSERT_NE(graphics.graphics.GetSkybox(), nullptr);
    }
    void TearDown() override
    {
        Kiv::ServiceRegistry::Clear();
        Kiv::SetGameplayHooks({});
        EngineAssetRoot = savedRoot;
        std::filesystem::remove_all(root);
    }
    void WriteVisuals(const std::string& text)
    {
        std::ofstream(root / "Configuration" / "LevelVisuals.json") << text;
    }
    // The engine's texture of an asset path: the one object every load of that path gets.
    std::shared_ptr<Texture> TextureOf(const char* path) { return graphics.graphics.LoadTexture(path); }
    // The three level textures in force, compared with the textures of the paths.
    void ExpectTextures(const char* skybox, const char* cubemap, const char* lut)
    {
        // Guards the comparisons below: if a path failed to load, two null pointers would compare
        // equal and the check would pass without a texture. A failed ASSERT leaves only this
        // helper, not the calling test.
        ASSERT_NE(TextureOf(skybox), nullptr) << skybox;
        ASSERT_NE(TextureOf(cubemap), nullptr) << cubemap;
        ASSERT_NE(TextureOf(lut), nullptr) << lut;
        EXPECT_EQ(graphics.graphics.GetSkybox(), TextureOf(skybox)) << skybox;
        EXPECT_EQ(graphics.graphics.GetCubemap(), TextureOf(cubemap)) << cubemap;
        EXPECT_EQ(graphics.graphics.GetColorGradingLut(), TextureOf(lut)) << lut;
    }

    HeadlessGraphics graphics{64, 64};
    // Borrowed from the service registry and dangling once the registry is cleared.
    Kiv::VFXManager* effects = nullptr;
    std::filesystem::path savedRoot;
    std::filesystem::path root;
};

// One manager walks through several levels, and each step builds on the state the step before it
// left, so the selections cannot be reordered.
TEST_F(ApplyLevelVisuals, TheRendererGetsTheEntryAndWhatItLeavesOutStays)
{
    WriteVisuals(R"({
        "lvsky": {"skybox": "Textures/Sky.dds", "cubemap": "Textures/Env.dds", "lut": "Textures/LUT2.dds",
                  "fog": {"density": 0.25, "height": 300.0},
                  "clouds": {"layer1": {"height": 8000.0, "speed": 10.0, "distance": 5000.0},
                             "layer3": {"height": 7000.0, "speed": 4.0, "distance": 6000.0}}},
        "lvplain": {"lut": "Textures/LUT3.dds"},
        "lvpartial": {"clouds": {"layer1": {"speed": 20.0}}}})");
    // Starts switched on, so that finding it off shows the level change wrote it.
    effects->galleryMode = true;
    Kiv::LevelManager manager;
    manager.SetLevelIndex(0);
    ExpectTextures("Textures/Sky.dds", "Textures/Env.dds", "Textures/LUT2.dds");
    EXPECT_FLOAT_EQ(graphics.graphics.GetFogDensity(), 0.25f);
    EXPECT_FLOAT_EQ(graphics.graphics.GetFogHeight(), 300.0f);
    EXPECT_FALSE(effects->galleryMode);
    EXPECT_EQ(CloudSets(), 1);
    EXPECT_FLOAT_EQ(Table()[0].height, 8000.0f);
    EXPECT_FLOAT_EQ(Table()[2].distance, 6000.0f);
    EXPECT_EQ(Table()[1].height, 0.0f);  // never given: the zero table the game started with

    // No fog and no clouds: neither is touched, the textures fall back to their defaults.
    manager.SetLevelIndex(1);
    ExpectTextures(LevelVisuals::DefaultSkybox, LevelVisuals::DefaultCubemap, "Textures/LUT3.dds");
    EXPECT_FLOAT_EQ(graphics.graphics.GetFogDensity(), 0.25f);
    EXPECT_FLOAT_EQ(graphics.graphics.GetFogHeight(), 300.0f);
    EXPECT_EQ(CloudSets(), 1);

    // Only layer 1's speed: every other value stays as the first level set it.
    manager.SetLevelIndex(2);
    EXPECT_EQ(CloudSets(), 2);
    // Layer 1 held height 8000, speed 10 and distance 5000 from the first level; the partial entry
    // replaces only the 10 with 20.
    EXPECT_FLOAT_EQ(Table()[0].speed, 20.0f);
    EXPECT_FLOAT_EQ(Table()[0].height, 8000.0f);
    EXPECT_FLOAT_EQ(Table()[2].height, 7000.0f);

    // The effect gallery is on for exactly one level name, and off again after it.
    manager.SetLevelIndex(3);
    EXPECT_TRUE(effects->galleryMode);
    manager.SetLevelIndex(0);
    EXPECT_FALSE(effects->galleryMode);

    // Without an effect manager the visuals still reach the renderer.
    Kiv::ServiceRegistry::Clear();
    // Clearing the registry destroyed the manager this pointed to.
    effects = nullptr;
    // Level 0 has just put its own three textures in place, so finding the defaults here proves
    // that this selection was applied too.
    manager.SetLevelIndex(1);
    ExpectTextures(LevelVisuals::DefaultSkybox, LevelVisuals::DefaultCubemap, "Textures/LUT3.dds");
}

TEST_F(ApplyLevelVisuals, AMissingFileGivesTheThreeDefaultTexturesAndKeepsTheFog)
{
    Kiv::LevelManager manager;
    // Index 3 is the gallery level, which lets one selection check both the fallbacks and the
    // switch. The expected fog of 0.5 and 77 is what SetUp left.
    manager.SetLevelIndex(3);
    ExpectTextures(LevelVisuals::DefaultSkybox, LevelVisuals::DefaultCubemap,
                   LevelVisuals::DefaultColorGradingLut);
    EXPECT_FLOAT_EQ(graphics.graphics.GetFogDensity(), 0.5f);
    EXPECT_FLOAT_EQ(graphics.graphics.GetFogHeight(), 77.0f);
    EXPECT_EQ(CloudSets(), 0);
    EXPECT_TRUE(effects->galleryMode);  // the switch does not depend on the file
}
}  // namespace
