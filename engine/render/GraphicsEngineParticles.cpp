// Particle systems: reading particle-system files into components, and drawing their emitters in the
// frame's particle pass.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/ContentFile.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/render/Emitter.h"
#include "engine/render/EmitterOwner.h"
#include "engine/render/FrameConstants.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/ShaderStageFlags.h"
#include "engine/render/Texture.h"

using Json = nlohmann::json;

namespace
{

// "emitterType" and "shape": only integers count, stored as their low 8 bits.
void ReadLowByte(const Json& settings, const char* key, std::uint8_t& out)
{
    const auto found = settings.find(key);
    // A number written with a fraction, such as 2.0, is not an integer to the JSON library, so it
    // leaves the default in place.
    if (found == settings.end() || !found->is_number_integer())
    {
        return;
    }
    // Narrowing keeps the low 8 bits: 258 becomes 2 and -1 becomes 255. The library stores signed
    // and unsigned integers apart, so each is read as its own type.
    out = found->is_number_unsigned() ? static_cast<std::uint8_t>(found->get<std::uint64_t>())
                                      : static_cast<std::uint8_t>(found->get<std::int64_t>());
}

// "maxParticles" and "startBurstCount": only integers count, kept inside 0 to 4294967295.
void ReadCount(const Json& settings, const char* key, std::uint32_t& out)
{
    const auto found = settings.find(key);
    if (found == settings.end() || !found->is_number_integer())
    {
        return;
    }
    constexpr std::uint64_t Most = std::numeric_limits<std::uint32_t>::max();
    // Large unsigned values must not go through the signed branch, where they could turn negative
    // and end up as 0. Here 5000000000 becomes 4294967295.
    if (found->is_number_unsigned())
    {
        out = static_cast<std::uint32_t>(std::min(found->get<std::uint64_t>(), Most));
        return;
    }
    // Negative counts become 0, so -5 does not wrap round to a huge number of particles.
    out = static_cast<std::uint32_t>(std::clamp<std::int64_t>(found->get<std::int64_t>(), 0, Most));
}

// Raises the JSON library's type error for a value that is not an object.
void RequireObject(const Json& value)
{
    if (!value.is_object())
    {
        // Looking up a key in a value that is not an object makes the library throw; the key
        // itself is irrelevant and the result is discarded.
        static_cast<void>(value.at("Emitters"));
    }
}

}  // namespace

// Keys that are absent leave the value already in settings, so the caller's defaults survive a
// sparse file.
void GraphicsEngine::ReadEmitterSettings(const Json& json, EmitterSettings& settings)
{
    ReadJsonIfPresent(json, "name", settings.name);
    // A position in any form other than an object is ignored rather than raised as an error.
    if (const auto local = json.find("localPosition"); local != json.end() && local->is_object())
    {
        CommonUtilities::Vector3<float> position;
        ReadJsonIfPresent(json, "localPosition", position);
        settings.localPosition = {position.x, position.y, position.z, settings.localPosition.w};
        // A w of 0 would make this a direction, which a matrix's translation does not move; 1
        // makes it a point.
        if (settings.localPosition.w == 0.0f)
        {
            settings.localPosition.w = 1.0f;
        }
    }
    // The type, shape and counts go through the readers above, which settle values that do not fit
    // their fields.
    ReadLowByte(json, "emitterType", settings.emitterType);
    ReadLowByte(json, "shape", settings.shape);
    ReadCount(json, "maxParticles", settings.maxParticles);
    ReadCount(json, "startBurstCount", settings.startBurstCount);
    ReadJsonIfPresent(json, "spawnRate", settings.spawnRate);
    ReadJsonIfPresent(json, "looping", settings.looping);
    ReadJsonIfPresent(json, "duration", settings.duration);
    ReadJsonIfPresent(json, "inWorldSpace", settings.inWorldSpace);
    ReadJsonIfPresent(json, "emitterExtents", settings.emitterExtents);
    ReadJsonIfPresent(json, "sphereRadius", settings.sphereRadius);
    ReadJsonIfPresent(json, "lifetimeRange", settings.lifetimeRange);
    ReadJsonIfPresent(json, "startSpeedRange", settings.startSpeedRange);
    ReadJsonIfPresent(json, "startSizeRange", settings.startSizeRange);
    ReadJsonIfPresent(json, "startAngleRange", settings.startAngleRange);
    ReadJsonIfPresent(json, "startColor", settings.startColor);
    ReadJsonIfPresent(json, "gravityScale", settings.gravityScale);
    ReadJsonIfPresent(json, "drag", settings.drag);
    ReadJsonIfPresent(json, "useLocalSpace", settings.useLocalSpace);
    ReadJsonIfPresent(json, "alignToVelocity", settings.alignToVelocity);
    ReadCurveJson(json, "sizeOverLife", settings.sizeOverLife);
    ReadCurveJson(json, "angleOverLife", settings.angleOverLife);
    ReadCurveJson(json, "colorOverLife", settings.colorOverLife);
}

// Reads the file within the size limit and hands its text to ReadParticleSystemText. Failures to
// read are thrown, while a record with valid unset means that the text was read but not accepted,
// so callers have to deal with both.
ParticleSystemRecord GraphicsEngine::ReadParticleSystemFile(std::string_view path,
                                                            const MaterialLoadCallback& callback)
{
    // A file that is not read (missing, or refused and named by the content reader) throws, as one that
    // cannot be opened.
    std::string text;
    std::string why;
    switch (Kiv::ContentFile::Read(std::filesystem::path(path), ParticleSystemFileLimits::MaxFileBytes, text,
                                   &why))
    {
        case Kiv::ContentFile::Outcome::Missing:
            throw std::runtime_error("Could not open particle system json: " + std::string(path));
        case Kiv::ContentFile::Outcome::Refused:
            throw std::runtime_error("Particle system json refused: " + std::string(path) + ": " + why);
        case Kiv::ContentFile::Outcome::Read:
            break;
    }
    return ReadParticleSystemText(text, callback);
}

// Malformed JSON and a root or emitter that is not an object throw. Excessive nesting, a missing
// emitter array and a failed material return a record that is not valid.
ParticleSystemRecord GraphicsEngine::ReadParticleSystemText(std::string_view text,
                                                            const MaterialLoadCallback& callback)
{
    ParticleSystemRecord record;
    bool tooDeep = false;
    const Json root = Json::parse(text.begin(), text.end(),
                                  [&tooDeep](int depth, Json::parse_event_t, Json&)
                                  {
                                      // Once set, the flag stays set, so everything parsed
                                      // afterwards is discarded too and no deep tree is built up.
                                      tooDeep = tooDeep || depth > ParticleSystemFileLimits::MaxNestingDepth;
                                      return !tooDeep;
                                  });
    // This test has to come before RequireObject: the root has been discarded by now and would
    // raise a type error instead.
    if (tooDeep)
    {
        return record;
    }
    RequireObject(root);
    record.valid = true;
    if (const auto name = root.find("Name"); name != root.end())
    {
        // A name that is present but not a string throws, unlike a missing one, which leaves the
        // record's default.
        record.name = name->get<std::string>();
    }
    const auto emitters = root.find("Emitters");
    if (emitters == root.end() || !emitters->is_array())
    {
        record.valid = false;
        return record;
    }
    // Emitters beyond the limit are dropped without making the file invalid.
    const std::size_t count = std::min(emitters->size(), ParticleSystemFileLimits::MaxEmitters);
    record.emitters.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const Json& element = (*emitters)[i];
        RequireObject(element);
        EmitterRecord emitter;
        ReadJsonIfPresent(element, "Enabled", emitter.enabled);
        ReadJsonIfPresent(element, "Material", emitter.materialName);
        if (const auto settings = element.find("Settings");
            settings != element.end() && settings->is_object())
        {
            ReadEmitterSettings(*settings, emitter.settings);
        }
        // Ribbon values depend on the emitter type, which is read from the settings, so this block
        // must stay after them. For other types a ribbon object is ignored.
        if (const auto ribbon = element.find("Ribbon");
            emitter.settings.emitterType == 2 && ribbon != element.end() && ribbon->is_object())
        {
            ReadJsonIfPresent(*ribbon, "width", emitter.width);
            ReadJsonIfPresent(*ribbon, "distanceStep", emitter.distanceStep);
            ReadJsonIfPresent(*ribbon, "timeStep", emitter.timeStep);
            ReadJsonIfPresent(*ribbon, "uvTiling", emitter.uvTiling);
            ReadJsonIfPresent(*ribbon, "uvMode", emitter.uvMode);
            ReadJsonIfPresent(*ribbon, "taperByLifetime", emitter.taperByLifetime);
            ReadJsonIfPresent(*ribbon, "fadeDirection", emitter.fadeDirection);
        }
        // Without a callback the material's name is still recorded but nothing is loaded, so the
        // text can be read without creating materials.
        if (callback && !emitter.materialName.empty())
        {
            // Each emitter gets a material object of its own, even if two name the same file.
            emitter.settings.material = std::make_shared<Material>();
            if (!callback(emitter.materialName, *emitter.settings.material))
            {
                // One failed material rejects the whole system; the emitters read so far stay in
                // the record but it is marked invalid.
                record.valid = false;
                return record;
            }
            emitter.settings.materialName = emitter.materialName;
        }
        record.emitters.push_back(std::move(emitter));
    }
    return record;
}

// The file and its materials are read completely before the component is touched, so a failure or
// an exception during reading leaves it as it was.
bool GraphicsEngine::LoadParticleSystem(const std::filesystem::path& path, EmitterOwner& component)
{
    // Absolute paths are resolved against the asset roots here; a relative one goes to the content
    // reader as given.
    const std::filesystem::path file = path.is_absolute() ? ResolveAssetPath(path.string()) : path;
    // An emitter's material that is there but refused is named here; the reader then gives up on the file.
    const MaterialLoadCallback loadMaterial = [this](const std::string& name, Material& material)
    {
        const std::filesystem::path materialFile = ResolveAssetPath(name);
        std::string why;
        try
        {
            if (LoadMaterial(materialFile.string(), material, &why))
            {
                return true;
            }
        }
        catch (const std::exception& error)
        {
            // Reported here because the exception passes through the reader and out of
            // LoadParticleSystem, where the material's file would no longer be known.
            Kiv::RefusedFiles::Report("Material", materialFile, error.what());
            throw;
        }
        // A material file that does not exist is not reported as refused; it still fails the load.
        if (FileExists(materialFile))
        {
            Kiv::RefusedFiles::Report("Material", materialFile, why);
        }
        return false;
    };
    const ParticleSystemRecord record = ReadParticleSystemFile(file.string(), loadMaterial);
    if (!record.valid)
    {
        return false;
    }
    component.SetName(record.name.empty() ? "UnNamed" : record.name);
    for (const EmitterRecord& emitter : record.emitters)
    {
        // Type 1 makes a particle emitter and type 2 a ribbon. Emitters of other types are skipped
        // without an error.
        if (emitter.settings.emitterType == 1)
        {
            auto particles = std::make_unique<ParticleEmitter>();
            // The emitter owns its copy of the settings, as the record ends with this function;
            // the material is shared through its pointer.
            particles->SetSettings(std::make_unique<EmitterSettings>(emitter.settings));
            // Switched off before its buffer is made, so that a disabled emitter shows no start burst.
            particles->SetEnabled(emitter.enabled);
            particles->CreateVertexBuffer();
            component.AddEmitter(std::move(particles));
        }
        else if (emitter.settings.emitterType == 2)
        {
            // Starts from the common settings and adds the values that the reader keeps beside
            // them in the record.
            RibbonEmitterSettings ribbon(emitter.settings);
            ribbon.width = emitter.width;
            ribbon.distanceStep = emitter.distanceStep;
            ribbon.timeStep = emitter.timeStep;
            ribbon.uvTiling = emitter.uvTiling;
            ribbon.uvMode = emitter.uvMode;
            ribbon.taperByLifetime = emitter.taperByLifetime;
            ribbon.fadeDirection = emitter.fadeDirection;
            component.AddRibbonEmitter(ribbon);
            // The component builds the ribbon emitter itself, so it is fetched back as the last
            // one in order to be switched on or off.
            component.GetEmitter(component.GetEmitterCount() - 1)->SetEnabled(emitter.enabled);
        }
    }
    // Emitters that the component held before the call count as well. If it had none, a file with
    // no emitter of type 1 or 2 gives false.
    return component.GetEmitterCount() > 0;
}

// Draws each emitter with a call of its own into the HDR target. The object record and the texture
// array are members reused from one emitter to the next, so both are filled again before each
// draw.
void GraphicsEngine::RenderParticleSystem(GraphicsCommandList& list, EmitterOwner& system)
{
    constexpr std::uint32_t VS = ShaderStageFlags::Vertex;
    constexpr std::uint32_t GS = ShaderStageFlags::Geometry;
    constexpr std::uint32_t PS = ShaderStageFlags::Pixel;
    constexpr std::uint32_t ShaderStagesOverride = 38;  // vertex, geometry and pixel shader
    // May be null, in which case the normal matrix keeps its default.
    const CommonUtilities::Matrix4x4<float>* carrier = system.GetCarrierTransform();
    for (std::uint64_t index = 0; index < system.GetEmitterCount(); ++index)
    {
        const Emitter& emitter = *system.GetEmitter(index);
        const std::uint64_t count = emitter.GetVertexCount();
        const ParticleVertex* data = emitter.GetVertexData();
        const EmitterSettings* settings = emitter.GetSettings();
        const GpuBuffer& buffer = emitter.GetVertexBuffer();
        // Nothing to draw, or nothing to draw it with: no vertices, no material with a pipeline, or a buffer
        // too small for the vertices (one that could not be created).
        if (count == 0 || data == nullptr || settings == nullptr || settings->material == nullptr ||
            settings->material->pipelineState.name.empty() || buffer.buffer == nullptr ||
            count > buffer.byteSize / sizeof(ParticleVertex))
        {
            continue;
        }
        list.SetVertexBuffers(&buffer, nullptr);
        // The vertices are drawn in the order they are stored, so no index buffer is bound.
        list.SetIndexBuffer(nullptr);
        objectRecord = ObjectBufferRecord();
        // Particles simulated in world space already hold world positions; applying the emitter's
        // matrix would move them a second time.
        if (!settings->inWorldSpace)
        {
            objectRecord.world = emitter.GetWorldMatrix();
        }
        if (carrier != nullptr)
        {
            // The inverse transpose keeps normals perpendicular to their surfaces. It comes from
            // the carrier, not from the emitter's own world matrix.
            objectRecord.normalMatrix = carrier->GetFastInverse().Transpose();
        }
        UpdateConstantBuffer(list, ConstantBufferSlot::Object, &objectRecord, sizeof(objectRecord),
                             ConstantBufferSlot::Object, VS | GS | PS);
        list.SetRenderTarget(GetScreenTarget(ScreenTarget::Hdr), FrameDepthBuffer());
        // The skip test above has ensured that this many vertices fit the buffer.
        list.UpdateBuffer(buffer, data, count * sizeof(ParticleVertex));
        const Material& material = *settings->material;
        // Removes the override of the previous emitter or pass before this material's own shaders
        // are set as the new one.
        list.ClearPipelineOverride();
        list.SetPipelineState(material.pipelineState);
        list.SetPipelineOverride(material.pipelineState, ShaderStagesOverride);
        // The material's parameters (colour, brightness, shape) reach all three stages of its shaders.
        if (material.HasParameters())
        {
            UpdateConstantBuffer(list, ConstantBufferSlot::Material, material.materialBuffer.data(),
                                 material.materialBuffer.size(),
                                 static_cast<std::int32_t>(material.materialBufferRegister), VS | GS | PS);
        }
        for (std::size_t slot = 0; slot < Material::TextureSlotCount; ++slot)
        {
            // Empty slots are written as null, so a texture of the previous emitter does not show
            // up in this one.
            materialTextures[slot] = material.textures[slot].get();
        }
        list.SetShaderResources(materialTextures.data(), static_cast<std::uint32_t>(materialTextures.size()),
                                0, VS | PS);
        list.Draw(static_cast<std::uint32_t>(count));
    }
}
