#include <algorithm>
#include <cstdio>
#include <string_view>

#include <rapidjson/filereadstream.h>

#include "engine/assets/AssetRoots.h"
#include "engine/core/BoundedJson.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/rive/DebugTextManager.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/ReadWholeFile.h"

// Every member is type-checked: a member of another type than the format gives counts as absent, so the
// actor or component is dropped where the member is required and the default stays where it is not.
namespace
{
using rapidjson::Value;

const Value* FindMember(const Value& object, std::string_view key)
{
    if (!object.IsObject())
    {
        return nullptr;
    }
    const auto it = object.FindMember(Value(rapidjson::StringRef(key.data(), key.size())));
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// Several members in one pass over the object, each the first member of that name (null when absent).
template <std::size_t N>
std::array<const Value*, N> FindMembers(const Value& object, const std::array<std::string_view, N>& keys)
{
    std::array<const Value*, N> found{};
    if (!object.IsObject())
    {
        return found;
    }
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
    {
        const std::string_view name(it->name.GetString(), it->name.GetStringLength());
        for (std::size_t i = 0; i < N; ++i)
        {
            if (found[i] == nullptr && name == keys[i])
            {
                found[i] = &it->value;
                break;
            }
        }
    }
    return found;
}

const Value* AsArray(const Value* member)
{
    return member != nullptr && member->IsArray() ? member : nullptr;
}

bool AsString(const Value* member, std::string& out)
{
    if (member == nullptr || !member->IsString())
    {
        return false;
    }
    out = member->GetString();
    return true;
}

const Value* FindArray(const Value& object, std::string_view key)
{
    const Value* member = FindMember(object, key);
    return member != nullptr && member->IsArray() ? member : nullptr;
}

// Strings are cut at their first zero byte.
bool ReadString(const Value& object, std::string_view key, std::string& out)
{
    const Value* member = FindMember(object, key);
    if (member == nullptr || !member->IsString())
    {
        return false;
    }
    out = member->GetString();
    return true;
}

// A number member as a float; absent (or not a number) reads as 0.
float ReadNumber(const Value& object, std::string_view key)
{
    const Value* member = FindMember(object, key);
    return member != nullptr && member->IsNumber() ? static_cast<float>(member->GetDouble()) : 0.0f;
}

// An array whose first 16 entries are numbers; shorter arrays do not qualify.
bool ReadMatrixValues(const Value& value, std::array<float, 16>& out)
{
    if (!value.IsArray() || value.Size() < 16)
    {
        return false;
    }
    for (rapidjson::SizeType i = 0; i < 16; ++i)
    {
        if (!value[i].IsNumber())
        {
            return false;
        }
        out[i] = static_cast<float>(value[i].GetDouble());
    }
    return true;
}

// The component's converted "Transform", or identity when it has none (a short one was refused earlier).
CommonUtilities::Matrix4x4<float> ComponentTransform(const Value& value, bool withRotation)
{
    std::array<float, 16> values{};
    if (const Value* transform = FindMember(value, "Transform");
        transform && ReadMatrixValues(*transform, values))
    {
        return LevelLoader::ConvertEditorTransform(values, withRotation);
    }
    return {};
}

void CopyBase(const ComponentRecord& base, bool copyKindAndTransform, ComponentRecord& record)
{
    record.name = base.name;
    record.effectName = base.effectName;
    record.tags = base.tags;
    if (copyKindAndTransform)
    {
        record.kind = base.kind;
        record.transform = base.transform;
    }
}

template <typename Record>
std::shared_ptr<Record> MakeRecord(const ComponentRecord& base, bool copyKindAndTransform)
{
    auto record = std::make_shared<Record>();
    CopyBase(base, copyKindAndTransform, *record);
    return record;
}

// Property objects whose "Name" is a string, in order; other entries are skipped.
template <typename Visit>
void ForEachProperty(const Value& properties, Visit&& visit)
{
    for (const Value& property : properties.GetArray())
    {
        const auto [name, propertyValue] = FindMembers<2>(property, {"Name", "Value"});
        if (name == nullptr || !name->IsString())
        {
            continue;
        }
        visit(std::string_view(name->GetString()), propertyValue);
    }
}

bool IsSet(const bool* cancel)
{
    return cancel != nullptr && *cancel;
}

// A text actor's world labels: one per component object holding a "Text" string, at the actor's position,
// at half size. Only while the debug-text service is there.
void AddTextLabels(const Value& actor, const CommonUtilities::Matrix4x4<float>& transform)
{
    Kiv::DebugTextManager* labels = Kiv::ServiceRegistry::Get<Kiv::DebugTextManager>();
    const Value* components = FindArray(actor, "Components");
    if (labels == nullptr || components == nullptr)
    {
        return;
    }
    for (const Value& component : components->GetArray())
    {
        if (!component.IsObject())
        {
            continue;
        }
        const auto text = component.FindMember("Text");
        if (text == component.MemberEnd() || !text->value.IsString())
        {
            continue;
        }
        const std::string label(text->value.GetString(), text->value.GetStringLength());
        if (Kiv::DebugTextLabel* made = labels->AddText(label, transform.GetPosition()))
        {
            made->scale = 0.5f;
        }
    }
}
}  // namespace

std::vector<ActorRecord> LevelLoader::LoadLevelFile(const std::string& path, const bool* cancel,
                                                    bool makeLabels) const
{
    const std::filesystem::path resolved = ResolveAssetPath(path);
    if (resolved.empty())
    {
        return {};
    }
    std::string text;
    if (!ReadWholeFile(resolved, text))
    {
        return {};
    }
    // Parsed in place: the file's bytes are ours, and strings then need no second copy.
    rapidjson::Document document;
    if (Kiv::ParseJsonInsituBounded(document, text.data()).IsError())
    {
        return {};
    }
    const Value* actors = FindArray(document, "Actors");
    if (actors == nullptr || IsSet(cancel))
    {
        return {};
    }
    std::vector<ActorRecord> result;
    result.reserve(actors->Size());
    for (const Value& entry : actors->GetArray())
    {
        if (IsSet(cancel))
        {
            break;
        }
        ActorRecord record;
        if (!ReadActorRecord(entry, record, makeLabels))
        {
            continue;
        }
        const Value* components = FindArray(entry, "Components");
        if (components == nullptr)
        {
            continue;
        }
        record.components.reserve(components->Size());
        for (const Value& component : components->GetArray())
        {
            if (auto componentRecord = ReadComponentRecord(component))
            {
                record.components.push_back(std::move(componentRecord));
            }
        }
        result.push_back(std::move(record));
    }
    return result;
}

bool LevelLoader::ReadActorRecord(const Value& value, ActorRecord& out, bool makeLabels)
{
    if (!value.IsObject())
    {
        return false;
    }
    const auto [archetypeMember, transform, nameMember, tags] =
        FindMembers<4>(value, {"Archetype", "Transform", "Name", "Tags"});
    if (archetypeMember == nullptr || !archetypeMember->IsString())
    {
        return false;
    }
    const std::string_view archetypeName(archetypeMember->GetString());
    std::size_t archetype = 0;
    while (archetype < ActorArchetypeNames.size() && ActorArchetypeNames[archetype] != archetypeName)
    {
        ++archetype;
    }
    if (archetype == ActorArchetypeNames.size())
    {
        return false;
    }
    std::array<float, 16> values{};
    if (transform == nullptr || !ReadMatrixValues(*transform, values))
    {
        return false;
    }
    std::string name;
    if (!AsString(nameMember, name))
    {
        return false;
    }
    const auto kind = static_cast<ActorArchetype>(archetype);
    const bool withRotation = kind != ActorArchetype::CameraActor && kind != ActorArchetype::DirectionalLight;

    out.name = std::move(name);
    out.archetype = kind;
    out.transform = ConvertEditorTransform(values, withRotation);
    if (kind == ActorArchetype::TextRenderActor && makeLabels)
    {
        AddTextLabels(value, out.transform);
    }
    out.tags.clear();
    if (const Value* entries = AsArray(tags))
    {
        out.tags.reserve(entries->Size());
        for (const Value& entry : entries->GetArray())
        {
            if (entry.IsString())
            {
                out.tags.emplace_back(entry.GetString());
            }
        }
    }
    out.components.clear();
    return true;
}

std::shared_ptr<ComponentRecord> LevelLoader::ReadComponentRecord(const Value& value)
{
    if (!value.IsObject())
    {
        return nullptr;
    }
    const auto [transform, tags, nameMember, typeId, customTypeMember] =
        FindMembers<5>(value, {"Transform", "Tags", "Name", "TypeID", "CustomType"});
    if (transform != nullptr && transform->IsArray())
    {
        std::array<float, 16> values{};
        if (!ReadMatrixValues(*transform, values))
        {
            return nullptr;  // fewer than 16 numbers
        }
    }
    ComponentRecord base;
    bool particleSystem = false;
    bool visualEffect = false;
    if (const Value* tagArray = AsArray(tags))
    {
        for (const Value& tag : tagArray->GetArray())
        {
            if (!tag.IsString())
            {
                continue;
            }
            base.tags.emplace_back(tag.GetString());
            // Only the last string tag decides the kind.
            particleSystem = base.tags.back() == "ParticleSystem";
            visualEffect = base.tags.back() == "VFX";
        }
    }
    if (!AsString(nameMember, base.name) || typeId == nullptr || !typeId->IsInt())
    {
        return nullptr;
    }
    const std::int32_t type = typeId->GetInt();
    base.kind = type >= 0 ? type : 0;

    if (type >= 0)
    {
        switch (type)
        {
            case StaticMeshKind:
            case SkeletalMeshKind:
                return ReadMeshRecord(value, base);
            case PointLightKind:
            case SpotLightKind:
            case DirectionalLightKind:
                return ReadLightRecord(value, base);
            default:
                return nullptr;
        }
    }
    std::string customType;
    if (!AsString(customTypeMember, customType))
    {
        return nullptr;
    }
    if (particleSystem)
    {
        return ReadParticleSystemRecord(value, base);
    }
    if (visualEffect)
    {
        return ReadVFXRecord(value, base);
    }
    if (customType == "PhysX_C")
    {
        return ReadPhysXRecord(value, base);
    }
    if (customType == "NodeScript_C")
    {
        return ReadNodeScriptRecord(value, base);
    }
    return nullptr;
}

std::shared_ptr<ComponentRecord> LevelLoader::ReadLightRecord(const Value& value, const ComponentRecord& base)
{
    const Value* color = FindArray(value, "Color");
    if (color == nullptr || color->Size() < 4)
    {
        return nullptr;
    }
    auto record = MakeRecord<LightComponentRecord>(base, true);
    for (rapidjson::SizeType i = 0; i < 4; ++i)
    {
        if (!(*color)[i].IsNumber())
        {
            return nullptr;
        }
        record->color[i] = static_cast<float>((*color)[i].GetDouble());
    }
    record->intensity = ReadNumber(value, "Intensity");
    if (record->kind == PointLightKind || record->kind == SpotLightKind)
    {
        record->attenuationRadius = ReadNumber(value, "AttenuationRadius");
    }
    if (record->kind == SpotLightKind)
    {
        record->innerConeAngle = ReadNumber(value, "InnerConeAngle");
        record->outerConeAngle = ReadNumber(value, "OuterConeAngle");
    }
    return record;
}

std::shared_ptr<MeshComponentRecord> LevelLoader::ReadMeshRecord(const Value& value,
                                                                 const ComponentRecord& base)
{
    const auto [mesh, contentPath, materialsMember] =
        FindMembers<3>(value, {"Mesh", "ContentPath", "Materials"});
    // Without a string entry the record keeps its one default material.
    std::vector<std::string> materials;
    if (const Value* entries = AsArray(materialsMember))
    {
        const auto strings = std::count_if(entries->Begin(), entries->End(),
                                           [](const Value& entry) { return entry.IsString(); });
        constexpr std::string_view folder = "Materials/";
        materials.reserve(static_cast<std::size_t>(strings));
        for (const Value& entry : entries->GetArray())
        {
            if (entry.IsString())
            {
                const std::string_view name(entry.GetString());
                std::string& material = materials.emplace_back();
                material.reserve(folder.size() + name.size());
                material.append(folder).append(name);
            }
        }
    }
    std::shared_ptr<MeshComponentRecord> record;
    if (materials.empty())
    {
        record = MakeRecord<MeshComponentRecord>(base, true);
    }
    else
    {
        record = std::make_shared<MeshComponentRecord>(std::move(materials));
        CopyBase(base, true, *record);
    }
    AsString(mesh, record->mesh);
    AsString(contentPath, record->contentPath);
    return record;
}

std::shared_ptr<ComponentRecord> LevelLoader::ReadVFXRecord(const Value& value, const ComponentRecord& base)
{
    const Value* properties = FindArray(value, "Properties");
    std::string jsonName;
    if (properties == nullptr || !FindStringProperty("JsonName", *properties, jsonName))
    {
        return nullptr;
    }
    std::filesystem::path fileName(jsonName);
    fileName.replace_extension(".json");
    rapidjson::Document document;
    if (!LoadJsonFile("/VFX/" + fileName.string(), document))
    {
        return nullptr;
    }
    auto record = MakeRecord<VFXComponentRecord>(base, true);
    record->kind = VisualEffectKind;  // the base carries 0 for custom kinds
    const Value* groups = FindArray(document, "Groups");
    if (groups == nullptr)
    {
        return nullptr;
    }
    for (const Value& groupValue : groups->GetArray())
    {
        VFXGroupRecord group;
        const Value* meshes = FindArray(groupValue, "VFX");
        if (!ReadString(groupValue, "Name", group.name) || meshes == nullptr)
        {
            continue;
        }
        ComponentRecord meshBase;
        meshBase.name = group.name;
        meshBase.kind = VisualEffectKind;
        meshBase.effectName = base.name;
        meshBase.tags = {"VFX"};
        for (const Value& mesh : meshes->GetArray())
        {
            if (mesh.IsObject())
            {
                group.meshes.push_back(ReadMeshRecord(mesh, meshBase));
            }
        }
        // Times are taken only when written with a fraction or an exponent, within the float range.
        if (const Value* total = FindMember(groupValue, "TotalTime"); total && total->IsFloat())
        {
            group.totalTime = total->GetFloat();
        }
        if (const Value* scale = FindMember(groupValue, "TimeScale"); scale && scale->IsFloat())
        {
            group.timeScale = scale->GetFloat();
        }
        if (const Value* looping = FindMember(groupValue, "IsLooping"); looping && looping->IsBool())
        {
            group.looping = looping->GetBool();
        }
        if (const Value* active = FindMember(groupValue, "ActiveByDefault"); active && active->IsBool())
        {
            group.activeByDefault = active->GetBool();
        }
        record->groups.push_back(std::move(group));
    }
    return record;
}

std::shared_ptr<ComponentRecord> LevelLoader::ReadNodeScriptRecord(const Value& value,
                                                                   const ComponentRecord& base)
{
    const Value* properties = FindArray(value, "Properties");
    if (properties == nullptr)
    {
        return nullptr;
    }
    auto record = MakeRecord<NodeScriptComponentRecord>(base, false);
    record->kind = NodeScriptKind;
    ForEachProperty(*properties,
                    [&](std::string_view name, const Value* propertyValue)
                    {
                        if (name != "ScriptName" || propertyValue == nullptr || !propertyValue->IsString())
                        {
                            return;
                        }
                        std::filesystem::path script(propertyValue->GetString());
                        if (script.extension() != ".data")
                        {
                            script.replace_extension(".data");
                        }
                        record->scriptName = script.string();
                    });
    return record;
}

std::shared_ptr<ComponentRecord> LevelLoader::ReadParticleSystemRecord(const Value& value,
                                                                       const ComponentRecord& base)
{
    const Value* properties = FindArray(value, "Properties");
    if (properties == nullptr)
    {
        return nullptr;
    }
    auto record = MakeRecord<ParticleSystemComponentRecord>(base, false);
    record->kind = ParticleSystemKind;
    ForEachProperty(*properties,
                    [&](std::string_view name, const Value* propertyValue)
                    {
                        if (propertyValue == nullptr || !propertyValue->IsString())
                        {
                            return;
                        }
                        if (name == "ParticleName")
                        {
                            record->particleName = propertyValue->GetString();
                        }
                        else if (name == "Json Path")
                        {
                            record->particleFile = propertyValue->GetString();
                        }
                    });
    record->transform = ComponentTransform(value, true);
    return record;
}

namespace
{
PhysXActorType ActorTypeFromText(std::string_view text)
{
    if (text == "Static")
        return PhysXActorType::Static;
    if (text == "Dynamic")
        return PhysXActorType::Dynamic;
    if (text == "Kinematic")
        return PhysXActorType::Kinematic;
    if (text == "Trigger")
        return PhysXActorType::Trigger;
    return PhysXActorType::Unknown;
}

PhysXGeometryType GeometryTypeFromText(std::string_view text)
{
    if (text == "Sphere")
        return PhysXGeometryType::Sphere;
    if (text == "Capsule")
        return PhysXGeometryType::Capsule;
    if (text == "Box")
        return PhysXGeometryType::Box;
    if (text == "ConvexMesh")
        return PhysXGeometryType::ConvexMesh;
    if (text == "TriangleMesh")
        return PhysXGeometryType::TriangleMesh;
    return PhysXGeometryType::Unknown;
}
}  // namespace

std::shared_ptr<ComponentRecord> LevelLoader::ReadPhysXRecord(const Value& value, const ComponentRecord& base)
{
    auto record = MakeRecord<PhysXComponentRecord>(base, false);
    record->kind = PhysXBodyKind;
    const Value* properties = FindArray(value, "Properties");
    if (properties == nullptr)
    {
        return nullptr;
    }
    ForEachProperty(*properties,
                    [&](std::string_view name, const Value* v)
                    {
                        if (v == nullptr)
                        {
                            return;
                        }
                        const bool isString = v->IsString();
                        const bool isNumber = v->IsNumber();
                        if (name == "ActorType" && isString)
                        {
                            record->actorType = ActorTypeFromText(v->GetString());
                        }
                        else if (name == "PhysicsGeometryType" && isString)
                        {
                            record->geometryType = GeometryTypeFromText(v->GetString());
                        }
                        else if (name == "BoxSize" && v->IsObject())
                        {
                            record->boxSize = {ReadNumber(*v, "y"), ReadNumber(*v, "z"), ReadNumber(*v, "x")};
                        }
                        else if (name == "Radius" && isNumber)
                        {
                            record->radius = static_cast<float>(v->GetDouble());
                        }
                        else if (name == "HalfHeight" && isNumber)
                        {
                            record->halfHeight = static_cast<float>(v->GetDouble());
                        }
                        else if (name == "Density" && isNumber)
                        {
                            record->density = static_cast<float>(v->GetDouble());
                        }
                        else if (name == "Mesh" && isString)
                        {
                            record->mesh = MapEditorContentPath(v->GetString());
                        }
                        else if (name == "PhysicsMaterial" && isString)
                        {
                            record->physicsMaterial = v->GetString();
                        }
                        else if (name == "UseGravity")
                        {
                            record->useGravity = v->IsTrue();
                        }
                    });
    // Primitive shapes keep the editor's orientation; meshes take the level's quarter turn.
    const bool primitive = record->geometryType == PhysXGeometryType::Sphere ||
                           record->geometryType == PhysXGeometryType::Capsule ||
                           record->geometryType == PhysXGeometryType::Box;
    record->transform = ComponentTransform(value, !primitive);
    return record;
}

bool LevelLoader::FindStringProperty(const std::string& key, const Value& properties, std::string& out)
{
    if (!properties.IsArray())
    {
        return false;
    }
    for (const Value& property : properties.GetArray())
    {
        const Value* name = FindMember(property, "Name");
        if (name == nullptr || !name->IsString())
        {
            continue;
        }
        if (std::string_view(name->GetString(), name->GetStringLength()) == key)
        {
            const Value* propertyValue = FindMember(property, "Value");
            if (propertyValue == nullptr || !propertyValue->IsString())
            {
                return false;  // the first match decides; a value of another type counts as absent
            }
            out = propertyValue->GetString();
            return true;
        }
    }
    return false;
}

bool LevelLoader::LoadJsonFile(const std::filesystem::path& path, rapidjson::Document& document)
{
    const std::filesystem::path resolved = ResolveAssetPath(path.string());
    std::FILE* file = std::fopen(resolved.string().c_str(), "r");
    if (file == nullptr)
    {
        return false;
    }
    char buffer[1024];
    rapidjson::FileReadStream stream(file, buffer, sizeof(buffer));
    const bool parsed = !Kiv::ParseJsonBounded<rapidjson::kParseDefaultFlags>(document, stream).IsError();
    std::fclose(file);
    return parsed;
}
