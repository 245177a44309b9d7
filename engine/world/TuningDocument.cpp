#include "engine/world/TuningDocument.h"

#include <rapidjson/filereadstream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "engine/core/BoundedJson.h"

namespace Kiv
{
bool ReadTuningDocument(const std::filesystem::path& path, rapidjson::Document& document, bool& parsed)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
    {
        std::cerr << "Error opening file for reading: " << std::strerror(errno) << '\n';
        return false;
    }
    char buffer[256];
    rapidjson::FileReadStream stream(file, buffer, sizeof(buffer));
    parsed = !ParseJsonBounded<rapidjson::kParseDefaultFlags>(document, stream).IsError();
    std::fclose(file);
    return true;
}

bool WriteTuningDocument(const std::filesystem::path& path, const rapidjson::Document& document)
{
    rapidjson::StringBuffer text;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(text);
    writer.SetIndent(' ', 4);
    if (!document.Accept(writer))
    {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
    {
        std::cerr << "Error opening file for writing: " << std::strerror(errno) << '\n';
        return false;
    }
    const bool written = std::fwrite(text.GetString(), 1, text.GetSize(), file) == text.GetSize();
    return std::fclose(file) == 0 && written;
}
}  // namespace Kiv
