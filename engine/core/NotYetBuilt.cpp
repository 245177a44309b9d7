#include "engine/core/NotYetBuilt.h"

#include <rapidjson/document.h>
#include <rapidjson/istreamwrapper.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/Environment.h"
#include "platform/os/ExecutablePath.h"

namespace Kiv
{
// No Scene can exist before the world library is built, so there is nothing to delete.
void SceneDeleter::operator()(Scene*) const noexcept {}

namespace NotYetBuilt
{
namespace
{
std::filesystem::path assetRoot;

bool Exists(const std::filesystem::path& path)
{
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
    {
        throw std::filesystem::filesystem_error("exists", path, error);
    }
    return exists;
}
}  // namespace

bool InitializeAssetRoots()
{
    const std::filesystem::path folder = Platform::ExecutablePath().parent_path();
    for (const std::filesystem::path& candidate : {folder / "Assets", folder / "../../EngineAssets"})
    {
        if (Exists(candidate))
        {
            assetRoot = std::filesystem::weakly_canonical(candidate);
            return true;
        }
    }
    return false;
}

bool LoadLevelList()
{
    const std::filesystem::path path = assetRoot / "Configuration/Levels.json";
    if (!Exists(path))
    {
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
    {
        return false;
    }
    rapidjson::IStreamWrapper stream(file);
    rapidjson::Document document;
    document.ParseStream(stream);
    if (document.HasParseError() || !document.IsObject())
    {
        return false;
    }
    const auto levels = document.FindMember("Levels");
    const auto startIndex = document.FindMember("DebugStartIndex");
    return levels != document.MemberEnd() && levels->value.IsArray() && startIndex != document.MemberEnd() &&
           startIndex->value.IsUint();
}

void InitializeModelImporter() {}
void ShutdownModelImporter() {}
void CreateMeshLibrary() {}
void CreateStateMachineLibrary() {}
bool InitializeRiveContext(std::uint32_t, std::uint32_t)
{
    return true;
}
void ResizeRiveContext(std::int32_t, std::int32_t) {}
void BeginRiveFrame(std::uint32_t, std::uint32_t) {}
void FlushRiveContext() {}
void CreatePhysics() {}
bool HasPhysics()
{
    return false;
}
void StepPhysics(float) {}
void CreateVideoManager() {}
void UpdateAudio() {}
}  // namespace NotYetBuilt
}  // namespace Kiv
