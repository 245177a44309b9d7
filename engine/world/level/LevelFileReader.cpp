/*
 * Reads a level's JSON file into actor records with their component records. LoadLevelFile parses
 * the file, and for each entry ReadActor checks and fills the actor while ReadComponent picks a
 * reader by type number, last tag or custom type name. The records and their text go into one
 * arena per level, which is separate from the parsed document, so the document can be dropped on
 * return. A component that fails its checks is left out while its actor stays. The public Read
 * functions at the end run the same readers for a single value, with a small arena of their own.
 */
#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/ContentBounds.h"
#include "engine/assets/ContentFile.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/core/BoundedJson.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/rive/DebugTextManager.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelRecordArena.h"
#include "engine/world/level/LoadCancel.h"

// Every member is type-checked: a member of another type than the format gives counts as absent, so the
// actor or component is dropped where the member is required and the default stays where it is not.
//
// A level holds thousands of actors, so each object's members are found in one pass (the first member of
// each name counts), names are told apart by their length before any bytes are compared, and every record
// is built in place from what was found.
namespace
{
using rapidjson::Value;

// Searches from the front, so the first of several equal names is found. A value that is not an
// object gives null, which lets callers pass array entries in without testing them.
const Value* FindMember(const Value& object, std::string_view key)
{
    if (!object.IsObject())
    {
        return nullptr;
    }
    // StringRef points at the key's bytes with their length, so the lookup copies nothing.
    const auto it = object.FindMember(Value(rapidjson::StringRef(key.data(), key.size())));
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// Member names are compared whole. `N` is the size of a literal of the same length as the name.
template <std::size_t N>
bool SameName(const Value& name, const char (&literal)[N])
{
    // The bytes are compared without a length test, so callers must have matched the length first;
    // a shorter name would be read past its end. For "Name", N is 5 and 4 bytes are compared.
    return std::memcmp(name.GetString(), literal, N - 1) == 0;
}

// Keeps the first member of the literal's name: true when the name is the literal's (already of its length).
template <std::size_t N>
bool Take(const Value& name, const char (&literal)[N], const Value* value, const Value*& slot)
{
    if (!SameName(name, literal))
    {
        return false;
    }
    // A repeated name leaves the first value in place but still counts as a match, which ends the
    // caller's chain of alternatives.
    if (slot == nullptr)
    {
        slot = value;
    }
    return true;
}

// String values are read up to their first zero byte (the text is the same whether the document was parsed
// in place or not: the reader ends every string with one). True when the text is the literal.
template <std::size_t N>
bool TextIs(const Value& value, const char (&literal)[N])
{
    constexpr std::size_t size = N - 1;
    const std::size_t length = value.GetStringLength();
    const char* text = value.GetString();
    // With the literal "Box", the text "Box" matches by length and "Boxes" fails because its
    // fourth byte is 'e'. A longer text has a byte at text[size], so that read stays inside the
    // string.
    return length >= size && std::memcmp(text, literal, size) == 0 && (length == size || text[size] == '\0');
}

// The value must be a string. The view points into the document's memory, so anything that
// outlives the document has to copy it.
std::string_view Text(const Value& value)
{
    return {value.GetString()};
}

// Passes an array through and turns everything else, null included, into null, so one test covers
// both a missing member and one of the wrong type.
const Value* AsArray(const Value* member)
{
    return member != nullptr && member->IsArray() ? member : nullptr;
}

template <typename String>
bool AsString(const Value* member, String& out)
{
    // On failure out keeps what it held, which is how record defaults survive a missing member.
    if (member == nullptr || !member->IsString())
    {
        return false;
    }
    out = Text(*member);
    return true;
}

const Value* FindArray(const Value& object, std::string_view key)
{
    return AsArray(FindMember(object, key));
}

bool ReadString(const Value& object, std::string_view key, std::string& out)
{
    return AsString(FindMember(object, key), out);
}

// A number as a float; absent (or not a number) reads as 0.
float AsNumber(const Value* member)
{
    // GetDouble also accepts values written as integers, so 5 and 5.0 read alike.
    return member != nullptr && member->IsNumber() ? static_cast<float>(member->GetDouble()) : 0.0f;
}

float ReadNumber(const Value& object, std::string_view key)
{
    return AsNumber(FindMember(object, key));
}

// An array whose first 16 entries are numbers; shorter arrays do not qualify.
bool ReadMatrixValues(const Value& value, std::array<float, 16>& out)
{
    if (!value.IsArray() || value.Size() < 16)
    {
        return false;
    }
    const Value* entries = value.Begin();
    for (std::size_t i = 0; i < 16; ++i)
    {
        // A failure here leaves the earlier entries already written, so out may be used only when
        // the result is true. Entries after the sixteenth are ignored.
        if (!entries[i].IsNumber())
        {
            return false;
        }
        out[i] = static_cast<float>(entries[i].GetDouble());
    }
    return true;
}

// The members of an actor object the reader looks at.
struct ActorMembers
{
    const Value* name = nullptr;
    const Value* archetype = nullptr;
    const Value* transform = nullptr;
    const Value* tags = nullptr;
    const Value* components = nullptr;
};

// The value must be an object; ReadActor tests that before calling.
ActorMembers FindActorMembers(const Value& actor)
{
    ActorMembers found;
    for (auto it = actor.MemberBegin(); it != actor.MemberEnd(); ++it)
    {
        const Value& name = it->name;
        const Value* value = &it->value;
        switch (name.GetStringLength())
        {
            // "Name" and "Tags" share the length 4, so they are tried in turn, and the || stops at
            // the first match. Other lengths are skipped without comparing bytes.
            case 4:
                Take(name, "Name", value, found.name) || Take(name, "Tags", value, found.tags);
                break;
            case 9:
                Take(name, "Archetype", value, found.archetype) ||
                    Take(name, "Transform", value, found.transform);
                break;
            case 10:
                Take(name, "Components", value, found.components);
                break;
            default:
                break;
        }
    }
    return found;
}

// The members of a component object any component reader looks at.
struct ComponentMembers
{
    const Value* name = nullptr;
    const Value* typeId = nullptr;
    const Value* tags = nullptr;
    const Value* transform = nullptr;
    const Value* customType = nullptr;
    const Value* properties = nullptr;
    const Value* mesh = nullptr;
    const Value* contentPath = nullptr;
    const Value* materials = nullptr;
    const Value* color = nullptr;
    const Value* intensity = nullptr;
    const Value* attenuationRadius = nullptr;
    const Value* innerConeAngle = nullptr;
    const Value* outerConeAngle = nullptr;
};

// Collects members for every kind of component in one pass, before the kind is known; each reader
// then takes the ones it needs. A value that is not an object gives a result with all members
// null.
ComponentMembers FindComponentMembers(const Value& component)
{
    ComponentMembers found;
    if (!component.IsObject())
    {
        return found;
    }
    for (auto it = component.MemberBegin(); it != component.MemberEnd(); ++it)
    {
        const Value& name = it->name;
        const Value* value = &it->value;
        // A new member belongs under the case for its exact length, because Take compares that
        // many bytes unchecked. "AttenuationRadius", for example, has 17 characters.
        switch (name.GetStringLength())
        {
            case 4:
                Take(name, "Name", value, found.name) || Take(name, "Mesh", value, found.mesh) ||
                    Take(name, "Tags", value, found.tags);
                break;
            case 5:
                Take(name, "Color", value, found.color);
                break;
            case 6:
                Take(name, "TypeID", value, found.typeId);
                break;
            case 9:
                Take(name, "Transform", value, found.transform) ||
                    Take(name, "Materials", value, found.materials) ||
                    Take(name, "Intensity", value, found.intensity);
                break;
            case 10:
                Take(name, "CustomType", value, found.customType) ||
                    Take(name, "Properties", value, found.properties);
                break;
            case 11:
                Take(name, "ContentPath", value, found.contentPath);
                break;
            case 14:
                Take(name, "InnerConeAngle", value, found.innerConeAngle) ||
                    Take(name, "OuterConeAngle", value, found.outerConeAngle);
                break;
            case 17:
                Take(name, "AttenuationRadius", value, found.attenuationRadius);
                break;
            default:
                break;
        }
    }
    return found;
}

// The converted transform when its values were read, identity otherwise.
CommonUtilities::Matrix4x4<float> TransformOrIdentity(const std::array<float, 16>* values, bool withRotation)
{
    return values != nullptr ? LevelLoader::ConvertEditorTransform(*values, withRotation)
                             : CommonUtilities::Matrix4x4<float>();
}

// Hands the base's name, effect name and tags (and with copyKindAndTransform its kind and transform) to the
// record.
void MoveBase(ComponentRecord&& base, bool copyKindAndTransform, ComponentRecord& record)
{
    // Moving a pmr string or list takes over its storage when both sides use the same memory
    // resource and copies the contents otherwise. The record's text therefore stays in the
    // record's own memory whichever base is handed in.
    record.name = std::move(base.name);
    record.effectName = std::move(base.effectName);
    record.tags = std::move(base.tags);
    if (copyKindAndTransform)
    {
        // The script, particle and PhysX readers pass false and set the kind themselves, since
        // ReadComponent gives custom types a base kind of 0.
        record.kind = base.kind;
        record.transform = base.transform;
    }
}

// The record is made in the arena first and then filled from the base. When the base uses the same
// arena, its text changes hands without a copy.
template <typename Record>
std::shared_ptr<Record> MakeRecord(LevelRecordArena& arena, ComponentRecord&& base, bool copyKindAndTransform)
{
    auto record = arena.Make<Record>();
    MoveBase(std::move(base), copyKindAndTransform, *record);
    return record;
}

// Property objects whose "Name" is a string, in order; other entries are skipped. Each property's first
// "Name" and first "Value" count.
template <typename Visit>
void ForEachProperty(const Value& properties, Visit&& visit)
{
    // The list must be an array; callers pass it through AsArray first. Repeated properties are
    // each visited, so with the visitors here a later valid one replaces an earlier one, unlike
    // FindStringProperty, where the first match decides.
    for (const Value& property : properties.GetArray())
    {
        if (!property.IsObject())
        {
            continue;
        }
        const Value* name = nullptr;
        const Value* value = nullptr;
        for (auto it = property.MemberBegin(); it != property.MemberEnd(); ++it)
        {
            if (it->name.GetStringLength() == 4)
            {
                Take(it->name, "Name", &it->value, name);
            }
            else if (it->name.GetStringLength() == 5)
            {
                Take(it->name, "Value", &it->value, value);
            }
        }
        if (name == nullptr || !name->IsString())
        {
            continue;
        }
        // The value is null when the property has no "Value" member, so visitors must test it.
        visit(Text(*name), value);
    }
}

// A text actor's world labels: one per component object holding a "Text" string, at the actor's position,
// at half size. Only while the debug-text service is there.
void AddTextLabels(const Value* components, const CommonUtilities::Matrix4x4<float>& transform)
{
    // ReadActor hands in null when the actor has no component array; no labels are made then.
    Kiv::DebugTextManager* labels = Kiv::ServiceRegistry::Get<Kiv::DebugTextManager>();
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
        // Built with the stored length, so a zero byte inside the label does not cut it short as
        // it would with Text.
        const std::string label(text->value.GetString(), text->value.GetStringLength());
        // AddText may give null, in which case there is no label to scale.
        if (Kiv::DebugTextLabel* made = labels->AddText(label, transform.GetPosition()))
        {
            made->scale = 0.5f;
        }
    }
}
}  // namespace

namespace
{
// Reads the actor's own members into out when the actor qualifies (its component records are left to the
// caller) and finds its first "Components" member (null when it has none).
bool ReadActor(const Value& value, ActorRecord& out, bool makeLabels, const Value*& components)
{
    // The checks below come before the first write to out and before any label is made, so a
    // refused actor leaves both untouched.
    if (!value.IsObject())
    {
        return false;
    }
    const ActorMembers members = FindActorMembers(value);
    // Set before the remaining checks and not yet tested to be an array; the caller does that.
    components = members.components;
    if (members.archetype == nullptr || !members.archetype->IsString())
    {
        return false;
    }
    const std::string_view archetypeName = Text(*members.archetype);
    std::size_t archetype = 0;
    // The position in the name table becomes the enum value, so the table must keep the enum's
    // order. Running off the end means an unknown name, and the actor is refused.
    while (archetype < ActorArchetypeNames.size() && ActorArchetypeNames[archetype] != archetypeName)
    {
        ++archetype;
    }
    if (archetype == ActorArchetypeNames.size())
    {
        return false;
    }
    std::array<float, 16> values;
    if (members.transform == nullptr || !ReadMatrixValues(*members.transform, values))
    {
        return false;
    }
    if (members.name == nullptr || !members.name->IsString())
    {
        return false;
    }
    const auto kind = static_cast<ActorArchetype>(archetype);
    // Cameras and directional lights have their axes reordered but do not get the quarter turn
    // that other actors get.
    const bool withRotation = kind != ActorArchetype::CameraActor && kind != ActorArchetype::DirectionalLight;

    out.name = Text(*members.name);
    out.archetype = kind;
    out.transform = LevelLoader::ConvertEditorTransform(values, withRotation);
    if (kind == ActorArchetype::TextRenderActor && makeLabels)
    {
        AddTextLabels(AsArray(members.components), out.transform);
    }
    // ReadActorRecord may be given a record that was used before, so old tags are dropped first;
    // the list keeps its allocator.
    out.tags.clear();
    if (const Value* entries = AsArray(members.tags))
    {
        // This is an upper bound, since entries that are not strings are skipped below.
        out.tags.reserve(entries->Size());
        for (const Value& entry : entries->GetArray())
        {
            if (entry.IsString())
            {
                out.tags.emplace_back(Text(entry));
            }
        }
    }
    out.components.clear();
    return true;
}

std::shared_ptr<ComponentRecord> LightRecord(const ComponentMembers& members, ComponentRecord&& base,
                                             LevelRecordArena& arena)
{
    // The color is required: it needs at least four entries and the first four must be numbers. It
    // is checked before the record is made, so a refused light takes no record from the arena.
    const Value* color = AsArray(members.color);
    if (color == nullptr || color->Size() < 4)
    {
        return nullptr;
    }
    std::array<float, 4> values;
    for (rapidjson::SizeType i = 0; i < 4; ++i)
    {
        if (!(*color)[i].IsNumber())
        {
            return nullptr;
        }
        values[i] = static_cast<float>((*color)[i].GetDouble());
    }
    auto record = MakeRecord<LightComponentRecord>(arena, std::move(base), true);
    record->color = values;
    record->intensity = AsNumber(members.intensity);
    // A point or spot light without a radius in the file gets 0 from AsNumber, while a directional
    // light keeps the struct's default of 1.
    if (record->kind == PointLightKind || record->kind == SpotLightKind)
    {
        record->attenuationRadius = AsNumber(members.attenuationRadius);
    }
    // Cone angles are read for spot lights alone; other lights keep 0 even if the file gives them.
    if (record->kind == SpotLightKind)
    {
        record->innerConeAngle = AsNumber(members.innerConeAngle);
        record->outerConeAngle = AsNumber(members.outerConeAngle);
    }
    return record;
}

std::shared_ptr<MeshComponentRecord> MeshRecord(const ComponentMembers& members, ComponentRecord&& base,
                                                LevelRecordArena& arena)
{
    // Without a string entry the record keeps its one default material.
    RecordTextList materials(arena.Allocator());
    if (const Value* entries = AsArray(members.materials))
    {
        // The strings are counted first so that the list is allocated once, at its final size.
        const auto strings = std::count_if(entries->Begin(), entries->End(),
                                           [](const Value& entry) { return entry.IsString(); });
        constexpr std::string_view folder = "Materials/";
        materials.reserve(static_cast<std::size_t>(strings));
        for (const Value& entry : entries->GetArray())
        {
            if (entry.IsString())
            {
                const std::string_view name = Text(entry);
                // A pmr list passes its allocator to the strings it creates, so the text lands in
                // the arena as well. "M_Rock.json" is stored as "Materials/M_Rock.json".
                RecordText& material = materials.emplace_back();
                material.reserve(folder.size() + name.size());
                material.append(folder).append(name);
            }
        }
    }
    // The two constructors differ in the list: the one without materials adds the default entry,
    // the other takes the list as it is. Moving the list costs no copy, because it already uses
    // the arena.
    std::shared_ptr<MeshComponentRecord> record = materials.empty()
                                                      ? arena.Make<MeshComponentRecord>()
                                                      : arena.Make<MeshComponentRecord>(std::move(materials));
    MoveBase(std::move(base), true, *record);
    // Both results are ignored on purpose of the format: neither member is required, and a missing
    // one leaves an empty string.
    AsString(members.mesh, record->mesh);
    AsString(members.contentPath, record->contentPath);
    return record;
}

// Sets name to the script's file name with the extension ".data": another extension is replaced and a
// missing one added. The extension is that of the last path element, as std::filesystem::path finds it: from
// its last dot, but not from a leading one, and "." and ".." have none.
void ScriptFileName(std::string_view script, RecordText& name)
{
    constexpr std::string_view extension = ".data";
    // The dot is looked for after the last slash, so a dot in a folder name is not taken for the
    // extension.
    const std::size_t slash = script.rfind('/');
    const std::size_t element = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view file = script.substr(element);
    // Until a dot is found the stem is the whole text, so the extension is simply added at the
    // end; an empty script name gives ".data".
    std::size_t stem = script.size();
    // Without this test the second dot of ".." would count as the start of an extension.
    // Two-character names such as ".a" are caught as well, which changes nothing because their
    // only dot is the leading one.
    if (!file.empty() && !(file.size() <= 2 && file[0] == '.'))
    {
        if (const std::size_t dot = file.rfind('.'); dot != std::string_view::npos && dot != 0)
        {
            // For "Scripts/Door.bp" the element starts at 8 and its dot is at 4, so the stem is 12
            // and the result is "Scripts/Door.data".
            stem = element + dot;
        }
    }
    // A name that already ends in the extension is taken unchanged. A lone ".data" does not count,
    // since its dot is a leading one, and becomes ".data.data".
    if (script.substr(stem) == extension)
    {
        name = script;
        return;
    }
    name.clear();
    name.reserve(stem + extension.size());
    name.append(script.substr(0, stem)).append(extension);
}

std::shared_ptr<ComponentRecord> NodeScriptRecord(const ComponentMembers& members, ComponentRecord&& base,
                                                  LevelRecordArena& arena)
{
    // The property list is required, but a list without a "ScriptName" string still gives a
    // record, with an empty script name.
    const Value* properties = AsArray(members.properties);
    if (properties == nullptr)
    {
        return nullptr;
    }
    auto record = MakeRecord<NodeScriptComponentRecord>(arena, std::move(base), false);
    record->kind = NodeScriptKind;
    ForEachProperty(*properties,
                    [&](std::string_view name, const Value* propertyValue)
                    {
                        if (name != "ScriptName" || propertyValue == nullptr || !propertyValue->IsString())
                        {
                            return;
                        }
                        // The text is copied into the record here, so the view into the document
                        // is not kept.
                        ScriptFileName(Text(*propertyValue), record->scriptName);
                    });
    return record;
}

std::shared_ptr<ComponentRecord> ParticleSystemRecord(const ComponentMembers& members,
                                                      const std::array<float, 16>* transform,
                                                      ComponentRecord&& base, LevelRecordArena& arena)
{
    // As with scripts, the list must be there, while its properties may be missing and then leave
    // their text empty.
    const Value* properties = AsArray(members.properties);
    if (properties == nullptr)
    {
        return nullptr;
    }
    auto record = MakeRecord<ParticleSystemComponentRecord>(arena, std::move(base), false);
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
                            record->particleName = Text(*propertyValue);
                        }
                        else if (name == "Json Path")
                        {
                            record->particleFile = Text(*propertyValue);
                        }
                    });
    // Without transform values the record gets the identity; otherwise the values are converted
    // with the quarter turn.
    record->transform = TransformOrIdentity(transform, true);
    return record;
}

// The comparison is case-sensitive, and text that matches none of the names gives Unknown, not a
// refusal.
PhysXActorType ActorTypeFromText(const Value& text)
{
    if (TextIs(text, "Static"))
        return PhysXActorType::Static;
    if (TextIs(text, "Dynamic"))
        return PhysXActorType::Dynamic;
    if (TextIs(text, "Kinematic"))
        return PhysXActorType::Kinematic;
    if (TextIs(text, "Trigger"))
        return PhysXActorType::Trigger;
    return PhysXActorType::Unknown;
}

PhysXGeometryType GeometryTypeFromText(const Value& text)
{
    if (TextIs(text, "Sphere"))
        return PhysXGeometryType::Sphere;
    if (TextIs(text, "Capsule"))
        return PhysXGeometryType::Capsule;
    if (TextIs(text, "Box"))
        return PhysXGeometryType::Box;
    if (TextIs(text, "ConvexMesh"))
        return PhysXGeometryType::ConvexMesh;
    if (TextIs(text, "TriangleMesh"))
        return PhysXGeometryType::TriangleMesh;
    return PhysXGeometryType::Unknown;
}

// Property names are read up to their first zero byte like any string; told apart by length first.
template <std::size_t N>
bool PropertyIs(std::string_view name, const char (&literal)[N])
{
    // The size is tested first, so the byte comparison stays inside the view.
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

// Fills the record property by property, leaving the defaults for those that are missing, then
// converts the transform. Without a property list there is no record.
std::shared_ptr<ComponentRecord> PhysXRecord(const ComponentMembers& members,
                                             const std::array<float, 16>* transform, ComponentRecord&& base,
                                             LevelRecordArena& arena)
{
    const Value* properties = AsArray(members.properties);
    if (properties == nullptr)
    {
        return nullptr;
    }
    auto record = MakeRecord<PhysXComponentRecord>(arena, std::move(base), false);
    record->kind = PhysXBodyKind;
    ForEachProperty(
        *properties,
        [&](std::string_view name, const Value* v)
        {
            // A property with a name but no "Value" is ignored, so the default or an earlier value
            // stays.
            if (v == nullptr)
            {
                return;
            }
            if (PropertyIs(name, "ActorType"))
            {
                if (v->IsString())
                {
                    record->actorType = ActorTypeFromText(*v);
                }
            }
            else if (PropertyIs(name, "PhysicsGeometryType"))
            {
                if (v->IsString())
                {
                    record->geometryType = GeometryTypeFromText(*v);
                }
            }
            else if (PropertyIs(name, "BoxSize"))
            {
                if (v->IsObject())
                {
                    // The axes are reordered the way ConvertEditorTransform reorders them: x 10, y
                    // 20, z 30 is stored as {20, 30, 10}. A missing axis reads as 0.
                    record->boxSize = {ReadNumber(*v, "y"), ReadNumber(*v, "z"), ReadNumber(*v, "x")};
                }
            }
            else if (PropertyIs(name, "Radius"))
            {
                if (v->IsNumber())
                {
                    record->radius = static_cast<float>(v->GetDouble());
                }
            }
            else if (PropertyIs(name, "HalfHeight"))
            {
                if (v->IsNumber())
                {
                    record->halfHeight = static_cast<float>(v->GetDouble());
                }
            }
            else if (PropertyIs(name, "Density"))
            {
                if (v->IsNumber())
                {
                    record->density = static_cast<float>(v->GetDouble());
                }
            }
            else if (PropertyIs(name, "Mesh"))
            {
                if (v->IsString())
                {
                    // "StaticMesh'/Game/Models/Props/Rock.Rock'" becomes "/Meshes/Props/Rock.fbx".
                    // Text without "/Game/" gives an empty path.
                    record->mesh = LevelLoader::MapEditorContentPath(Text(*v), arena.Allocator());
                }
            }
            else if (PropertyIs(name, "PhysicsMaterial"))
            {
                if (v->IsString())
                {
                    record->physicsMaterial = Text(*v);
                }
            }
            else if (PropertyIs(name, "UseGravity"))
            {
                // Any value present decides this, and only a JSON true turns gravity on; without
                // the property the default, true, stays.
                record->useGravity = v->IsTrue();
            }
        });
    // Primitive shapes keep the editor's orientation; meshes take the level's quarter turn.
    const bool primitive = record->geometryType == PhysXGeometryType::Sphere ||
                           record->geometryType == PhysXGeometryType::Capsule ||
                           record->geometryType == PhysXGeometryType::Box;
    // This has to follow the property loop, because the geometry type that decides the turn is
    // known only then. An Unknown type is turned like a mesh.
    record->transform = TransformOrIdentity(transform, !primitive);
    return record;
}

// A copy of the base whose text is kept in the copy's own allocator.
void CopyBase(const ComponentRecord& base, ComponentRecord& copy)
{
    // Assignment keeps the target's allocator, so the text is copied into the memory the copy was
    // built with.
    copy.name = base.name;
    copy.kind = base.kind;
    copy.effectName = base.effectName;
    copy.tags = base.tags;
    copy.transform = base.transform;
}

// A record read on its own (with a visual effect's meshes) keeps its own small arena.
constexpr std::size_t SingleRecordBytes = 1024;

// What a record read on its own needs: an arena of its own and a copy of the base in it.
struct SingleRecordRead
{
    explicit SingleRecordRead(const ComponentRecord& from)
        : arena(LevelRecordArena::Create(SingleRecordBytes)), base(arena->Allocator())
    {
        CopyBase(from, base);
    }

    // The arena is declared before the base, so it exists when the base takes its allocator and is
    // still there when the base is destroyed.
    std::shared_ptr<LevelRecordArena> arena;
    ComponentRecord base;
};

// A level's effect file that is there but gives no effect is named, as every reader names what it refuses;
// the effect's component is left out.
void RefuseLevelEffect(const std::string& assetText, std::string_view reason)
{
    Kiv::RefusedFiles::Report("Level effect", ResolveAssetPath(assetText), reason,
                              "it is left out of the level");
}

// Follows the component's "JsonName" to a separate effect file and turns each group there into a
// list of mesh records. The base is taken by const reference because its name is needed again for
// each group.
std::shared_ptr<ComponentRecord> VFXRecord(const Value& value, const ComponentRecord& base,
                                           LevelRecordArena& arena)
{
    const Value* properties = FindArray(value, "Properties");
    std::string jsonName;
    if (properties == nullptr || !LevelLoader::FindStringProperty("JsonName", *properties, jsonName))
    {
        return nullptr;
    }
    std::filesystem::path fileName(jsonName);
    // A name such as "Explosion.fx" leads to "/VFX/Explosion.json"; a name without an extension
    // gets one.
    fileName.replace_extension(".json");
    const std::string assetText = "/VFX/" + fileName.string();
    rapidjson::Document document;
    std::string why;
    if (!LevelLoader::LoadJsonFile(assetText, document, &why))
    {
        // LoadJsonFile leaves the reason empty when the file could not be read, so in that case
        // the effect is dropped without a report from here.
        if (!why.empty())
        {
            RefuseLevelEffect(assetText, why);
        }
        return nullptr;
    }
    // A copy is made to be moved from, which leaves base.name intact for the mesh records below.
    ComponentRecord effectBase(arena.Allocator());
    CopyBase(base, effectBase);
    auto record = MakeRecord<VFXComponentRecord>(arena, std::move(effectBase), true);
    record->kind = VisualEffectKind;  // the base carries 0 for custom kinds
    const Value* groups = FindArray(document, "Groups");
    if (groups == nullptr)
    {
        RefuseLevelEffect(assetText, "it has no \"Groups\" list");
        return nullptr;
    }
    // The record holds its meshes: in its own arena they would keep that arena alive for ever.
    const std::shared_ptr<LevelRecordArena> meshArena = LevelRecordArena::Create(SingleRecordBytes);
    for (const Value& groupValue : groups->GetArray())
    {
        VFXGroupRecord group;
        const Value* meshes = FindArray(groupValue, "VFX");
        // A group needs both a string name and a mesh list. One that lacks either is skipped, and
        // the rest of the effect is still read.
        if (!ReadString(groupValue, "Name", group.name) || meshes == nullptr)
        {
            continue;
        }
        ComponentRecord meshBase(meshArena->Allocator());
        // The meshes of a group share its name and the "VFX" tag, and effectName carries the name
        // of the level component, which ties them back to it.
        meshBase.name = group.name;
        meshBase.kind = VisualEffectKind;
        meshBase.effectName = base.name;
        meshBase.tags.emplace_back("VFX");
        for (const Value& mesh : meshes->GetArray())
        {
            if (mesh.IsObject())
            {
                // MeshRecord moves from the base it is given, so each mesh gets a fresh copy. A
                // shared one would be empty from the second mesh on.
                ComponentRecord meshCopy(meshArena->Allocator());
                CopyBase(meshBase, meshCopy);
                group.meshes.push_back(
                    MeshRecord(FindComponentMembers(mesh), std::move(meshCopy), *meshArena));
            }
        }
        // Times are taken only when written with a fraction or an exponent, within the float range.
        if (const Value* total = FindMember(groupValue, "TotalTime"); total && total->IsFloat())
        {
            // RapidJSON treats a plain 2 as an integer, so it leaves the default of 1, while 2.0
            // is taken.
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
        // A group whose mesh list is empty is kept too.
        record->groups.push_back(std::move(group));
    }
    return record;
}

// Reads what the kinds have in common, then chooses the reader. Numbers from 0 up are built-in
// types, negative ones are custom types told apart by tag or by name, and null means the component
// is left out.
std::shared_ptr<ComponentRecord> ReadComponent(const Value& value, LevelRecordArena& arena)
{
    if (!value.IsObject())
    {
        return nullptr;
    }
    const ComponentMembers members = FindComponentMembers(value);
    std::array<float, 16> transformValues;
    const std::array<float, 16>* transform = nullptr;
    // There are three outcomes: no array leaves the pointer null and the transform counts as
    // missing, a valid one is passed on, and a bad one drops the component. That last rule holds
    // for meshes and lights too, although their readers do not receive the values.
    if (members.transform != nullptr && members.transform->IsArray())
    {
        if (!ReadMatrixValues(*members.transform, transformValues))
        {
            return nullptr;  // fewer than 16 numbers
        }
        transform = &transformValues;
    }
    // Built in the level's arena so that moving it into a record of the same arena copies no text.
    ComponentRecord base(arena.Allocator());
    bool particleSystem = false;
    bool visualEffect = false;
    if (const Value* tagArray = AsArray(members.tags))
    {
        for (const Value& tag : tagArray->GetArray())
        {
            if (!tag.IsString())
            {
                continue;
            }
            base.tags.emplace_back(Text(tag));
            // Only the last string tag decides the kind.
            particleSystem = TextIs(tag, "ParticleSystem");
            // Both flags are overwritten for each string tag: "VFX" followed by "Door" ends with
            // neither set, and "VFX" followed by "ParticleSystem" ends as a particle system.
            visualEffect = TextIs(tag, "VFX");
        }
    }
    // A string name and an integer type are required of every component. A type written as 2.0 is
    // not an integer here.
    if (!AsString(members.name, base.name) || members.typeId == nullptr || !members.typeId->IsInt())
    {
        return nullptr;
    }
    const std::int32_t type = members.typeId->GetInt();
    // Mesh and light readers take their kind from here; the custom readers replace the 0 with
    // their own kind.
    base.kind = type >= 0 ? type : 0;

    if (type >= 0)
    {
        switch (type)
        {
            case StaticMeshKind:
            case SkeletalMeshKind:
                return MeshRecord(members, std::move(base), arena);
            case PointLightKind:
            case SpotLightKind:
            case DirectionalLightKind:
                return LightRecord(members, std::move(base), arena);
            // The kinds 7, 8, 9 and 666 are set by the custom readers and are not accepted as type
            // numbers from the file.
            default:
                return nullptr;
        }
    }
    // A custom type needs this string even when a tag decides the kind.
    if (members.customType == nullptr || !members.customType->IsString())
    {
        return nullptr;
    }
    // Tags are looked at before the type name, so a "PhysX_C" component whose last tag is
    // "ParticleSystem" is read as a particle system.
    if (particleSystem)
    {
        return ParticleSystemRecord(members, transform, std::move(base), arena);
    }
    if (visualEffect)
    {
        // The base is not moved here, as VFXRecord still reads its name after making the record.
        return VFXRecord(value, base, arena);
    }
    if (TextIs(*members.customType, "PhysX_C"))
    {
        return PhysXRecord(members, transform, std::move(base), arena);
    }
    if (TextIs(*members.customType, "NodeScript_C"))
    {
        return NodeScriptRecord(members, std::move(base), arena);
    }
    return nullptr;
}

// The component's valid "Transform" values, or null (the reader's own path refuses invalid ones earlier).
const std::array<float, 16>* ComponentTransform(const ComponentMembers& members,
                                                std::array<float, 16>& values)
{
    // Invalid values give null, so a record read on its own gets the identity where the level
    // reader would drop the component.
    return members.transform != nullptr && ReadMatrixValues(*members.transform, values) ? &values : nullptr;
}

}  // namespace

// Gives the actors in file order, or an empty list when the file cannot be used. A cancel during
// the actor loop returns those read so far, so a caller that can cancel must look at the flag
// before trusting the list to be complete.
std::vector<ActorRecord> LevelLoader::LoadLevelFile(const std::string& path, const bool* cancel,
                                                    bool makeLabels) const
{
    const std::filesystem::path resolved = ResolveAssetPath(path);
    if (resolved.empty())
    {
        return {};
    }
    std::string text;
    // The read is limited by the level bound. A failed read returns without a report from this
    // function.
    if (Kiv::ContentFile::Read(resolved, Kiv::ContentBounds::Level, text) != Kiv::ContentFile::Outcome::Read)
    {
        return {};
    }
    // A file that is there but gives no actors is named, as every reader names what it refuses.
    constexpr const char* Consequence = "the level has no actors";
    // Parsed in place: the file's bytes are ours, and strings then need no second copy.
    rapidjson::Document document;
    // The document's strings point into text afterwards, so text must not change while the
    // document is in use. It is declared first and is therefore destroyed last.
    if (const rapidjson::ParseResult parsed = Kiv::ParseJsonInsituBounded(document, text.data());
        parsed.IsError())
    {
        Kiv::RefusedFiles::Report("Level file", resolved, Kiv::RefusedFiles::JsonParseError(parsed),
                                  Consequence);
        return {};
    }
    const Value* actors = FindArray(document, "Actors");
    if (actors == nullptr)
    {
        Kiv::RefusedFiles::Report("Level file", resolved, "it has no \"Actors\" list", Consequence);
        return {};
    }
    // Checked before the arena is made, so a load cancelled during parsing does not allocate
    // memory for records.
    if (Kiv::IsLoadCancelled(cancel))
    {
        return {};
    }
    // The records and their text take about as much memory as the file.
    const std::shared_ptr<LevelRecordArena> arena = LevelRecordArena::Create(text.size());
    std::vector<ActorRecord> result;
    // With room for every entry, the list does not move its records while they are being filled.
    result.reserve(actors->Size());
    for (const Value& entry : actors->GetArray())
    {
        if (Kiv::IsLoadCancelled(cancel))
        {
            break;
        }
        // Built in its place in the result, and taken back out when the actor does not qualify.
        ActorRecord& record = result.emplace_back(arena, arena->Allocator());
        const Value* components = nullptr;
        // An actor without a component array is dropped here even though ReadActor accepted it; an
        // empty array is enough to keep it.
        if (!ReadActor(entry, record, makeLabels, components) || AsArray(components) == nullptr)
        {
            result.pop_back();
            continue;
        }
        record.components.reserve(components->Size());
        for (const Value& component : components->GetArray())
        {
            // Null means the component was refused, and the actor goes on without it.
            if (auto componentRecord = ReadComponent(component, *arena))
            {
                record.components.push_back(std::move(componentRecord));
            }
        }
    }
    return result;
}

// Reads the actor's own members alone and leaves out.components empty. Unlike LoadLevelFile it
// does not require a component list.
bool LevelLoader::ReadActorRecord(const Value& value, ActorRecord& out, bool makeLabels)
{
    const Value* components = nullptr;
    return ReadActor(value, out, makeLabels, components);
}

std::shared_ptr<ComponentRecord> LevelLoader::ReadComponentRecord(const Value& value)
{
    const auto arena = LevelRecordArena::Create(SingleRecordBytes);
    return ReadComponent(value, *arena);
}

// The kind in the base decides whether the radius and cone angles are read, so the caller must set
// it beforehand.
std::shared_ptr<ComponentRecord> LevelLoader::ReadLightRecord(const Value& value, const ComponentRecord& base)
{
    SingleRecordRead read(base);
    return LightRecord(FindComponentMembers(value), std::move(read.base), *read.arena);
}

// The caller's base is copied and stays as it was; kind and transform pass from it to the record.
std::shared_ptr<MeshComponentRecord> LevelLoader::ReadMeshRecord(const Value& value,
                                                                 const ComponentRecord& base)
{
    SingleRecordRead read(base);
    return MeshRecord(FindComponentMembers(value), std::move(read.base), *read.arena);
}

std::shared_ptr<ComponentRecord> LevelLoader::ReadNodeScriptRecord(const Value& value,
                                                                   const ComponentRecord& base)
{
    SingleRecordRead read(base);
    return NodeScriptRecord(FindComponentMembers(value), std::move(read.base), *read.arena);
}

// Kind and transform are not taken from the base: the kind is fixed and the transform comes from
// the value.
std::shared_ptr<ComponentRecord> LevelLoader::ReadParticleSystemRecord(const Value& value,
                                                                       const ComponentRecord& base)
{
    const ComponentMembers members = FindComponentMembers(value);
    std::array<float, 16> values;
    SingleRecordRead read(base);
    return ParticleSystemRecord(members, ComponentTransform(members, values), std::move(read.base),
                                *read.arena);
}

// The transform is read from the value as for particle systems, but primitive shapes skip the
// quarter turn.
std::shared_ptr<ComponentRecord> LevelLoader::ReadPhysXRecord(const Value& value, const ComponentRecord& base)
{
    const ComponentMembers members = FindComponentMembers(value);
    std::array<float, 16> values;
    SingleRecordRead read(base);
    return PhysXRecord(members, ComponentTransform(members, values), std::move(read.base), *read.arena);
}

// Passes the whole value on, not its collected members, because VFXRecord looks up its property
// list itself.
std::shared_ptr<ComponentRecord> LevelLoader::ReadVFXRecord(const Value& value, const ComponentRecord& base)
{
    SingleRecordRead read(base);
    return VFXRecord(value, read.base, *read.arena);
}

// Finds the first property with this name and gives its string value. When the result is false,
// out is unchanged.
bool LevelLoader::FindStringProperty(const std::string& key, const Value& properties, std::string& out)
{
    if (!properties.IsArray())
    {
        return false;
    }
    for (const Value& property : properties.GetArray())
    {
        // An entry that is not an object gives null here and is skipped like one without a name.
        const Value* name = FindMember(property, "Name");
        if (name == nullptr || !name->IsString())
        {
            continue;
        }
        // The name is compared at its full stored length, so a zero byte inside it prevents a
        // match.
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

// Reads and parses a description file into the document. When the file cannot be read, why is left
// as it was; a parse error is described in it. That difference lets VFXRecord report the second
// case alone.
bool LevelLoader::LoadJsonFile(const std::filesystem::path& path, rapidjson::Document& document,
                               std::string* why)
{
    const std::filesystem::path resolved = ResolveAssetPath(path.string());
    std::string text;
    if (Kiv::ContentFile::Read(resolved, Kiv::ContentBounds::Description, text) !=
        Kiv::ContentFile::Outcome::Read)
    {
        return false;
    }
    // Not parsed in place, unlike the level file: text ends with this function while the document
    // lives on, so the document needs its own copies of the strings.
    const rapidjson::ParseResult parsed =
        Kiv::ParseJsonBounded<rapidjson::kParseDefaultFlags>(document, std::string_view(text));
    if (parsed.IsError())
    {
        return Kiv::RefusedFiles::Refuse(why, Kiv::RefusedFiles::JsonParseError(parsed));
    }
    return true;
}
