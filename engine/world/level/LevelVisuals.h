#pragma once
#include <string>
#include <string_view>

#include "engine/world/level/CloudLayer.h"

// One level's look, as "Configuration/LevelVisuals.json" gives it.
struct LevelVisuals
{
    static constexpr const char* DefaultSkybox = "Textures/T_EN_Cubemap_01.dds";
    static constexpr const char* DefaultCubemap = "Textures/T_EN_Cubemap_01.dds";
    static constexpr const char* DefaultColorGradingLut = "Textures/LUT1.dds";

    std::string skybox = DefaultSkybox;
    std::string cubemap = DefaultCubemap;
    std::string colorGradingLut = DefaultColorGradingLut;
    bool hasFog = false;  // without "fog" the fog in force stays
    float fogDensity = 0.0f;
    float fogHeight = 0.0f;
    bool hasClouds = false;  // without "clouds" the cloud layers in force stay
    CloudLayers clouds{};
};

// The entry named levelName (byte for byte) in the text of a level-visuals file: the file's one entry point
// for outside bytes. Text that is no JSON object, or has no such entry, gives the defaults. Fog and cloud
// values count only when written as floating numbers within the float range; cloud layers and fields the
// entry does not give keep the values of layersInForce. When the text is no JSON object, `refusal` (if given)
// receives why, for the log; it is left alone otherwise.
LevelVisuals ReadLevelVisuals(std::string_view text, std::string_view levelName,
                              const CloudLayers& layersInForce, std::string* refusal = nullptr);
