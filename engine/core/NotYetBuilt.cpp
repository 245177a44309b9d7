#include "engine/core/NotYetBuilt.h"

#include <rapidjson/document.h>
#include <rapidjson/istreamwrapper.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/AssetRoots.h"
#include "engine/core/Environment.h"

namespace Kiv
{
// No Scene can exist before the world library is built, so there is nothing to delete.
void SceneDeleter::operator()(Scene*) const noexcept {}

namespace NotYetBuilt
{
bool LoadLevelList()
{
    const std::filesystem::path path = ResolveAssetPath("Configuration/Levels.json");
    if (!FileExists(path))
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
}  // namespace NotYetBuilt
}  // namespace Kiv
