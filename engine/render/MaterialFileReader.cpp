/*
 * Material JSON becomes a drawable Material in two steps: LoadMaterial reads the file's text, and
 * ReadMaterial parses it, gathers a PipelineStateDesc and has CreateMaterialPipeline build from
 * it. Textures, settings and render flags are applied after that, because the first two are
 * matched against the names the material's shaders declare. Refusals go through
 * RefusedFiles::Refuse with a reason and return its result. Malformed JSON and wrongly typed
 * required values raise the JSON library's exceptions instead, which are not caught here, so a
 * caller has to expect both.
 */
#include <nlohmann/json.hpp>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "engine/assets/ContentBounds.h"
#include "engine/assets/ContentFile.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Material.h"
#include "engine/render/RenderFlag.h"
#include "engine/render/Texture.h"

using Json = nlohmann::json;

namespace
{

// Material files are a few levels deep; anything deeper is not a material file.
constexpr int MaxNestingDepth = 32;

// Called once CreateMaterialPipeline has failed, to put a reason into words. It checks the
// description for the specific causes first, and the last text covers whatever remains.
std::string PipelineRefusal(const PipelineStateDesc& desc)
{
    if (desc.name.empty())
    {
        return "its \"Name\" is empty";
    }
    if (desc.domain > 2)
    {
        return "its \"Domain\" " + std::to_string(desc.domain) + " is not 0, 1 or 2";
    }
    std::string shaders = "\"" + desc.vertexShader + "\" and \"" + desc.pixelShader + "\"";
    if ((desc.flags & PipelineStateDesc::GeometryShaderFlag) != 0)
    {
        shaders += " with \"" + desc.geometryShader + "\"";
    }
    return "its pipeline of the shaders " + shaders +
           " cannot be built (a shader missing or refused, or parameters beyond the 128-byte block)";
}

// The low 32 bits of a number of any JSON kind, a float truncated toward zero first. A value that is not
// a number raises the JSON library's type error ("type must be number, but is ...").
std::uint32_t LowBits(const Json& value)
{
    if (value.is_number_float())
    {
        constexpr double Modulus = 4294967296.0;
        // The remainder keeps the sign of the input, so a negative one is moved up by 2^32: -1.7
        // truncates to -1 and gives 4294967295, while 4294967298.5 gives 2. Casting a double
        // outside the target's range directly would be undefined.
        double wrapped = std::fmod(std::trunc(value.get<double>()), Modulus);
        if (wrapped < 0.0)
        {
            wrapped += Modulus;
        }
        return wrapped >= Modulus ? 0u : static_cast<std::uint32_t>(wrapped);
    }
    if (value.is_number_unsigned())
    {
        return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    }
    return static_cast<std::uint32_t>(value.get<std::int64_t>());
}

template <typename T>
T NumberOr(const Json& object, const char* key, T fallback)
{
    const auto found = object.find(key);
    // The fallback stands in for a missing key only; a key holding null or text raises the type
    // error from LowBits. The cast then narrows to T, so 257 read as a std::uint8_t gives 1, and
    // -1 read as a std::int32_t stays -1.
    return found == object.end() ? fallback : static_cast<T>(LowBits(*found));
}

std::string StringOr(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() ? std::string() : found->get<std::string>();
}

// A number as a float, kept inside the float range. False for anything else.
bool FloatOf(const Json& value, float& out)
{
    if (!value.is_number())
    {
        return false;
    }
    // Clamping happens in double because converting an out-of-range double to float is undefined;
    // 1e300 becomes FLT_MAX.
    const double d = value.get<double>();
    out = static_cast<float>(
        std::fmax(-static_cast<double>(FLT_MAX), std::fmin(static_cast<double>(FLT_MAX), d)));
    return true;
}

// {"r", "g"[, "b", "a"]} of a colour setting with exactly `count` members, all numbers.
bool ReadChannels(const Json& value, std::size_t count, float* out)
{
    static constexpr const char* Channels[4] = {"r", "g", "b", "a"};
    // The exact member count keeps a four-channel colour from being taken for a two-channel value.
    // On failure some of out may already be written, so callers use it only after true.
    if (!value.is_object() || value.size() != count)
    {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto found = value.find(Channels[i]);
        if (found == value.end() || !FloatOf(*found, out[i]))
        {
            return false;
        }
    }
    return true;
}

// The values every matching "Settings" member writes besides its own.
void WriteSharedSettings(const Json& settings, const PipelineStateDesc& desc, Material& material)
{
    float emission = 0.0f;
    const auto emissionStrength = settings.find("EmissionStrength");
    if (emissionStrength != settings.end() && FloatOf(*emissionStrength, emission))
    {
        // The setter's result is ignored: shaders without this parameter simply do not receive the
        // value.
        material.SetFloat("EmissionStrength", emission);
    }
    const auto dither = settings.find("ShouldDither");
    if (dither != settings.end() && (dither->is_boolean() || dither->is_number()))
    {
        material.SetUint("ShouldDither",
                         dither->is_boolean() ? (dither->get<bool>() ? 1u : 0u) : LowBits(*dither));
    }
    // The blend mode comes from the pipeline description, not from the settings, so the shader
    // sees the same selector the pipeline was described with.
    material.SetUint("BlendMode", desc.blend);
}

// Only two- and four-component parameters are written from their own member here. A scalar reaches
// the block only if WriteSharedSettings knows its name.
void ReadSettings(const Json& settings, const PipelineStateDesc& desc, Material& material)
{
    // Keys come in byte order (the JSON object keeps them sorted); key() on anything but an object's
    // member raises the library's "cannot use key() for non-object iterators".
    for (auto member = settings.begin(); member != settings.end(); ++member)
    {
        const MaterialParameter* parameter = material.FindParameter(member.key());
        if (parameter == nullptr)
        {
            continue;
        }
        float channels[4] = {};
        if (parameter->type == typeid(CommonUtilities::Vector4<float>) &&
            ReadChannels(member.value(), 4, channels))
        {
            material.SetFloat4(member.key(), {channels[0], channels[1], channels[2], channels[3]});
        }
        else if (parameter->type == typeid(CommonUtilities::Vector2<float>) &&
                 ReadChannels(member.value(), 2, channels))
        {
            material.SetFloat2(member.key(), {channels[0], channels[1]});
        }
        // This runs for a member that names a parameter even when its value had the wrong shape.
        // Repeats write the same values again. If no member names a parameter, BlendMode is not
        // written either.
        WriteSharedSettings(settings, desc, material);
    }
}

void ReadTextures(GraphicsEngine& graphics, const Json& textures, Material& material)
{
    if (!textures.is_array())
    {
        return;
    }
    for (const Json& entry : textures)
    {
        if (!entry.is_object() || !entry.contains("key") || !entry.contains("value"))
        {
            continue;
        }
        const std::string key = entry["key"].get<std::string>();
        const std::string value = entry["value"].get<std::string>();
        // Loading comes before the name is checked against the shaders, so a texture is loaded
        // even if they bind no such name. One that fails to load leaves both its slot and its path
        // as they were.
        std::shared_ptr<Texture> texture = graphics.LoadTexture(value);
        if (texture == nullptr)
        {
            continue;
        }
        material.SetTexture(key, std::move(texture));
        material.SetTexturePath(key, std::filesystem::path(value));
    }
}

}  // namespace

bool GraphicsEngine::LoadMaterial(std::string_view path, Material& material, std::string* why)
{
    std::string text;
    // This text is the reason given if Read reports a failure without supplying its own.
    std::string reason = "it cannot be opened";
    if (Kiv::ContentFile::Read(std::filesystem::path(path), Kiv::ContentBounds::Description, text, &reason) !=
        Kiv::ContentFile::Outcome::Read)
    {
        return Kiv::RefusedFiles::Refuse(why, reason);  // a refused file is named there, once
    }
    return ReadMaterial(text, material, why);
}

bool GraphicsEngine::ReadMaterial(std::string_view text, Material& material, std::string* why)
{
    bool tooDeep = false;
    // Once the limit is passed the flag stays set and later values are discarded too, so no deep
    // tree is built. The flag must be tested before root is used, since root may then be
    // incomplete.
    const Json root = Json::parse(text.begin(), text.end(),
                                  [&tooDeep](int depth, Json::parse_event_t, Json&)
                                  {
                                      tooDeep = tooDeep || depth > MaxNestingDepth;
                                      return !tooDeep;
                                  });
    if (tooDeep)
    {
        return Kiv::RefusedFiles::Refuse(
            why, "it is nested deeper than " + std::to_string(MaxNestingDepth) + " levels");
    }
    // Stands in for a missing "Name" or a root that is not an object, where the end iterator must
    // not be dereferenced. Asking null for a string raises the library's type error, so a name is
    // required even without a pipeline.
    static const Json Null;
    const auto name = root.is_object() ? root.find("Name") : root.end();
    PipelineStateDesc desc;
    desc.name = (name != root.end() ? *name : Null).get<std::string>();
    // The contains test must precede the lookup: operator[] on a const JSON object requires the
    // key to exist.
    if (root.is_object() && root.contains("ParticleSystem") && root["ParticleSystem"].get<bool>())
    {
        desc.flags |= PipelineStateDesc::ParticleLayoutFlag;
    }
    // The name and particle flag gathered so far live only in the local desc, so returning here
    // does not pass them to the material.
    if (!root.is_object() || !root.contains("PSO"))
    {
        return true;  // a material without a pipeline keeps its defaults
    }
    const Json& pso = root["PSO"];
    if (pso.is_object())
    {
        desc.vertexShader = StringOr(pso, "VertexShader");
        desc.pixelShader = StringOr(pso, "PixelShader");
        if (pso.contains("GeometryShader"))
        {
            desc.geometryShader = pso["GeometryShader"].get<std::string>();
            // The key's presence sets the flag, even when the shader name is an empty string.
            desc.flags |= PipelineStateDesc::GeometryShaderFlag;
        }
        desc.topology = NumberOr<std::int32_t>(pso, "Topology", 4);
        desc.blend = NumberOr<std::uint8_t>(pso, "Blend", 0);
        desc.domain = NumberOr<std::uint8_t>(pso, "Domain", 0);
        desc.rasterizerState = NumberOr<std::uint8_t>(pso, "RasterizerState", 1);
        desc.depthStencilMode = NumberOr<std::int32_t>(pso, "DepthStencilMode", 1);
    }
    else
    {
        // A "PSO" of another kind, such as null, still goes on to pipeline creation, with the
        // other fields at the description's own defaults.
        desc.depthStencilMode = 1;
    }
    if (!CreateMaterialPipeline(desc, material))
    {
        return Kiv::RefusedFiles::Refuse(why, PipelineRefusal(desc));
    }
    if (root.contains("Texture"))
    {
        ReadTextures(*this, root["Texture"], material);
    }
    if (root.contains("Settings"))
    {
        ReadSettings(root["Settings"], desc, material);
    }
    if (root.contains("RenderFlags"))
    {
        // The names found replace the description's flags instead of adding to them, so the layout
        // and geometry shader bits used for building do not carry over. Unknown names add nothing,
        // and an empty list gives None. A lone string works like a list of one, because the
        // library iterates a single value as itself.
        std::uint32_t flags = RenderFlag::None;
        for (const Json& entry : root["RenderFlags"])
        {
            if (entry.is_string())
            {
                flags |= RenderFlag::FromName(entry.get_ref<const std::string&>()).value_or(0u);
            }
        }
        material.description.flags = flags;
    }
    return true;
}
