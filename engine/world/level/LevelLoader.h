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
#include "engine/world/level/ActorRecord.h"
#include "engine/world/level/ComponentRecords.h"

// The process-wide level list and the level-file reader. The readers keep no state between calls and write
// no messages: whatever is missing or malformed is skipped or takes its default.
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
    // root ("/Meshes/A/B.fbx"); empty without "/Game/".
    static std::string MapEditorContentPath(std::string_view reference);
    // Resolves the path against the asset root and parses the file; true when both worked.
    static bool LoadJsonFile(const std::filesystem::path& path, rapidjson::Document& document);
    // Editor axes to engine axes (engine x, y, z = editor y, z, x), then, with rotation, a quarter turn
    // about y on the left.
    static CommonUtilities::Matrix4x4<float> ConvertEditorTransform(const std::array<float, 16>& values,
                                                                    bool withRotation);

    const std::vector<std::string>& GetLevelNames() const { return levelNames; }
    std::uint32_t GetDebugStartIndex() const { return debugStartIndex; }

private:
    std::vector<std::string> levelNames;
    std::uint32_t debugStartIndex = 0;
};
