#pragma once
// The particle-system file format (JSON, read with nlohmann-json): what a file is read into, and the
// helpers that read its values. GraphicsEngine::ReadParticleSystemFile reads a whole file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math/Curve.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"
#include "engine/render/EmitterSettings.h"
#include "engine/render/RibbonEmitterSettings.h"

class Material;

// One element of "Emitters".
struct EmitterRecord
{
    bool enabled = true;
    std::string materialName;  // "Material", kept whole
    EmitterSettings settings;
    // The "Ribbon" values, used only for emitter type 2.
    float width = 1.0f;
    float distanceStep = 0.05f;
    float timeStep = RibbonEmitterSettings::DefaultTimeStep;
    float uvTiling = 1.0f;
    std::int32_t uvMode = 0;
    float taperByLifetime = 0.0f;
    std::int32_t fadeDirection = 0;
};

// What a particle-system file holds. Not valid when the file has no "Emitters" array, nests deeper than a
// particle-system file does, or names a material that fails to load.
struct ParticleSystemRecord
{
    std::string name;
    std::vector<EmitterRecord> emitters;
    bool valid = false;
};

// Loads the named material file into the material; true when it was loaded.
using MaterialLoadCallback = std::function<bool(const std::string& name, Material& material)>;

namespace ParticleSystemFileLimits
{
// Larger files are refused before they are parsed.
constexpr std::size_t MaxFileBytes = 16u << 20;
// Objects and arrays nested deeper than this make the file not valid.
constexpr int MaxNestingDepth = 32;
// Elements of "Emitters" after this many are not read.
constexpr std::size_t MaxEmitters = 32;
}  // namespace ParticleSystemFileLimits

// Reads the key only when it is present and not null. Numbers may be integers or have a fraction; the
// numeric members also take true and false as 1 and 0, as the JSON library converts them. A value of
// another type raises the JSON library's type error. A present vector object sets every component ("x",
// "y", "z", "w"), a missing one to 0; a present vector that is not an object raises the type error.
void ReadJsonIfPresent(const nlohmann::json& object, const char* key, std::string& out);
void ReadJsonIfPresent(const nlohmann::json& object, const char* key, bool& out);
void ReadJsonIfPresent(const nlohmann::json& object, const char* key, float& out);
void ReadJsonIfPresent(const nlohmann::json& object, const char* key, std::int32_t& out);
void ReadJsonIfPresent(const nlohmann::json& object, const char* key, CommonUtilities::Vector2<float>& out);
void ReadJsonIfPresent(const nlohmann::json& object, const char* key, CommonUtilities::Vector3<float>& out);
void ReadJsonIfPresent(const nlohmann::json& object, const char* key, CommonUtilities::Vector4<float>& out);

// A curve array under the key replaces the curve's keys: each element that is an object adds at most one
// key at its "time" (else "t", else 0; clamped to 0..1); elements of other types are skipped. Without the
// key, or when its value is not an array, the curve keeps its keys.
// One number: "value", else "v"; an element with neither adds no key.
void ReadCurveJson(const nlohmann::json& object, const char* key, CommonUtilities::Curve<float>& curve);
// Two components: the object "value" with "x" and "y", else "x" and "y" of the element.
void ReadCurveJson(const nlohmann::json& object, const char* key,
                   CommonUtilities::Curve<CommonUtilities::Vector2<float>>& curve);
// Colour: the object "value" with "x", "y", "z", "w", else "r" (or "x"), "g" (or "y"), "b" (or "z") and
// "a" (or "w") of the element.
void ReadCurveJson(const nlohmann::json& object, const char* key,
                   CommonUtilities::Curve<CommonUtilities::Vector4<float>>& curve);
