#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "engine/core/math/Matrix4x4.h"
#include "engine/world/IntersectsFrustum.h"
#include "engine/world/level/ActorRecord.h"
#include "engine/world/level/ComponentRecords.h"

class Scene;

// The process-wide level list, the level-file reader and the spawner. The readers keep no state between
// calls and write no messages: whatever is missing or malformed is skipped or takes its default.
class LevelLoader
{
public:
    static LevelLoader& Get();

    // Reads "Configuration/Levels.json" from the asset root. False, with nothing changed, when the file is
    // missing, unreadable, not a JSON object, or lacks a "Levels" array or an unsigned "DebugStartIndex".
    bool LoadLevelList();

    // The level's actors in file order; empty when the file cannot be read, partial when the cancel flag
    // is found set (a null flag is never set). Text actors make their world labels while the file is read,
    // unless the read only counts (makeLabels false).
    std::vector<ActorRecord> LoadLevelFile(const std::string& path, const bool* cancel,
                                           bool makeLabels = true) const;

    // Turns the records into actors with their components in the scene (it owns them from then on), by
    // their tags and component kinds, then builds the scene's octree over the level's static meshes and
    // tags every actor "octreeactor" or "nonstaticactor". False for no records or when the cancel flag is
    // found set between records or components: the actor under construction is destroyed, the ones added
    // stay, and no octree is built.
    bool SpawnLevelActors(const std::vector<ActorRecord>& records, Scene* scene, const bool* cancel);
    // The box around the origin and the static meshes of the last spawned level.
    const BoxBounds& GetLevelBounds() const { return levelBounds; }

    static bool ReadActorRecord(const rapidjson::Value& value, ActorRecord& out, bool makeLabels = true);
    static std::shared_ptr<ComponentRecord> ReadComponentRecord(const rapidjson::Value& value);
    static std::shared_ptr<ComponentRecord> ReadLightRecord(const rapidjson::Value& value,
                                                            const ComponentRecord& base);
    static std::shared_ptr<MeshComponentRecord> ReadMeshRecord(const rapidjson::Value& value,
                                                               const ComponentRecord& base);
    static std::shared_ptr<ComponentRecord> ReadVFXRecord(const rapidjson::Value& value,
                                                          const ComponentRecord& base);
    static std::shared_ptr<ComponentRecord> ReadNodeScriptRecord(const rapidjson::Value& value,
                                                                 const ComponentRecord& base);
    static std::shared_ptr<ComponentRecord> ReadParticleSystemRecord(const rapidjson::Value& value,
                                                                     const ComponentRecord& base);
    static std::shared_ptr<ComponentRecord> ReadPhysXRecord(const rapidjson::Value& value,
                                                            const ComponentRecord& base);

    // The "Value" text of the first property whose "Name" equals key.
    static bool FindStringProperty(const std::string& key, const rapidjson::Value& properties,
                                   std::string& out);
    // An editor content reference ("StaticMesh'/Game/Models/A/B.B'") as a model path relative to the asset
    // root ("/Meshes/A/B.fbx"); empty without "/Game/". The text is kept in the given allocator's memory.
    static RecordText MapEditorContentPath(std::string_view reference,
                                           const ComponentRecord::allocator_type& allocator = {});
    // Resolves the path against the asset root and parses the file; true when both worked. `why` (if given)
    // receives the parser's words for a file that was read but does not parse; it is left alone for a missing
    // file and for one the content reader refused (and named).
    static bool LoadJsonFile(const std::filesystem::path& path, rapidjson::Document& document,
                             std::string* why = nullptr);
    // Editor axes to engine axes (engine x, y, z = editor y, z, x), then, with rotation, a quarter turn
    // about y on the left.
    static CommonUtilities::Matrix4x4<float> ConvertEditorTransform(const std::array<float, 16>& values,
                                                                    bool withRotation);

    const std::vector<std::string>& GetLevelNames() const { return levelNames; }
    std::uint32_t GetDebugStartIndex() const { return debugStartIndex; }

private:
    BoxBounds levelBounds{};
    std::vector<std::string> levelNames;
    std::uint32_t debugStartIndex = 0;
};
