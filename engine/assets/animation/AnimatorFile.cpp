/*
 * Turns animator JSON into plain records. Text is parsed first and its root handed to the reader,
 * which has every element of the layer array checked separately, so a bad element is counted and
 * the others survive. Joint ranges and paths are not checked here; AnimatorComponent resolves
 * them.
 */
#include "engine/assets/animation/AnimatorFile.h"

#include "engine/assets/AssetRoots.h"
#include "engine/assets/animation/AnimationJson.h"

namespace
{
using rapidjson::Value;
namespace Json = Kiv::AnimationJson;

std::optional<AnimatorLayerRecord> ReadLayer(const Value& object)
{
    AnimatorLayerRecord record;
    std::optional<std::string> name = Json::ReadString(object, "Name");
    if (!name)
    {
        return std::nullopt;
    }
    record.Name = std::move(*name);
    // "JointName" is read only when "JointIndex" is not an integer.
    record.JointIndex = Json::ReadInt(object, "JointIndex");
    // Tests presence, not value: an index of 0 is kept and needs no name.
    if (!record.JointIndex)
    {
        std::optional<std::string> jointName = Json::ReadString(object, "JointName");
        if (!jointName)
        {
            return std::nullopt;
        }
        record.JointName = std::move(*jointName);
    }
    std::optional<std::string> machine = Json::ReadString(object, "StateMachinePath");
    std::optional<std::string> clips = Json::ReadString(object, "AnimationsPath");
    if (!machine || !clips)
    {
        return std::nullopt;
    }
    record.StateMachinePath = std::move(*machine);
    record.AnimationsPath = std::move(*clips);
    return record;
}
}  // namespace

AnimatorFile ReadAnimatorFile(const Value& root)
{
    AnimatorFile file;
    const Value* layers = Json::FindArray(root, "Layers");
    if (layers == nullptr)
    {
        return file;
    }
    // Created before the loop so that an empty array gives an empty list, which AnimatorComponent
    // accepts, while an absent one is reported.
    file.Layers.emplace();
    for (const Value& object : layers->GetArray())
    {
        if (std::optional<AnimatorLayerRecord> record = ReadLayer(object))
        {
            file.Layers->push_back(std::move(*record));
        }
        else
        {
            ++file.Skipped;
        }
    }
    return file;
}

AnimatorFile ParseAnimatorFile(std::string_view text)
{
    rapidjson::Document document;
    if (!ParseJsonText(text, document))
    {
        return {};
    }
    return ReadAnimatorFile(document);
}
