/*
 * Fills the shared loader's level names and start index from a JSON file, passing through a
 * bounded read, a parse and a check of both members before any field is written, so a failed
 * reload keeps the earlier list.
 */
#include "engine/assets/AssetRoots.h"
#include "engine/assets/ContentBounds.h"
#include "engine/assets/ContentFile.h"
#include "engine/core/BoundedJson.h"
#include "engine/world/level/LevelLoader.h"

LevelLoader& LevelLoader::Get()
{
    static LevelLoader loader;  // thread-safe first use, destroyed at exit
    return loader;
}

bool LevelLoader::LoadLevelList()
{
    const std::filesystem::path path = ResolveAssetPath("Configuration/Levels.json");
    std::string text;
    if (Kiv::ContentFile::Read(path, Kiv::ContentBounds::Description, text) !=
        Kiv::ContentFile::Outcome::Read)
    {
        return false;
    }
    rapidjson::Document document;
    if (Kiv::ParseJsonBounded(document, std::string_view(text)).IsError() || !document.IsObject())
    {
        return false;
    }
    const auto levels = document.FindMember("Levels");
    const auto start = document.FindMember("DebugStartIndex");
    // The end tests must come first, since an end iterator has no value to inspect. IsUint turns
    // down -1 and 1.0.
    if (levels == document.MemberEnd() || !levels->value.IsArray() || start == document.MemberEnd() ||
        !start->value.IsUint())
    {
        return false;
    }
    levelNames.clear();
    for (const rapidjson::Value& entry : levels->value.GetArray())
    {
        // Skipped entries leave no gap: ["A", 5, "B"] puts "B" at index 1.
        if (entry.IsString())
        {
            levelNames.emplace_back(entry.GetString());
        }
    }
    debugStartIndex = start->value.GetUint();
    return true;
}
