/*
 * Moves float values between a JSON object and fields that the caller lists by key. Load copies
 * numbers from the file into the fields; Save reads the file again, patches the listed members and
 * writes the whole document back. Neither adds a key, so the file decides which values exist.
 */
#include "game/gameplay/TuningFile.h"

#include <rapidjson/document.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/assets/RefusedFiles.h"
#include "engine/world/TuningDocument.h"

namespace TuningFile
{
bool Load(const std::filesystem::path& path, std::span<Value> values)
{
    rapidjson::Document document;
    bool parsed = false;
    if (!Kiv::ReadTuningDocument(path, document, parsed))
    {
        return false;
    }
    if (!parsed || !document.IsObject())
    {
        // A file that was read but is no JSON object still returns true; the fields keep what they
        // held.
        return true;
    }
    std::string skipped;
    // Two skipped keys join as: "a" is not a number, "b" is beyond the float range.
    const auto skip = [&skipped](const char* key, const char* why)
    { skipped += (skipped.empty() ? "\"" : ", \"") + std::string(key) + "\" " + why; };
    for (Value& value : values)
    {
        const auto it = document.FindMember(value.key);
        if (it == document.MemberEnd())
        {
            // A missing key is normal and goes unreported.
            continue;
        }
        if (!it->value.IsNumber())
        {
            skip(value.key, "is not a number");
            continue;
        }
        // A number beyond the float range keeps the field (it has no float to become).
        const double number = it->value.GetDouble();
        // The test comes before the cast because converting an out-of-range double to float is
        // undefined: 1e38 passes, 1e39 is skipped.
        if (std::fabs(number) <= std::numeric_limits<float>::max())
        {
            *value.field = static_cast<float>(number);
            value.read = true;
        }
        else
        {
            skip(value.key, "is beyond the float range");
        }
    }
    if (!skipped.empty())
    {
        Kiv::RefusedFiles::ReportPartial("Tuning file", path, skipped, "those values keep their defaults");
    }
    return true;
}

bool Save(const std::filesystem::path& path, std::span<const Value> values)
{
    rapidjson::Document document;
    bool parsed = false;
    if (!Kiv::ReadTuningDocument(path, document, parsed) || !parsed || !document.IsObject())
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
    return Kiv::WriteTuningDocument(path, document);
}
}  // namespace TuningFile
