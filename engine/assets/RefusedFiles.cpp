#include "engine/assets/RefusedFiles.h"

#include <rapidjson/error/en.h>

#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/ContentSurvey.h"
#include "engine/assets/RefusalRecording.h"
#include "engine/core/BoundedJson.h"
#include "engine/core/Logging.h"

namespace Kiv::RefusedFiles
{
namespace
{
struct Line
{
    std::string what;
    std::string reason;
    std::string consequence;
};

// Readers run on the main thread and on the level-loading thread.
struct Named
{
    std::mutex mutex;
    std::vector<std::string> files;  // in the order they were named
    // The same names, looked up in constant time: content can name as many files as it has lines (names the
    // file system cannot take need no file at all), and a search through the list made that quadratic.
    std::unordered_set<std::string> lookup;
    // The words of each file's last refusal in this process, to name it again in a later level load; by the
    // file refused, which several content paths may lead to, each named by its own.
    std::unordered_map<std::string, Line> refusals;
};

std::string RefusalKey(const std::filesystem::path& file)
{
    return file.lexically_normal().string();
}

Named& State()
{
    static Named named;
    return named;
}

// True the first time the file is named since the current level load began.
bool FirstNaming(const std::string& name)
{
    Named& state = State();
    const std::lock_guard lock(state.mutex);
    if (!state.lookup.insert(name).second)
    {
        return false;
    }
    state.files.push_back(name);
    return true;
}

void Write(const std::string& name, std::string_view what, std::string_view verb, std::string_view reason,
           std::string_view consequence, const CallSite& where)
{
    // Kept for a reader that names again what its build met, whether or not this load names it now.
    RefusalRecording::Keep(name, what, verb, reason, consequence);
    // A survey's refusals are left for the load that uses the file to name, as the first in that load.
    if (ContentSurvey::InProgress() || !FirstNaming(name) ||
        !spdlog::default_logger_raw()->should_log(spdlog::level::warn))
    {
        return;
    }
    const std::string function = where.function;
    const spdlog::source_loc place{where.file, where.line, function.c_str()};
    if (consequence.empty())
    {
        spdlog::default_logger_raw()->log(place, spdlog::level::warn, "{} \"{}\" {}: {}", what, name, verb,
                                          reason);
    }
    else
    {
        spdlog::default_logger_raw()->log(place, spdlog::level::warn, "{} \"{}\" {}: {}; {}", what, name,
                                          verb, reason, consequence);
    }
}
}  // namespace

std::string AssetName(const std::filesystem::path& file)
{
    // A file that a content path led to through a link is named by that path: each of several paths linked
    // to one file by its own, and a link to a file elsewhere not by the file's name.
    if (std::string contentPath; ContentPathLeadingTo(file, contentPath))
    {
        return contentPath;
    }
    if (const std::filesystem::path relative = PathUnderAssetRoot(file); !relative.empty())
    {
        return relative.generic_string();
    }
    return PathToUtf8(file);
}

void Report(std::string_view what, const std::filesystem::path& file, std::string_view reason,
            std::string_view consequence, CallSite where)
{
    {
        Named& state = State();
        const std::lock_guard lock(state.mutex);
        state.refusals.insert_or_assign(
            RefusalKey(file), Line{std::string(what), std::string(reason), std::string(consequence)});
    }
    Write(AssetName(file), what, "refused", reason, consequence, where);
}

void ReportPartial(std::string_view what, const std::filesystem::path& file, std::string_view reason,
                   std::string_view consequence, CallSite where)
{
    Write(AssetName(file), what, "read in part", reason, consequence, where);
}

bool NameAgain(const std::filesystem::path& file, CallSite where)
{
    Line line;
    {
        Named& state = State();
        const std::lock_guard lock(state.mutex);
        const auto found = state.refusals.find(RefusalKey(file));
        if (found == state.refusals.end())
        {
            return false;
        }
        line = found->second;
    }
    Write(AssetName(file), line.what, "refused", line.reason, line.consequence, where);
    return true;
}

void NameAgain(const std::vector<Naming>& namings, CallSite where)
{
    for (const Naming& naming : namings)
    {
        Write(naming.file, naming.what, naming.verb, naming.reason, naming.consequence, where);
    }
}

void BeginLevelLoad()
{
    Named& state = State();
    const std::lock_guard lock(state.mutex);
    state.files.clear();
    state.lookup.clear();
}

std::vector<std::string> NamedSinceLevelLoad()
{
    Named& state = State();
    const std::lock_guard lock(state.mutex);
    return state.files;
}

bool NamedSinceLevelLoad(const std::filesystem::path& file)
{
    const std::string name = AssetName(file);
    Named& state = State();
    const std::lock_guard lock(state.mutex);
    return state.lookup.contains(name);
}

bool Refuse(std::string* why, std::string reason)
{
    if (why != nullptr)
    {
        *why = std::move(reason);
    }
    return false;
}

std::string JsonParseError(const rapidjson::Document& document)
{
    return JsonParseError(rapidjson::ParseResult(document.GetParseError(), document.GetErrorOffset()));
}

std::string JsonParseError(const rapidjson::ParseResult& result)
{
    // The readers' nesting limit is the only handler that stops a parse.
    const std::string words = result.Code() == rapidjson::kParseErrorTermination
                                  ? "it nests deeper than " + std::to_string(MaxJsonDepth) + " levels"
                                  : rapidjson::GetParseError_En(result.Code());
    return words + " (at byte " + std::to_string(result.Offset()) + ")";
}
}  // namespace Kiv::RefusedFiles
