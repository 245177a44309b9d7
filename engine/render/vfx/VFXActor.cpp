/*
 * Reads effect definitions from JSON and plays them on a clock. ReadDefinition packs mesh and
 * particle entries into two fixed arrays and derives the durations that Update later compares with
 * the clock. Play resets through Stop, places the actor and runs one zero-length update. After
 * that, each Update moves the actor, switches entries by their windows, advances elapsed, fires a
 * due callback and then waits, rewinds or calls Stop. The mesh library service has to be
 * registered before a definition is loaded.
 */
#include "engine/render/vfx/VFXActor.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <exception>
#include <utility>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/ParticleSystemComponent.h"

namespace Kiv
{
namespace
{
using Matrix = CommonUtilities::Matrix4x4<float>;
using Vector3 = CommonUtilities::Vector3<float>;

// Ids of mesh groups and particle entries, from one counter for the process.
std::int32_t NextEntryId()
{
    static std::atomic<std::int32_t> next{0};
    return next.fetch_add(1);
}

// Times are read only when the file writes them with a fraction or an exponent, within the float range.
void ReadTime(const rapidjson::Value& element, const char* key, float& out)
{
    const auto member = element.FindMember(key);
    if (member != element.MemberEnd() && member->value.IsFloat())
    {
        out = member->value.GetFloat();
    }
}

// "LocalTransform": exactly 16 numbers, row by row; anything else gives the identity.
Matrix ReadLocalTransform(const rapidjson::Value& element)
{
    Matrix transform;
    const auto member = element.FindMember("LocalTransform");
    if (member == element.MemberEnd() || !member->value.IsArray() || member->value.Size() != 16)
    {
        return transform;
    }
    // All sixteen are checked before any is stored, so one bad element gives the identity, not a
    // half-filled matrix.
    for (rapidjson::SizeType i = 0; i < 16; ++i)
    {
        if (!member->value[i].IsNumber())
        {
            return Matrix();
        }
    }
    for (rapidjson::SizeType i = 0; i < 16; ++i)
    {
        // Converting a double beyond the float range is undefined in C++, so a value such as 1e300
        // is first clamped to FLT_MAX.
        transform[i] = static_cast<float>(std::clamp(
            member->value[i].GetDouble(), -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
    }
    return transform;
}

// The text of a string member "key", or null.
const rapidjson::Value* StringMember(const rapidjson::Value& element, const char* key)
{
    const auto member = element.FindMember(key);
    return member != element.MemberEnd() && member->value.IsString() ? &member->value : nullptr;
}

void AppendMaterial(MeshVFXEntry& entry, std::shared_ptr<Material> material, bool addFlags)
{
    if (material != nullptr && addFlags)
    {
        entry.renderFlags = static_cast<std::uint16_t>(entry.renderFlags | material->GetRenderFlags());
    }
    entry.materials.push_back(std::move(material));
}

// No usable list gives one default material, whose flags count. In a list, a path that yields no
// material gets the default without its flags, which holds the slot. An item with no string path
// takes no slot: in [A, no path, B], B ends up at index 1.
void ReadMaterials(const rapidjson::Value& element, MeshLibrary& library, MeshVFXEntry& entry)
{
    const auto materials = element.FindMember("Materials");
    if (materials == element.MemberEnd() || !materials->value.IsArray() || materials->value.Empty())
    {
        AppendMaterial(entry, library.GetMaterial("M_Default"), true);
        return;
    }
    for (const rapidjson::Value& item : materials->value.GetArray())
    {
        const rapidjson::Value* path = item.IsObject() ? StringMember(item, "MaterialPath") : nullptr;
        if (path == nullptr)
        {
            continue;
        }
        std::shared_ptr<Material> material =
            library.GetMaterial(std::string(path->GetString(), path->GetStringLength()));
        if (material != nullptr)
        {
            AppendMaterial(entry, std::move(material), true);
        }
        else
        {
            AppendMaterial(entry, library.GetMaterial("M_Default"), false);
        }
    }
}

// Needs the mesh set and the materials read. Each submesh's key combines mesh, submesh number and
// material name. A MaterialIndex past the list falls back to slot 0, so with two materials index 5
// uses the first.
void BuildRenderKeys(MeshVFXEntry& entry)
{
    if (entry.materials.empty())
    {
        return;
    }
    const std::vector<Submesh>& submeshes = entry.mesh->submeshes;
    entry.renderKeys.reserve(submeshes.size());
    for (std::size_t i = 0; i < submeshes.size(); ++i)
    {
        const auto index = static_cast<std::size_t>(submeshes[i].MaterialIndex);
        const Material* material = entry.materials[index < entry.materials.size() ? index : 0].get();
        entry.renderKeys.push_back(
            MeshComponent::RenderKey(entry.mesh.get(), i, material != nullptr ? material->GetName() : ""));
    }
}
}  // namespace

VFXActor::VFXActor()
{
    archetype = ActorArchetype::VFXActor;
    SetActive(false);
}

VFXActor::~VFXActor() = default;

bool VFXActor::LoadDefinition(const std::string& path, std::string* why)
{
    if (ServiceRegistry::Get<MeshLibrary>() == nullptr)
    {
        return RefusedFiles::Refuse(why, "there is no mesh library");
    }
    rapidjson::Document document;
    if (!LoadJsonDocument(path, document))
    {
        return RefusedFiles::Refuse(
            why, document.HasParseError() ? RefusedFiles::JsonParseError(document) : "it cannot be opened");
    }
    std::size_t withoutContent = 0;
    if (!ReadDefinition(document, &withoutContent))
    {
        return RefusedFiles::Refuse(why, "its top level is not an object");
    }
    if (withoutContent > 0)
    {
        RefusedFiles::ReportPartial(
            "Effect definition", ResolveAssetPath(path),
            std::to_string(withoutContent) + " of its entries have no string \"ContentPath\"",
            "those entries are left out");
    }
    return true;
}

bool VFXActor::LoadDefinitionText(std::string_view text)
{
    if (ServiceRegistry::Get<MeshLibrary>() == nullptr)
    {
        return false;
    }
    rapidjson::Document document;
    // The iterative parser keeps nesting off the call stack, so deeply nested text does not grow
    // it. The explicit length means the view needs no terminating zero.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    return !document.HasParseError() && ReadDefinition(document);
}

// Entries are packed from slot 0, since UpdateEntries stops at the first empty slot. An element
// that is not an object counts toward withoutContent too; a mesh that cannot be obtained is
// skipped without being counted.
bool VFXActor::ReadDefinition(const rapidjson::Value& root, std::size_t* withoutContent)
{
    if (!root.IsObject())
    {
        return false;
    }
    MeshLibrary& library = *ServiceRegistry::Get<MeshLibrary>();
    std::size_t meshCount = 0;
    const auto groups = root.FindMember("MeshGroups");
    if (groups != root.MemberEnd() && groups->value.IsArray())
    {
        for (const rapidjson::Value& element : groups->value.GetArray())
        {
            if (meshCount == MaxMeshGroups)
            {
                break;
            }
            const rapidjson::Value* content =
                element.IsObject() ? StringMember(element, "ContentPath") : nullptr;
            if (content == nullptr)
            {
                if (withoutContent != nullptr)
                {
                    ++*withoutContent;
                }
                continue;
            }
            auto entry = std::make_shared<MeshVFXEntry>();
            entry->id = NextEntryId();
            const std::string text(content->GetString(), content->GetStringLength());
            entry->mesh = library.GetMesh(ResolveAssetPath(text).string());
            if (entry->mesh == nullptr)
            {
                continue;
            }
            entry->localTransform = ReadLocalTransform(element);
            ReadMaterials(element, library, *entry);
            ReadTime(element, "StartingOffset", entry->startingOffset);
            ReadTime(element, "PlayTime", entry->playTime);
            BuildRenderKeys(*entry);
            totalTime = std::max(totalTime, entry->startingOffset + entry->playTime);
            meshGroups[meshCount++] = std::move(entry);
        }
    }
    std::size_t particleCount = 0;
    const auto systems = root.FindMember("ParticleSystems");
    if (systems != root.MemberEnd() && systems->value.IsArray())
    {
        for (const rapidjson::Value& element : systems->value.GetArray())
        {
            if (particleCount == MaxParticleSystems)
            {
                break;
            }
            const rapidjson::Value* content =
                element.IsObject() ? StringMember(element, "ContentPath") : nullptr;
            if (content == nullptr)
            {
                if (withoutContent != nullptr)
                {
                    ++*withoutContent;
                }
                continue;
            }
            auto entry = std::make_shared<ParticleEntry>();
            entry->id = NextEntryId();
            entry->contentPath = std::string(content->GetString(), content->GetStringLength());
            entry->component = std::make_shared<ParticleSystemComponent>(this);
            // A missing or broken particle-system file leaves the entry out, as one without emitters does.
            bool loaded = false;
            const std::filesystem::path file = ResolveAssetPath(entry->contentPath.string());
            try
            {
                loaded = GraphicsEngine::GetInstance().LoadParticleSystem(file, *entry->component);
                // A false result for a file that exists is reported as having no emitters; for an
                // absent file nothing is reported at this point. A standard exception is caught
                // below, so it costs the effect this one entry.
                if (!loaded && FileExists(file))
                {
                    RefusedFiles::Report("Particle system", file, GraphicsEngine::NoEmitterReason,
                                         "the effect plays without it");
                }
            }
            catch (const std::exception& e)
            {
                RefusedFiles::Report("Particle system", file, e.what(), "the effect plays without it");
            }
            if (!loaded)
            {
                continue;
            }
            entry->localTransform = ReadLocalTransform(element);
            // The component holds a pointer into the entry. The entry lives on the heap behind a
            // shared_ptr, so moving that pointer into the array below does not change the matrix's
            // address.
            entry->component->SetLocalTransform(&entry->localTransform);
            ReadTime(element, "StartingOffset", entry->startingOffset);
            ReadTime(element, "PlayTime", entry->playTime);
            totalTime = std::max(totalTime, entry->startingOffset + entry->playTime);
            particleSystems[particleCount++] = std::move(entry);
        }
    }
    if (const auto looping = root.FindMember("IsLooping");
        looping != root.MemberEnd() && looping->value.IsBool())
    {
        isLooping = looping->value.GetBool();
    }
    if (const auto inherit = root.FindMember("InheritRotation");
        inherit != root.MemberEnd() && inherit->value.IsBool())
    {
        inheritRotation = inherit->value.GetBool();
    }

    // Durations: the latest end of the mesh groups, of the particle systems, of both, and the end of the
    // last particle's life. Nothing to measure gives a tenth of a second.
    constexpr float Unset = FLT_MIN;
    // FLT_MIN is the smallest positive normal float, so an end at or below zero does not replace
    // it. A mesh group at 0.5 for 1.0 and a system at 1.0 for 2.0 whose component lasts 0.5 give
    // meshDuration 1.5, particleDuration 3.0, totalTime 3.0 and lifetime 3.5.
    float total = Unset;
    float life = Unset;
    meshDuration = 0.0f;
    particleDuration = 0.0f;
    for (const auto& group : meshGroups)
    {
        if (group != nullptr)
        {
            const float end = group->startingOffset + group->playTime;
            meshDuration = std::max(meshDuration, end);
            total = std::max(total, end);
            life = std::max(life, end);
        }
    }
    for (const auto& system : particleSystems)
    {
        if (system != nullptr)
        {
            const float end = system->startingOffset + system->playTime;
            particleDuration = std::max(particleDuration, end);
            total = std::max(total, end);
            life = std::max(life, end + system->component->GetDuration());
        }
    }
    totalTime = total == Unset ? 0.1f : total;
    lifetime = life == Unset ? 0.1f : life;
    return true;
}

// Stop has to come first, as it clears the active flag, clock, velocity and follow state that are
// set afterwards. It also fires a WhenStopped callback still pending, so one meant for the new run
// has to be set after Play.
void VFXActor::Play(const Matrix* transform, const Vector3* newVelocity, bool follow)
{
    Stop();
    SetActive(true);
    Vector3 scale;
    CommonUtilities::Quaternion<float> rotation;
    Vector3 translation;
    if (transform != nullptr)
    {
        Matrix::Decompose(*transform, scale, rotation, translation);
    }
    this->transform = Matrix::Compose({1.0f, 1.0f, 1.0f}, rotation, translation);
    velocity = newVelocity != nullptr ? *newVelocity : Vector3();
    if (follow && transform != nullptr)
    {
        following = true;
        followTarget = transform;
        followOffset = {};
    }
    Update(0.0f);
}

void VFXActor::Stop()
{
    if (finishedMode == WhenStopped && onFinished)
    {
        // Moved out and cleared before the call, so a Stop made from inside the callback does not
        // fire it again and a callback it sets is kept. It runs ahead of the reset, while elapsed
        // and velocity still hold this run's values.
        const std::function<void()> callback = std::move(onFinished);
        onFinished = nullptr;
        callback();
    }
    SetActive(false);
    following = false;
    endLoop = false;
    followTarget = nullptr;
    elapsed = 0.0f;
    velocity = {};
    followOffset = {};
    for (const auto& system : particleSystems)
    {
        if (system != nullptr && system->component != nullptr)
        {
            system->component->SetPlayState(ParticleSystemComponent::Stopped);
            system->component->Reset();
        }
    }
}

void VFXActor::SetOnFinished(std::function<void()> callback, std::int32_t mode)
{
    onFinished = std::move(callback);
    finishedMode = mode;
}

void VFXActor::SetInheritedVelocity(const InheritedVelocity& inherited)
{
    for (const auto& system : particleSystems)
    {
        if (system != nullptr && system->component != nullptr)
        {
            system->component->UpdateEmitters(inherited);
        }
    }
}

void VFXActor::UpdateEntries(float deltaSeconds)
{
    if (following && followTarget != nullptr)
    {
        // The drift is summed apart from the transform, because the transform is rebuilt from the
        // target each step and would lose it. With velocity (10, 0, 0), two steps of 0.5 put the
        // effect 10 units along x from the target.
        followOffset += velocity * deltaSeconds;
        Vector3 scale;
        CommonUtilities::Quaternion<float> rotation;
        Vector3 translation;
        Matrix::Decompose(*followTarget, scale, rotation, translation);
        transform = Matrix::Compose({1.0f, 1.0f, 1.0f},
                                    inheritRotation ? rotation : CommonUtilities::Quaternion<float>(),
                                    translation + followOffset);
    }
    else
    {
        transform.SetPosition(transform.GetPosition() + velocity * deltaSeconds);
    }
    for (const auto& group : meshGroups)
    {
        if (group == nullptr)
        {
            break;
        }
        const float d = elapsed - group->startingOffset;
        // Both bounds are strict, so a play time of zero or less is never shown and the division
        // below has a positive divisor. With offset 0.5, play time 2.0 and elapsed 1.0, d is 0.5
        // and progress 0.25. While hidden, progress keeps its last value.
        group->visible = d > 0.0f && d < group->playTime;
        if (group->visible)
        {
            group->progress = std::clamp(d / group->playTime, 0.0f, 1.0f);
        }
    }
    for (const auto& system : particleSystems)
    {
        if (system == nullptr || system->component == nullptr)
        {
            break;
        }
        const float d = elapsed - system->startingOffset;
        // Outside the window the state is Stopping, not the Stopped that Stop sets, and the
        // component goes on being updated. The lifetime allows for its own duration after the
        // window before the effect ends.
        const std::int32_t wanted = d > 0.0f && d < system->playTime ? ParticleSystemComponent::Playing
                                                                     : ParticleSystemComponent::Stopping;
        if (system->component->GetPlayState() != wanted)
        {
            system->component->SetPlayState(wanted);
        }
        system->component->Update(deltaSeconds);
    }
    // Advanced last, so the windows above were judged at the time the step began: an entry with
    // offset 0 is still off in the first update after Play and can be on from the second.
    elapsed += deltaSeconds;
}

void VFXActor::Update(float deltaSeconds)
{
    UpdateEntries(deltaSeconds);
    // With no mesh groups meshDuration is 0, so a MeshGroupsDone callback already set fires within
    // Play's zero-length update; the same holds for particle systems. If the callback calls Stop
    // or Play, elapsed is back at 0 and the next test returns.
    if (onFinished && ((finishedMode == MeshGroupsDone && elapsed >= meshDuration) ||
                       (finishedMode == ParticleSystemsDone && elapsed >= particleDuration)))
    {
        const std::function<void()> callback = std::move(onFinished);
        onFinished = nullptr;
        callback();
    }
    if (elapsed <= totalTime)
    {
        return;
    }
    // Only the clock rewinds: velocity and follow offset carry on. The overrun is dropped, so a
    // cycle of 3.0 that reaches 3.2 restarts at 0, not at 0.2.
    if (isLooping && !endLoop)
    {
        elapsed = 0.0f;  // a new cycle: the entries follow their offsets again
        return;
    }
    // Between totalTime and lifetime the effect keeps updating so that particles can finish: with
    // 3.0 and 3.5 it runs on at 3.2 and stops at 3.6. EndLoop sends a looping effect down this
    // path, and Stop then clears the request.
    if (elapsed > lifetime)
    {
        Stop();
    }
}
}  // namespace Kiv
