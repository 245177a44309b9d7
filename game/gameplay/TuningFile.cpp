#include "game/gameplay/TuningFile.h"

#include <rapidjson/document.h>
#include <rapidjson/filereadstream.h>
#include <rapidjson/filewritestream.h>
#include <rapidjson/prettywriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace TuningFile
{
namespace
{
// A tuning file is a handful of numbers; deeper nesting than this is not one.
constexpr unsigned ParseFlags = rapidjson::kParseIterativeFlag;

bool ReadObject(const std::filesystem::path& path, rapidjson::Document& document)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
    {
        std::cerr << "Error opening file for reading: " << std::strerror(errno) << '\n';
        return false;
    }
    char buffer[256];
    rapidjson::FileReadStream stream(file, buffer, sizeof(buffer));
    document.ParseStream<ParseFlags>(stream);
    std::fclose(file);
    return true;
}
}  // namespace

bool Load(const std::filesystem::path& path, std::span<Value> values)
{
    rapidjson::Document document;
    if (!ReadObject(path, document))
    {
        return false;
    }
    if (document.HasParseError() || !document.IsObject())
    {
        return true;
    }
    for (Value& value : values)
    {
        const auto it = document.FindMember(value.key);
        if (it != document.MemberEnd() && it->value.IsNumber())
        {
            *value.field = it->value.GetFloat();
            value.read = true;
        }
    }
    return true;
}

bool Save(const std::filesystem::path& path, std::span<const Value> values)
{
    rapidjson::Document document;
    if (!ReadObject(path, document) || document.HasParseError() || !document.IsObject())
    {
        return false;
    }
    for (const Value& value : values)
    {
        const auto it = document.FindMember(value.key);
        if (it != document.MemberEnd())
        {
            it->value.SetDouble(static_cast<double>(*value.field));
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
    {
        std::cerr << "Error opening file for writing: " << std::strerror(errno) << '\n';
        return false;
    }
    char buffer[256];
    rapidjson::FileWriteStream stream(file, buffer, sizeof(buffer));
    rapidjson::PrettyWriter<rapidjson::FileWriteStream> writer(stream);
    writer.SetIndent(' ', 4);
    document.Accept(writer);
    stream.Flush();
    return std::fclose(file) == 0;
}
}  // namespace TuningFile
