#include "engine/world/TuningDocument.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <unistd.h>

#include "engine/assets/ContentBounds.h"
#include "engine/assets/ContentFile.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/core/BoundedJson.h"

namespace Kiv
{
bool ReadTuningDocument(const std::filesystem::path& path, rapidjson::Document& document, bool& parsed)
{
    // A file that is not read (missing, or refused and named by the content reader) is one that cannot be
    // opened, with what it is.
    std::string text;
    if (std::string why;
        ContentFile::Read(path, ContentBounds::Description, text, &why) != ContentFile::Outcome::Read)
    {
        std::cerr << "Error opening file for reading: " << why << '\n';
        return false;
    }
    const rapidjson::ParseResult result =
        ParseJsonBounded<rapidjson::kParseDefaultFlags>(document, std::string_view(text));
    parsed = !result.IsError();
    if (!parsed || !document.IsObject())
    {
        RefusedFiles::Report("Tuning file", path,
                             parsed ? "its top level is not an object" : RefusedFiles::JsonParseError(result),
                             "its values keep their defaults");
    }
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
    // The text goes to a file beside the target that then replaces it, so a write that fails half-way
    // leaves the old file whole. A link is followed: its target is the file that changes.
    std::error_code error;
    std::filesystem::path target = path;
    if (std::filesystem::is_symlink(path, error))
    {
        target = std::filesystem::canonical(path, error);
        if (error)
        {
            target = path;
        }
    }
    if (::access(target.c_str(), W_OK) != 0 && errno != ENOENT)
    {
        std::cerr << "Error opening file for writing: " << std::strerror(errno) << '\n';
        return false;
    }
    std::filesystem::path temporary = target;
    temporary += ".saving";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr)
    {
        std::cerr << "Error opening file for writing: " << std::strerror(errno) << '\n';
        return false;
    }
    const bool written = std::fwrite(text.GetString(), 1, text.GetSize(), file) == text.GetSize();
    if (std::fclose(file) != 0 || !written)
    {
        std::filesystem::remove(temporary, error);
        return false;
    }
    std::filesystem::rename(temporary, target, error);
    if (error)
    {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}
}  // namespace Kiv
